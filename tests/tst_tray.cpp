// The tray on each kind of host: activations, the menu a host draws, desktop notifications.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/settingsfile.h"
#include "fixture.h"
#include "formdriver.h"
#include "gui/Unit1.h"
#include "gui/desktopnotifications.h"
#include "gui/trayicon.h"
#include "gui/traywatcher.h"

#include <QAction>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <memory>

using Reason = QSystemTrayIcon::ActivationReason;
using Host = TrayActivationMap::Host;
struct Activation {
    Reason reason;
    qint64 atMs;
};
Q_DECLARE_METATYPE(QList<Activation>)

// Stands in for the desktop's notification service on a private bus: records each Notify.
class RecordingNotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
  public:
    QList<QDBusMessage> calls;
    QList<uint> closed; // CloseNotification's ids

  public slots:
    void CloseNotification(uint id) { closed.append(id); }
    uint Notify(const QString&, uint, const QString&, const QString&, const QString&,
                const QStringList&, const QVariantMap&, int, const QDBusMessage& message) {
        calls.append(message);
        return static_cast<uint>(calls.size());
    }
};

class TestTray : public QObject {
    Q_OBJECT
    std::unique_ptr<ClientFixture> fixture;
    std::unique_ptr<QProcess> bus;

    // A session bus of the test's own that starts no services on demand: only what the test
    // registers serves. Its address, or nothing where dbus-daemon is missing.
    QString startPrivateBus(const QString& listen = QStringLiteral("unix:tmpdir=/tmp")) {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            return {};
        QFile config(fixture->dir.file("bus.conf"));
        if (!config.open(QIODevice::WriteOnly))
            return {};
        config.write(
            "<busconfig><type>session</type><listen>" + listen.toUtf8() +
            "</listen><auth>EXTERNAL</auth><policy context='default'><allow send_destination='*'/>"
            "<allow eavesdrop='true'/><allow own='*'/></policy></busconfig>");
        config.close();
        bus = std::make_unique<QProcess>();
        bus->start(daemon, {"--config-file=" + config.fileName(), "--nofork", "--nopidfile",
                            "--print-address=1"});
        if (!bus->waitForReadyRead(10000))
            qFatal("the private bus did not start");
        return QString::fromLatin1(bus->readLine().trimmed());
    }

    // Gives the environment variable back its value, or its absence, on leaving the scope.
    static auto restoredLater(const char* name) {
        return qScopeGuard([name, set = qEnvironmentVariableIsSet(name), value = qgetenv(name)] {
            if (set)
                qputenv(name, value);
            else
                qunsetenv(name);
        });
    }

  private slots:
    void init() { fixture = std::make_unique<ClientFixture>(); }
    void cleanup() {
        if (bus) {
            bus->terminate();
            bus->waitForFinished(5000);
            bus.reset();
        }
        fixture.reset();
    }

    void activations_data() {
        constexpr int none = TrayActivationMap::NoMessage;
        constexpr int dbl = TrayArea::LeftButtonDoubleClick;
        constexpr int menu = TrayArea::RightButtonUp;
        QTest::addColumn<Host>("host");
        QTest::addColumn<QList<Activation>>("activations");
        QTest::addColumn<QList<int>>("messages");
        // XEmbed: Qt reports a double click as Trigger then DoubleClick.
        QTest::newRow("xembed single click")
            << Host::Clicks << QList<Activation>{{Reason::Trigger, 0}} << QList<int>{none};
        QTest::newRow("xembed double click")
            << Host::Clicks << QList<Activation>{{Reason::Trigger, 0}, {Reason::DoubleClick, 100}}
            << QList<int>{none, dbl};
        QTest::newRow("xembed right click")
            << Host::Clicks << QList<Activation>{{Reason::Context, 0}} << QList<int>{menu};
        QTest::newRow("xembed middle click")
            << Host::Clicks << QList<Activation>{{Reason::MiddleClick, 0}} << QList<int>{none};
        // StatusNotifierItem: the primary activation is the double click.
        QTest::newRow("sni activation")
            << Host::StatusNotifier << QList<Activation>{{Reason::Trigger, 0}} << QList<int>{dbl};
        QTest::newRow("sni double click as two activations")
            << Host::StatusNotifier
            << QList<Activation>{{Reason::Trigger, 0}, {Reason::Trigger, 150}}
            << QList<int>{dbl, none};
        QTest::newRow("sni two clicks apart")
            << Host::StatusNotifier
            << QList<Activation>{{Reason::Trigger, 0}, {Reason::Trigger, 2000}}
            << QList<int>{dbl, dbl};
        QTest::newRow("sni three quick activations") << Host::StatusNotifier
                                                     << QList<Activation>{{Reason::Trigger, 0},
                                                                          {Reason::Trigger, 100},
                                                                          {Reason::Trigger, 200}}
                                                     << QList<int>{dbl, none, dbl};
        QTest::newRow("sni host asks the client for its menu")
            << Host::StatusNotifier << QList<Activation>{{Reason::Context, 0}} << QList<int>{menu};
        QTest::newRow("sni secondary activation")
            << Host::StatusNotifier << QList<Activation>{{Reason::MiddleClick, 0}}
            << QList<int>{none};
    }
    void activations() {
        QFETCH(Host, host);
        QFETCH(QList<Activation>, activations);
        QFETCH(QList<int>, messages);
        TrayActivationMap map(host, 400);
        QList<int> got;
        for (const Activation& a : activations)
            got << map.message(a.reason, a.atMs);
        QCOMPARE(got, messages);
    }

