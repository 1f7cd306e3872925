// The windows' frames and places: fixed dialog and tool-window borders, centring.
#pragma once

class QWidget;

// A fixed-size frame with a normal caption, the system menu and the close box.
void SetDialogBorder(QWidget* window);
// A fixed-size frame with a small caption and only the close box.
void SetToolWindowBorder(QWidget* window);
// In the middle of the whole desktop, across monitors.
void CentreOnDesktop(QWidget* window);
// In the middle of the primary screen, frame included.
void CentreOnScreen(QWidget* window);
