// Enter on a focused push button presses it, as Space does; no button is a default button.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

// For every push button the window has now: Enter and the keypad's Enter
// press the button that has the focus and nothing else.
void PressFocusedButtonsOnEnter(QWidget* window);
