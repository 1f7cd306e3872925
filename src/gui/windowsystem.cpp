// What the window system lets the client do with its windows, decided by Qt's platform name.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/windowsystem.h"

#include <QApplication>
#include <QGuiApplication>
#include <QString>
#include <QWidget>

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
    // Not the window alone: while its dialog has the focus the user is still at it.
    return window->isMinimized() ||
           (!MinimiseReported() && QApplication::activeWindow() == nullptr);
}

void PrepareToBringBack(QWidget* window) {
    if (OnWayland() && window->isVisible() && !window->isActiveWindow() &&
        qEnvironmentVariableIsEmpty("XDG_ACTIVATION_TOKEN"))
        window->hide();
}

void OwnDialog(QWidget* dialog, QWidget* owner) {
    if (OnWayland())
        dialog->setParent(owner, dialog->windowFlags());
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
