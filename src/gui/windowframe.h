// The windows' frames and places: fixed dialog and tool-window borders, centring.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <functional>

class QWidget;

// A fixed-size frame with a normal caption, the system menu and the close box.
void SetDialogBorder(QWidget* window);
// A fixed-size frame with a small caption and only the close box.
void SetToolWindowBorder(QWidget* window);

enum class CentreArea {
    Desktop,       // the middle of the whole desktop, across monitors
    PrimaryScreen, // the middle of the primary screen
};
enum class CentreWhen { FirstShowing, EveryShowing };

// Where a window's frame goes so that the middle of the frame, not of its client area, is the
// middle of `area`.
QPoint CentredFramePosition(const QRect& area, const QSize& clientSize, const QMargins& frame);

// Centres the window's frame when it is shown: at every showing, or at the first one only, the
// later ones giving the frame back the place it had when the window was hidden. The window
// manager makes the frame only once the window is on screen, so for a few seconds after a
// showing the place is checked again against the frame as it then is; windows of the same kind
// shown later start from the frame learnt so. Every showing lands alike, on any window manager.
// A window moved by anything else once it was in place stays where it was moved. On Wayland,
// where the compositor places windows, nothing is done.
void KeepCentred(QWidget* window, CentreArea area, CentreWhen when);

// Where the frame's widths come from: the platform's window by default; tests put the widths
// of a framing window manager here. An empty function brings back the default.
using FrameMarginsSource = std::function<QMargins(const QWidget*)>;
void SetFrameMarginsSource(FrameMarginsSource source);
