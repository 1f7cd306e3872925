// What the window system lets the client do with its windows, decided by Qt's platform name.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/windowsystem.h"

#include <QApplication>
#include <QGuiApplication>
#include <QString>
#include <QWidget>
#include <QWindow>
#include <algorithm>

bool OnWayland() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool ClientPlacesWindows() {
    return !OnWayland();
}

bool MinimiseReported() {
    return !OnWayland();
}

bool SeenMinimised(const QWidget* window) {
    if (window->isMinimized() || MinimiseReported())
        return window->isMinimized();
    // Not before the program has had the focus: a window just shown is not active yet.
    static bool hadFocus = false;
    static const QMetaObject::Connection watch =
        QObject::connect(qApp, &QGuiApplication::focusWindowChanged, [](QWindow* focus) {
            if (focus != nullptr)
                hadFocus = true;
        });
    Q_UNUSED(watch);
    // Not the window alone: while its dialog has the focus the user is still at it.
    if (QApplication::activeWindow() != nullptr)
        hadFocus = true;
    return hadFocus && QApplication::activeWindow() == nullptr;
}

void PrepareToBringBack(QWidget* window) {
    // With the focus anywhere in the program, Qt asks the compositor for a token itself; a
    // window with a modal dialog open stays as it is, the dialog over it.
    if (OnWayland() && window->isVisible() && QApplication::activeWindow() == nullptr &&
        QApplication::activeModalWidget() == nullptr &&
        qEnvironmentVariableIsEmpty("XDG_ACTIVATION_TOKEN"))
        window->hide();
}

void OwnDialog(QWidget* dialog, QWidget* owner) {
    if (OnWayland())
        dialog->setParent(owner, dialog->windowFlags());
}

namespace {

bool framesDrawnByQt() {
    if (!OnWayland())
        return false;
    // A compositor that draws the frames (KWin) gives a Qt window none of its own.
    const QWindowList windows = QGuiApplication::topLevelWindows();
    return std::any_of(windows.begin(), windows.end(), [](const QWindow* window) {
        return window->isVisible() && !window->frameMargins().isNull();
    });
}

} // namespace

int ClientFrameCaptionExtraWidth() {
    // Qt 6.4's frame: three 18 px boxes 5 px apart and 8 px from the edge, mirrored on the
    // other side by the centring, less what the usual frame's allowance already covers.
    constexpr int BoxesWidth = 3 * 18 + 2 * 5 + 8;
    constexpr int Allowance = 80;
    return framesDrawnByQt() ? 2 * BoxesWidth - Allowance : 0;
}

QWidget* MessageOwner() {
    if (!OnWayland())
        return nullptr;
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->windowType() == Qt::Window)
            return window;
    return nullptr;
}

void UseActivationToken(const QString& token) {
    // Qt's xdg-shell integration reads the variable at the next activation request and clears
    // it, as it does with the token a StatusNotifierItem host provides.
    if (OnWayland() && !token.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
}
