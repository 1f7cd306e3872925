// Dialogs that take the keyboard when they open: active, with the focus in their first field.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

// At every showing the window becomes the active one and `firstField` gets the focus, so the
// user can type at once. Windows shows a tool window (the dialogs' small-caption frame) without
// activating it, which left typed text going nowhere until the user clicked into the dialog.
void TakeKeyboardWhenShown(QWidget* window, QWidget* firstField);