    // A host that draws the menu itself gets the client's popup, in its order, and reads the
    // check mark of "Оповещение" as the menu opens, also after something else changed the flag.
    void theMenuAHostDraws() {
        auto* tray = new RecordingTray;
        TForm1 w(tray);
        QVERIFY(startFinished(w));
        auto* popup = w.findChild<QMenu*>(QStringLiteral("PopupMenu1"));
        QVERIFY(popup != nullptr);
        QCOMPARE(tray->menu, popup);
        QStringList names;
        for (const QAction* item : popup->actions())
            names << item->objectName() + (item->isEnabled() ? "+" : "-");
        QCOMPARE(names, QStringList({"N1-", "N2-", "N3-", "N4-", "N5-", "RestoreItem-", "HideItem+",
                                     "FileExitItem1+"}));
        auto* n5 = w.findChild<QAction*>(QStringLiteral("N5"));
        ClientSettings.Notify = true;
        emit popup->aboutToShow();
        QVERIFY(n5->isChecked());
        ClientSettings.Notify = false;
        emit popup->aboutToShow();
        QVERIFY(!n5->isChecked());
    }

    // A watcher that holds its name but never answers (a hung panel) costs the probe's time-out
    // instead of Qt's 25-second blocking calls; one that answers, or none at all, leaves the
    // choice to Qt.
    void aSilentStatusNotifierWatcherIsNoTray() {
        const QString address = startPrivateBus();
        if (address.isEmpty())
            QSKIP("dbus-daemon is not installed");
        QVERIFY(StatusNotifierWatcherAnswers(address, 500)); // no watcher

        QDBusConnection watcherSide = QDBusConnection::connectToBus(address, "watcher");
        const auto leave = qScopeGuard([] { QDBusConnection::disconnectFromBus("watcher"); });
        // An object whose thread never runs: calls reach it and are never answered.
        QThread hung;
        auto* silent = new QObject; // deleted in its thread, as it ends
        QVERIFY(watcherSide.registerObject("/StatusNotifierWatcher", silent,
                                           QDBusConnection::ExportAllContents));
        silent->moveToThread(&hung); // with what the bus gave it
        QVERIFY(watcherSide.registerService("org.kde.StatusNotifierWatcher"));
        QVERIFY(!StatusNotifierWatcherAnswers(address, 500));

        // Running, it answers (an error for the property it lacks is an answer too).
        hung.start();
        const auto stop = qScopeGuard([&] {
            silent->deleteLater();
            hung.quit();
            hung.wait();
        });
        QVERIFY(StatusNotifierWatcherAnswers(address, 5000));
        watcherSide.unregisterObject("/StatusNotifierWatcher");
    }

