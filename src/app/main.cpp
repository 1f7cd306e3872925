// Program entry: brings up the application's windows in their fixed order and runs it.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/userfolder.h"
#include "gui/Unit1.h"
#include "gui/Unit2.h"
#include "gui/Unit3.h"
#include "gui/Unit4.h"
#include "gui/accessibility.h"
#include "gui/artwork.h"
#include "gui/guard.h"
#include "gui/layoutfont.h"
#include "gui/messages.h"
#include "gui/sessionbus.h"
#include "gui/sessionend.h"
#include "gui/singleinstance.h"
#include "gui/trayicon.h"
#include "gui/windowsystem.h"
#include "gui/wiring.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    RefuseSessionBusAutolaunch();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(ApplicationTitle));
    QApplication::setWindowIcon(ApplicationIcon());
    // The menu entry the package installs: Wayland desktops take the windows' icon and name
    // from it, and the notification service matches the client's notifications to it.
    QGuiApplication::setDesktopFileName(QStringLiteral("kvgames"));
    // The closing of the main window ends the program, whatever other window is open.
    QApplication::setQuitOnLastWindowClosed(false);
    SubstituteLayoutFont();
    // Started from its menu entry, the program works in the user's own folder, where the
    // settings file is read from and saved to. Where that folder cannot be, the user is told why
    // and the program ends: elsewhere it could not keep its settings.
    if (UserFolderRequested(QCoreApplication::arguments()) &&
        !Guarded([] { EnterFolder(UserFolder()); }))
        return 1;
    // A copy already working in this folder shows its window instead, and keeps the settings
    // file to itself: this one ends before reading it.
    SingleInstance instance;
    if (instance.handOverToRunningCopy())
        return 0;
    InstallAccessibleRoles();

    // The windows in their fixed order; all of them live until the program ends.
    TForm1 form1(new QtTrayArea);
    QObject::connect(&form1, &TForm1::mainWindowClosed, &app, &QCoreApplication::quit);
    TConnect_Options connectOptions;
    // Queued: the message loop ends once the dialog that asks for it has returned.
    QObject::connect(
        &connectOptions, &TConnect_Options::applicationTerminated, &app,
        [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    TForm3 form3;
    TProfile profile;
    OwnDialog(&connectOptions, &form1);
    OwnDialog(&profile, &form1);
    ConnectWindows(form1, connectOptions, form3, profile);
    // A session that ends by a signal closes the main window as "Закрыть" does.
    SessionEnd sessionEnd;
    QObject::connect(&sessionEnd, &SessionEnd::closeRequested, &form1, &TForm1::FileExitItem1Click);
    QObject::connect(&instance, &SingleInstance::showRequested, &form1, &TForm1::RestoreItemClick);
    form1.show();
    return QApplication::exec();
}
