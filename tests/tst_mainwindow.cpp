// The main window driven by its controls: the list, the details, start-up, tray and timer.
#include "core/codepage.h"
#include "core/periodictimer.h"
#include "core/settingsfile.h"
#include "gui/Unit1.h"
#include "recorders.h"
#include "testserver.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

class TestMainWindow : public QObject {
    Q_OBJECT
    TestServer server;
    std::unique_ptr<ScratchDir> dir;
    std::unique_ptr<RecordingMessages> boxes;
    RecordingTray* tray = nullptr;

    void writeSettings(const QString& host, uint interval = 60000, const char* notify = "1") {
        QFile file(QString::fromLatin1(SettingsFileName));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(ToCodePage(host) + "\r\nvasya\r\nsecret\r\n" + QByteArray::number(interval) +
                   "\r\n" + notify + "\r\n");
    }
    std::unique_ptr<TForm1> makeWindow() {
        tray = new RecordingTray;
        return std::make_unique<TForm1>(tray);
    }
    static QListView* list(TForm1& w) { return w.findChild<QListView*>("ListView1"); }
    static QString field(TForm1& w, const char* name) {
        if (auto* memo = w.findChild<QPlainTextEdit*>(name))
            return memo->toPlainText();
        return w.findChild<QLineEdit*>(name)->text();
    }
    static QStringList captions(TForm1& w) {
        QStringList out;
        QAbstractItemModel* model = list(w)->model();
        for (int row = 0; row < model->rowCount(); ++row)
            out << model->index(row, 0).data().toString();
        return out;
    }
    static void clickItem(TForm1& w, int row) {
        QListView* view = list(w);
        const QRect rect = view->visualRect(view->model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    }
    void addSampleGames() {
        const auto vasya = server.addUser("vasya", "secret", "10.1.1.1");
        const auto petya = server.addUser(ToCodePage(QStringLiteral("Петя")), "x", "10.2.2.2");
        server.addGame(vasya, "Quake", "27960", "FFA", 1);
        server.addGame(petya, QStringLiteral("Герои III").toUtf8(), "2300",
                       QStringLiteral("Турнир\r\nпо выходным").toUtf8(), 1);
        server.addGame(vasya, "Hidden", "1", "inactive", 0);
        server.addGame(999, "Orphan", "1", "owner gone", 1);
        server.addGame(vasya, "Quake", "27961", "second server", 1);
    }

  private slots:
    void init() {
        server.reset();
        ClientSettings = TClientSettings{};
        dir = std::make_unique<ScratchDir>();
        boxes = std::make_unique<RecordingMessages>();
    }
    void cleanup() {
        boxes.reset();
        dir.reset();
    }

    void layout() {
        auto w = makeWindow();
        QCOMPARE(w->windowTitle(), QStringLiteral("Игры пользователей KALVIRA."));
        QCOMPARE(w->size(), QSize(543, 340));
        QCOMPARE(w->minimumSize(), w->maximumSize());
        const QList<std::pair<const char*, QString>> buttons = {{"MyGames_BTN", "Мои игры"},
                                                                {"Profile", "Профиль"},
                                                                {"SpeedButton1", "Обновить"},
                                                                {"Settings", "Настройки"}};
        for (const auto& [name, text] : buttons) {
            auto* button = w->findChild<QPushButton*>(name);
            QVERIFY2(button, name);
            QCOMPARE(button->text(), text);
            QCOMPARE(button->focusPolicy(), Qt::NoFocus);
        }
        for (const char* name : {"EdGame", "EdName", "EdIP", "EdPorts"})
            QVERIFY(w->findChild<QLineEdit*>(name)->isReadOnly());
        QCOMPARE(list(*w)->geometry(), QRect(8, 32, 321, 273));
        QCOMPARE(list(*w)->iconSize(), QSize(32, 32));
        QStringList menu;
        for (QAction* item : w->PopupMenu1->actions())
            menu << item->text();
        QCOMPARE(menu, QStringList({"Мои игры", "Профиль", "Настройки", "Обновить", "Оповещение",
                                    "Показать", "Скрыть", "Закрыть"}));
    }

    void configuredStartFillsTheListBeforeShowing() {
        addSampleGames();
        writeSettings(server.host(), 120000, "0");
        auto w = makeWindow();
        // Inner join: the orphan and the inactive game are missing; duplicates keep their order.
        QCOMPARE(captions(*w), QStringList({"Quake", "Герои III", "Quake"}));
        QVERIFY(!ClientSettings.FirstRun);
        QVERIFY(w->WindowShown);
        QVERIFY(tray->balloons.isEmpty());
        QCOMPARE(tray->added, QList<int>({1}));
        QVERIFY(w->Timer1->enabled());
        QCOMPARE(w->Timer1->interval(), 120000u);
        for (QAction* item : {w->N1, w->N2, w->N3, w->N4, w->N5, w->HideItem})
            QVERIFY2(item->isEnabled(), qPrintable(item->objectName()));
        QVERIFY(!w->RestoreItem->isEnabled());
        QVERIFY(w->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(boxes->boxes.isEmpty());
    }

    void firstRunStartsEmptyAndIdle() {
        addSampleGames();
        auto w = makeWindow();
        QVERIFY(ClientSettings.FirstRun);
        QCOMPARE(list(*w)->model()->rowCount(), 0);
        QVERIFY(!w->Timer1->enabled());
        for (QAction* item : {w->N1, w->N2, w->N3, w->N4, w->N5})
            QVERIFY(!item->isEnabled());
        QVERIFY(w->HideItem->isEnabled());
        QCOMPARE(tray->added, QList<int>({1}));
    }

    void unreadableSettingsSkipTheRestOfStartUp() {
        QFile file(QString::fromLatin1(SettingsFileName));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("host\r\nu\r\np\r\nsoon\r\n1\r\n");
        file.close();
        auto w = makeWindow();
        QCOMPARE(boxes->errors(), QStringList({"Invalid numeric input."}));
        QVERIFY(tray->added.isEmpty());
        QVERIFY(!w->WindowShown);
        QVERIFY(!w->Timer1->enabled());
        QVERIFY(ClientSettings.FirstRun);
    }

    void unreachableServerAtStart() {
        writeSettings(TestServer::deadHost());
        auto w = makeWindow();
        QCOMPARE(boxes->errors().size(), 1);
        QCOMPARE(list(*w)->model()->rowCount(), 0);
        QVERIFY(!w->Timer1->enabled());
        QVERIFY(!w->N4->isEnabled());
        QCOMPARE(tray->added, QList<int>({1}));
        QVERIFY(!ClientSettings.FirstRun);
    }

    void clickShowsDetailsAndRefreshKeepsThem() {
        addSampleGames();
        writeSettings(server.host());
        auto w = makeWindow();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        clickItem(*w, 1);
        QCOMPARE(field(*w, "EdGame"), QStringLiteral("Герои III"));
        QCOMPARE(field(*w, "EdName"), QStringLiteral("Петя"));
        QCOMPARE(field(*w, "EdIP"), QStringLiteral("10.2.2.2"));
        QCOMPARE(field(*w, "EdPorts"), QStringLiteral("2300"));
        QCOMPARE(field(*w, "DescMemo"), QStringLiteral("Турнир\nпо выходным"));

        server.exec("UPDATE gamers.games SET enabled = 0");
        QTest::mouseClick(w->findChild<QPushButton*>("SpeedButton1"), Qt::LeftButton);
        QCOMPARE(list(*w)->model()->rowCount(), 0);
        QVERIFY(!list(*w)->selectionModel()->hasSelection());
        QCOMPARE(field(*w, "EdGame"), QStringLiteral("Герои III"));
        QVERIFY(boxes->boxes.isEmpty());
        w->setAttribute(Qt::WA_DontShowOnScreen);
    }

    void refreshWithTheServerGoneEmptiesTheList() {
        addSampleGames();
        writeSettings(server.host());
        auto w = makeWindow();
        QCOMPARE(list(*w)->model()->rowCount(), 3);
        ClientSettings.Host = TestServer::deadHost();
        QTest::mouseClick(w->findChild<QPushButton*>("SpeedButton1"), Qt::LeftButton);
        QCOMPARE(boxes->errors().size(), 1);
        QCOMPARE(list(*w)->model()->rowCount(), 0);
    }

    void hideAndRestore_data() {
        QTest::addColumn<QString>("hideBy");
        QTest::addColumn<QString>("restoreBy");
        QTest::newRow("minimise, double click") << "minimise"
                                                << "doubleclick";
        QTest::newRow("menu, menu") << "menu"
                                    << "menu";
    }
    void hideAndRestore() {
        QFETCH(QString, hideBy);
        QFETCH(QString, restoreBy);
        writeSettings(server.host());
        auto w = makeWindow();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        if (hideBy == QLatin1String("minimise"))
            w->setWindowState(Qt::WindowMinimized);
        else
            w->HideItem->trigger();
        QTRY_VERIFY(!w->isVisible());
        QVERIFY(!w->WindowShown);
        QVERIFY(!w->HideItem->isEnabled());
        QVERIFY(w->RestoreItem->isEnabled());
        QCOMPARE(tray->added, QList<int>({1, 1})); // added again at every hide

        if (restoreBy == QLatin1String("doubleclick"))
            tray->doubleClick();
        else
            w->RestoreItem->trigger();
        QVERIFY(w->isVisible());
        QVERIFY(!w->isMinimized());
        QVERIFY(w->WindowShown);
        QVERIFY(w->HideItem->isEnabled());
        QVERIFY(!w->RestoreItem->isEnabled());

        // A double click while shown restores again and leaves the items as after a restore.
        tray->doubleClick();
        QVERIFY(w->isVisible());
        QVERIFY(!w->RestoreItem->isEnabled());
    }

    void withoutANotificationAreaMinimisingOnlyMinimises() {
        writeSettings(server.host());
        auto w = makeWindow();
        tray->isAvailable = false;
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        w->setWindowState(Qt::WindowMinimized);
        QTest::qWait(20);
        QVERIFY(w->isVisible());
        QVERIFY(w->WindowShown);
    }

    void balloonWhileHidden_data() {
        QTest::addColumn<int>("activeGames");
        QTest::addColumn<bool>("notify");
        QTest::addColumn<QString>("text");
        QTest::newRow("three") << 3 << true << "Активных игр:3";
        QTest::newRow("none") << 0 << true << "Активных игр:0";
        QTest::newRow("notify off") << 3 << false << "";
    }
    void balloonWhileHidden() {
        QFETCH(int, activeGames);
        QFETCH(bool, notify);
        QFETCH(QString, text);
        const auto user = server.addUser("vasya", "secret");
        for (int i = 0; i < activeGames; ++i)
            server.addGame(user, "game", "1", "d", 1);
        writeSettings(server.host(), 60000, notify ? "1" : "0");
        auto w = makeWindow();
        w->Timer1Timer(); // shown: no balloon
        QVERIFY(tray->balloons.isEmpty());
        w->HideItemClick();
        w->Timer1Timer();
        if (text.isEmpty()) {
            QVERIFY(tray->balloons.isEmpty());
            return;
        }
        QCOMPARE(tray->balloons.size(), 1);
        const RecordingTray::Balloon b = tray->balloons.first();
        QCOMPARE(b.id, 1);
        QCOMPARE(b.text, text);
        QCOMPARE(b.title, QStringLiteral("Игры KV"));
        QCOMPARE(b.icon, TrayArea::BalloonIcon::Information);
        QCOMPARE(b.timeoutMs, 3000);
        QCOMPARE(tray->versions, QList<int>({3}));
    }

    void balloonCutsLongTextsAndReportsAFailedVersion() {
        auto w = makeWindow();
        tray->setVersionSucceeds = false;
        w->ShowBalloon(QString(300, u'ж'), QString(70, u'т'), 1);
        QCOMPARE(tray->balloons.first().text, QString(255, u'ж'));
        QCOMPARE(tray->balloons.first().title, QString(63, u'т'));
        QCOMPARE(boxes->messages(), QStringList({"setversion fail"}));
    }

    void notifyToggleAndMenuMark() {
        writeSettings(server.host());
        auto w = makeWindow();
        w->N5->trigger();
        QVERIFY(!ClientSettings.Notify);
        QVERIFY(!w->N5->isChecked());
        ClientSettings.Notify = true; // changed elsewhere (the settings dialog)
        tray->rightButtonUp();
        QVERIFY(w->N5->isChecked());
        w->PopupMenu1->hide();
    }

    void closingSavesTheSettings() {
        writeSettings(server.host(), 300000);
        auto w = makeWindow();
        w->show();
        w->N5->trigger();
        w->FileExitItem1->trigger();
        QVERIFY(!w->isVisible());
        QFile file(QString::fromLatin1(SettingsFileName));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(),
                 ToCodePage(server.host()) + "\r\nvasya\r\nsecret\r\n300000\r\n0\r\n");
        const auto removed = tray->removed;
        w.reset();
        QCOMPARE(*removed, QList<int>({1}));
    }

    void aFailedSaveKeepsTheWindowOpen() {
        auto w = makeWindow();
        w->show();
        QVERIFY(QDir().mkdir(QString::fromLatin1(SettingsFileName)));
        QVERIFY(!w->close());
        QVERIFY(w->isVisible());
        QCOMPARE(boxes->errors(), QStringList({"File access denied."}));
        QVERIFY(QDir().rmdir(QString::fromLatin1(SettingsFileName)));
        QVERIFY(w->close());
    }

    // While a tick's error report is open, further ticks wait: one report, not a pile.
    void anOutageGivesOneOpenErrorReport() {
        writeSettings(server.host());
        auto w = makeWindow();
        ClientSettings.Host = TestServer::deadHost();
        int ticksWhileOpen = 0;
        boxes->whileOpen = [&](const RecordingMessages::Box&) {
            const auto before = boxes->boxes.size();
            QTest::qWait(300); // the report's own event loop; the timer keeps firing
            ticksWhileOpen += static_cast<int>(boxes->boxes.size() - before);
        };
        w->Timer1->setInterval(20);
        QTRY_VERIFY_WITH_TIMEOUT(boxes->boxes.size() >= 2, 5000);
        w->Timer1->setEnabled(false);
        QCOMPARE(boxes->mostOpenAtOnce, 1);
        QCOMPARE(ticksWhileOpen, 0);
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