    // Where the environment names no session bus, the balloon is the tray's own and no bus is
    // asked for: D-Bus's library would find one by itself, or start one, and a notification
    // service there would take the balloon. The bus it finds here is one in the runtime
    // directory, with a notification service and a watcher on it.
    void noSessionBusAddressAsksForNoBus() {
        const QString runtimeDir = fixture->dir.path();
        const QString address = startPrivateBus("unix:path=" + runtimeDir + "/bus");
        if (address.isEmpty())
            QSKIP("dbus-daemon is not installed");
        QDBusConnection serviceSide = QDBusConnection::connectToBus(address, "service");
        const auto leave = qScopeGuard([] { QDBusConnection::disconnectFromBus("service"); });
        RecordingNotificationService service;
        QVERIFY(serviceSide.registerObject("/org/freedesktop/Notifications", &service,
                                           QDBusConnection::ExportAllSlots));
        QVERIFY(serviceSide.registerService("org.freedesktop.Notifications"));
        QVERIFY(serviceSide.registerService("org.kde.StatusNotifierWatcher"));
        auto clients = [&] {
            const QStringList names = serviceSide.interface()->registeredServiceNames().value();
            return names.filter(QRegularExpression(QStringLiteral("^:"))).size();
        };
        QCOMPARE(clients(), 1);

        const auto restoreAddress = restoredLater("DBUS_SESSION_BUS_ADDRESS");
        const auto restoreRuntimeDir = restoredLater("XDG_RUNTIME_DIR");
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir));
        {
            DesktopNotifications notifications;
            QVERIFY(!notifications.available());
            QVERIFY(!notifications.notify({"Игры KV", "Активных игр:3", QIcon(), 3000}));
        }
        QVERIFY(StatusNotifierWatcherAnswers());
        QTest::qWait(100);
        QVERIFY(service.calls.isEmpty());
        QCOMPARE(clients(), 1);
        // Asked for, the session bus would have been this one.
        QVERIFY(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "found").isConnected());
        QDBusConnection::disconnectFromBus("found");
    }

    // The notification as the service receives it, over a real bus of the test's own.
    void aNotificationOnThePrivateBus() {
        const QString address = startPrivateBus();
        if (address.isEmpty())
            QSKIP("dbus-daemon is not installed");
        RecordingNotificationService service;
        {
            DesktopNotifications notifications(address);
            QVERIFY(!notifications.available()); // nothing serves them yet
            QDBusConnection serviceSide = QDBusConnection::connectToBus(address, "service");
            QVERIFY(serviceSide.registerObject("/org/freedesktop/Notifications", &service,
                                               QDBusConnection::ExportAllSlots));
            QVERIFY(serviceSide.registerService("org.freedesktop.Notifications"));
            QVERIFY(notifications.available());

            QIcon icon(QStringLiteral(":/icons/kvgames.png"));
            QVERIFY(notifications.notify({"Игры KV", "Активных игр:3", icon, 3000}));
            QTRY_COMPARE(service.calls.size(), 1);
            // The next count replaces it: the id the service gave it goes along.
            QTRY_COMPARE(notifications.shownId(), 1u);
            QVERIFY(notifications.notify({"Игры KV", "Активных игр:4", icon, 3000}));
            QTRY_COMPARE(service.calls.size(), 2);
            QCOMPARE(service.calls.last().arguments().at(1).toUInt(), 1u);

            // A click on another client's notification is not the client's; on its own, the
            // window comes back.
            QSignalSpy activations(&notifications, &DesktopNotifications::activated);
            QTRY_COMPARE(notifications.shownId(), 2u);
            const auto invoke = [&](uint id, const char* action) {
                QDBusMessage signal =
                    QDBusMessage::createSignal("/org/freedesktop/Notifications",
                                               "org.freedesktop.Notifications", "ActionInvoked");
                signal << id << QString::fromLatin1(action);
                QVERIFY(serviceSide.send(signal));
            };
            invoke(7, "default");
            invoke(2, "other");
            invoke(2, "default");
            // The bus keeps their order: the two before it were passed over.
            QTRY_COMPARE(activations.size(), 1);

            // Once the service has closed it (its time ran out), the next count is a new
            // notification, and the expired one leaves the service's history; another client's
            // closing changes nothing.
            const auto closeSignal = [&](uint id, uint reason) {
                QDBusMessage signal = QDBusMessage::createSignal("/org/freedesktop/Notifications",
                                                                 "org.freedesktop.Notifications",
                                                                 "NotificationClosed");
                signal << id << reason;
                QVERIFY(serviceSide.send(signal));
            };
            closeSignal(7, 1);
            closeSignal(2, 1);
            QTRY_COMPARE(service.closed, QList<uint>({2}));
            QCOMPARE(notifications.shownId(), 0u);
            QVERIFY(notifications.notify({"Игры KV", "Активных игр:5", icon, 3000}));
            QTRY_COMPARE(service.calls.size(), 3);
            QCOMPARE(service.calls.last().arguments().at(1).toUInt(), 0u);
        }
        QDBusConnection::disconnectFromBus("service");
        const QList<QVariant> args = service.calls.first().arguments();
        QCOMPARE(service.calls.first().signature(), QStringLiteral("susssasa{sv}i"));
        QCOMPARE(args[0].toString(), QCoreApplication::applicationName());
        QCOMPARE(args[1].toUInt(), 0u);
        QCOMPARE(args[2].toString(), QStringLiteral("kvgames"));
        QCOMPARE(args[3].toString(), QStringLiteral("Игры KV"));
        QCOMPARE(args[4].toString(), QStringLiteral("Активных игр:3"));
        QCOMPARE(args[5].toStringList(), QStringList({"default", "Показать"}));
        QCOMPARE(args[7].toInt(), 3000);
        const QVariantMap hints = qdbus_cast<QVariantMap>(args[6]);
        QCOMPARE(hints.value("urgency").metaType(), QMetaType::fromType<uchar>());
        QCOMPARE(hints.value("urgency").value<uchar>(), uchar(1));
        QCOMPARE(hints.value("desktop-entry").toString(), QStringLiteral("kvgames"));
        const QDBusArgument image = hints.value("image-data").value<QDBusArgument>();
        QCOMPARE(image.currentSignature(), QStringLiteral("(iiibiiay)"));
    }
};

QTEST_MAIN(TestTray)
#include "tst_tray.moc"
