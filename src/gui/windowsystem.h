// What the window system lets the client do with its windows: place them, hear of a minimise.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QString;
class QWidget;

// Whether the program runs as a native Wayland client (Qt's "wayland" platform). There the
// compositor places every window, and a client is not told when its window is minimised.
bool OnWayland();

// Whether a window's place is the client's to choose: everywhere but on Wayland.
bool ClientPlacesWindows();

// Whether the window hears of its minimising (a state change), so that the minimise box can
// hide it into the tray: everywhere but on Wayland. Without it the window shows no minimise
// box, and hiding is the tray menu's "Скрыть".
bool MinimiseReported();

// Whether the window is minimised as far as the client can tell. On Wayland, where a minimise
// is not reported, the window counts as out of the user's sight while none of the program's
// windows is the active one, once one of them has been.
bool SeenMinimised(const QWidget* window);

// Readies a window that the user is to get back (from the tray or a notification). On Wayland a
// shown window while the program has no focus (minimised by the compositor, or behind others)
// takes the focus only with an activation token, which not every desktop hands over (GNOME 43's
// notifications give none): without one it is hidden here, and so shown again as a new window,
// which the compositor shows in front with the focus.
void PrepareToBringBack(QWidget* window);

// On Wayland a dialog without a parent is a window of its own that the compositor places
// anywhere and may stack below the main window: there `dialog` becomes a transient of `owner`,
// keeping its own frame; elsewhere it stays as it is and is centred on the desktop.
void OwnDialog(QWidget* dialog, QWidget* owner);

// The width a caption needs beyond the frame's usual buttons where Qt draws the frame itself (a
// compositor without server-side frames, as GNOME's on Wayland, as far as the program's shown
// windows tell): Qt's frame centres the caption on the whole title bar, clear of its three
// boxes on one side. Nothing elsewhere.
int ClientFrameCaptionExtraWidth();

// The window a message box belongs to on Wayland: the open modal dialog, else the active
// window, else the main window where shown. Elsewhere none: the box is centred as it always was.
QWidget* MessageOwner();

// The activation token a notification service handed over for the activation that follows
// (its ActivationToken signal): Qt's Wayland client uses it the next time a window asks to
// be activated, so that the compositor gives that window the focus.
void UseActivationToken(const QString& token);
