// The My games window driven by its controls, checked in the database and in the main list.
#include "core/codepage.h"
#include "core/settingsfile.h"
#include "gui/Unit1.h"
#include "gui/Unit3.h"
#include "recorders.h"
#include "testserver.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

namespace {

// Image 0 or 1 of an item, or -1 when it shows no picture.
int imageOf(const QModelIndex& index) {
    const auto icon = index.data(Qt::DecorationRole).value<QIcon>();
    if (icon.isNull())
        return -1;
    const QImage shown = icon.pixmap(32, 32).toImage();
    const QStringList images = {QStringLiteral(":/icons/game-inactive.png"),
                                QStringLiteral(":/icons/game-active.png")};
    for (int image = 0; image < images.size(); ++image)
        if (QIcon(images[image]).pixmap(32, 32).toImage() == shown)
            return image;
    return -2;
}

QStringList captionsOf(const QListView* view) {
    QStringList out;
    for (int row = 0; row < view->model()->rowCount(); ++row)
        out << view->model()->index(row, 0).data().toString();
    return out;
}

} // namespace

class TestMyGames : public QObject {
    Q_OBJECT
    TestServer server;
    std::unique_ptr<ScratchDir> dir;
    std::unique_ptr<RecordingMessages> boxes;
    std::unique_ptr<TForm3> form;
    std::int64_t vasya = 0;

    template <class Control> Control* control(const char* name) {
        auto* found = form->findChild<Control*>(QString::fromLatin1(name));
        if (found == nullptr)
            qFatal("no control %s", name);
        return found;
    }
    QListView* list() { return control<QListView>("ListView1"); }
    QStringList captions() { return captionsOf(list()); }
    QList<int> images() {
        QList<int> out;
        for (int row = 0; row < list()->model()->rowCount(); ++row)
            out << imageOf(list()->model()->index(row, 0));
        return out;
    }
    QString text(const char* name) {
        if (auto* memo = form->findChild<QPlainTextEdit*>(QString::fromLatin1(name)))
            return memo->toPlainText();
        return control<QLineEdit>(name)->text();
    }
    void type(const char* name, const QString& value) {
        if (auto* memo = form->findChild<QPlainTextEdit*>(QString::fromLatin1(name)))
            memo->setPlainText(value);
        else
            control<QLineEdit>(name)->setText(value);
    }
    void click(const char* name) {
        QTest::mouseClick(control<QAbstractButton>(name), Qt::LeftButton);
    }
    void fetch() { click("Button1"); }
    void clickItem(int row) {
        const QRect rect = list()->visualRect(list()->model()->index(row, 0));
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, rect.center());
    }
    void clickEmptyPart() {
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {},
                          list()->viewport()->rect().bottomRight() - QPoint(5, 5));
    }
    // Enabled states of "Добавить", "Удалить", "Изменить" and "Активна".
    QList<bool> gameControls() {
        QList<bool> out;
        for (const char* name : {"Button2", "Button3", "Button4", "CheckBox1"})
            out << control<QWidget>(name)->isEnabled();
        return out;
    }
    static QList<bool> all(bool enabled) { return {enabled, enabled, enabled, enabled}; }
    static QList<bool> onlyAdd() { return {true, false, false, false}; }

    QList<QList<QByteArray>> games() {
        return server.rows("SELECT id, gamename, user_id, ports, description, enabled "
                           "FROM gamers.games ORDER BY id");
    }
    // A main window on the same server and account, filled at its creation.
    std::unique_ptr<TForm1> mainWindow() {
        QFile file(QString::fromLatin1(SettingsFileName));
        if (!file.open(QIODevice::WriteOnly))
            qFatal("settings file");
        file.write(ToCodePage(server.host()) + "\r\nvasya\r\nsecret\r\n60000\r\n0\r\n");
        file.close();
        return std::make_unique<TForm1>(new RecordingTray);
    }
    static QStringList refreshedMainList(TForm1& main) {
        QTest::mouseClick(main.findChild<QPushButton*>("SpeedButton1"), Qt::LeftButton);
        return captionsOf(main.findChild<QListView*>("ListView1"));
    }
    // Two inactive games and an active one of the user, one of somebody else.
    void addSampleGames() {
        const auto petya = server.addUser("petya", "x");
        server.addGame(vasya, "Quake", "27960", "FFA", 0);
        server.addGame(vasya, QStringLiteral("Герои III").toUtf8(), "2300",
                       QStringLiteral("Турнир\r\nпо выходным").toUtf8(), 1);
        server.addGame(petya, "Doom", "666", "coop", 1);
        server.addGame(vasya, "Unix", "22", "lines\nwith LF", 0);
    }

  private slots:
    void init() {
        server.reset();
        dir = std::make_unique<ScratchDir>();
        boxes = std::make_unique<RecordingMessages>();
        vasya = server.addUser("vasya", "secret", "10.1.1.1");
        ClientSettings = TClientSettings{};
        ClientSettings.Host = server.host();
        ClientSettings.UserName = QStringLiteral("vasya");
        ClientSettings.Password = QStringLiteral("secret");
        ClientSettings.FirstRun = false;
        form = std::make_unique<TForm3>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    void cleanup() {
        form.reset();
        boxes.reset();
        dir.reset();
    }

    void layout() {
        QCOMPARE(form->windowTitle(), QStringLiteral("Мои игры"));
        QCOMPARE(form->size(), QSize(554, 339));
        QCOMPARE(form->minimumSize(), form->maximumSize());
        QVERIFY(form->windowFlags().testFlag(Qt::Tool));
        QCOMPARE(form->parentWidget(), nullptr);
        const QList<std::tuple<const char*, QRect, QString>> buttons = {
            {"Button2", {312, 248, 75, 25}, "Добавить"},
            {"Button3", {392, 248, 75, 25}, "Удалить"},
            {"Button4", {472, 248, 75, 25}, "Изменить"},
            {"CheckBox1", {8, 304, 97, 17}, "Активна"},
            {"Button1", {200, 304, 105, 25}, "Получить список"},
            {"SpeedButton1", {440, 288, 105, 41}, "Закрыть"}};
        for (const auto& [name, place, caption] : buttons) {
            QCOMPARE(control<QAbstractButton>(name)->geometry(), place);
            QCOMPARE(control<QAbstractButton>(name)->text(), caption);
        }
        QCOMPARE(control<QWidget>("SpeedButton1")->focusPolicy(), Qt::NoFocus);
        QCOMPARE(gameControls(), all(false));
        QCOMPARE(list()->geometry(), QRect(8, 24, 297, 273));
        QCOMPARE(list()->viewMode(), QListView::IconMode);
        QCOMPARE(list()->resizeMode(), QListView::Adjust);
        QCOMPARE(list()->iconSize(), QSize(32, 32));
        QCOMPARE(list()->focusPolicy(), Qt::ClickFocus);
        for (const char* name : {"EdGame", "EdPorts"})
            QVERIFY(!control<QLineEdit>(name)->isReadOnly());
        QCOMPARE(control<QLineEdit>("EdGame")->geometry().topLeft(), QPoint(320, 40));
        QCOMPARE(control<QLineEdit>("EdPorts")->geometry().topLeft(), QPoint(320, 80));
        auto* memo = control<QPlainTextEdit>("DescMemo");
        QVERIFY(!memo->isReadOnly());
        QCOMPARE(memo->geometry(), QRect(320, 120, 201, 113));
        QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    }

    void fetchShowsTheUsersOwnGames_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("withGames");
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QList<int>>("images");
        QTest::addColumn<QStringList>("messages");
        const QStringList mine = {"Quake", "Герои III", "Unix", "Odd"};
        QTest::newRow("own games, active or not")
            << "secret" << true << mine << QList<int>{0, 1, 0, -1} << QStringList();
        QTest::newRow("no games") << "secret" << false << QStringList() << QList<int>()
                                  << QStringList();
        QTest::newRow("password changed elsewhere")
            << "Secret" << true << QStringList() << QList<int>()
            << QStringList({"Проверьти настройки подключения."});
    }
    void fetchShowsTheUsersOwnGames() {
        QFETCH(QString, password);
        QFETCH(bool, withGames);
        QFETCH(QStringList, captions);
        QFETCH(QList<int>, images);
        QFETCH(QStringList, messages);
        if (withGames) {
            addSampleGames();
            server.addGame(vasya, "Odd", "1", "odd state", 7);
        }
        ClientSettings.Password = password;
        fetch();
        QCOMPARE(this->captions(), captions);
        QCOMPARE(this->images(), images);
        QCOMPARE(boxes->messages(), messages);
        QVERIFY(boxes->errors().isEmpty());
        QCOMPARE(gameControls(), messages.isEmpty() ? onlyAdd() : all(false));
        if (messages.isEmpty())
            QCOMPARE(form->MyUserId, vasya);
    }

    void unknownUser() {
        ClientSettings.UserName = QStringLiteral("nobody");
        fetch();
        QCOMPARE(boxes->messages(), QStringList({"Проверьти настройки подключения."}));
        QCOMPARE(gameControls(), all(false));
    }

    // Selecting shows a game and only shows it: whatever the box had, nothing is written.
    void selectingShowsDetailsAndNeverWrites() {
        addSampleGames();
        fetch();
        // Switched on elsewhere after the fetch: the window's stale state must not come back.
        server.exec("UPDATE gamers.games SET enabled = 1 WHERE gamename = 'Quake'");
        const auto before = games();
        const auto updates = server.statusCounter("Com_update");

        clickItem(1);
        QCOMPARE(gameControls(), all(true));
        QCOMPARE(text("EdGame"), QStringLiteral("Герои III"));
        QCOMPARE(text("EdPorts"), QStringLiteral("2300"));
        QCOMPARE(text("DescMemo"), QStringLiteral("Турнир\nпо выходным"));
        QVERIFY(control<QCheckBox>("CheckBox1")->isChecked());
        QVERIFY(list()->hasFocus());

        clickItem(0); // the stale inactive state
        QVERIFY(!control<QCheckBox>("CheckBox1")->isChecked());
        QCOMPARE(text("EdGame"), QStringLiteral("Quake"));
        QCOMPARE(gameControls(), all(true));

        clickItem(2); // stored with LF only: still lines
        QCOMPARE(text("DescMemo"), QStringLiteral("lines\nwith LF"));
        QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {},
                           list()->visualRect(list()->model()->index(1, 0)).center());
        QTest::keyClick(list(), Qt::Key_Left);
        QCOMPARE(text("EdGame"), QStringLiteral("Quake"));

        QCOMPARE(server.statusCounter("Com_update"), updates);
        QCOMPARE(games(), before);
        QCOMPARE(captions().size(), 3);
        QVERIFY(boxes->boxes.isEmpty());
    }

    void clickingAnEmptyPartDisablesAllFour() {
        addSampleGames();
        fetch();
        clickItem(1);
        clickEmptyPart();
        QVERIFY(!list()->selectionModel()->hasSelection());
        QCOMPARE(gameControls(), all(false));
        QCOMPARE(text("EdGame"), QStringLiteral("Герои III")); // nothing empties the fields
        fetch();
        QCOMPARE(gameControls(), onlyAdd());
        QCOMPARE(text("EdGame"), QStringLiteral("Герои III"));
    }

    void addNeedsEveryField_data() {
        QTest::addColumn<QString>("game");
        QTest::addColumn<QString>("ports");
        QTest::addColumn<QString>("description");
        QTest::newRow("no name") << ""
                                 << "1"
                                 << "d";
        QTest::newRow("no ports") << "g"
                                  << ""
                                  << "d";
        QTest::newRow("no description") << "g"
                                        << "1"
                                        << "";
    }
    void addNeedsEveryField() {
        QFETCH(QString, game);
        QFETCH(QString, ports);
        QFETCH(QString, description);
        fetch();
        type("EdGame", game);
        type("EdPorts", ports);
        type("DescMemo", description);
        const auto inserts = server.statusCounter("Com_insert");
        click("Button2");
        QCOMPARE(boxes->messages(),
                 QStringList({"Не достаточно информации для выполнения операции."}));
        QCOMPARE(server.statusCounter("Com_insert"), inserts);
        QVERIFY(games().isEmpty());
        QCOMPARE(gameControls(), onlyAdd());
    }

    // Cyrillic, several lines, quotes and backslashes travel byte-exact and come back as typed.
    void addedGameIsStoredAsUtf8AndStartsInactive() {
        auto main = mainWindow();
        fetch();
        const QString name = QStringLiteral("Герои 'III' \\ ёЁ");
        const QString description = QStringLiteral("Турнир\nпо выходным\n\nс 18:00");
        type("EdGame", name);
        type("EdPorts", QStringLiteral("2300-2400 (ТСР)"));
        type("DescMemo", description);
        click("Button2");
        QVERIFY(boxes->boxes.isEmpty());
        const auto rows = games();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0][1], name.toUtf8());
        QCOMPARE(rows[0][2], QByteArray::number(vasya));
        QCOMPARE(rows[0][3], QStringLiteral("2300-2400 (ТСР)").toUtf8());
        QCOMPARE(rows[0][4], QStringLiteral("Турнир\r\nпо выходным\r\n\r\nс 18:00").toUtf8());
        QCOMPARE(rows[0][5], QByteArray("0"));
        QCOMPARE(captions(), QStringList({name}));
        QCOMPARE(images(), QList<int>({0}));
        QCOMPARE(gameControls(), onlyAdd());
        QVERIFY(refreshedMainList(*main).isEmpty()); // not active yet

        clickItem(0);
        QCOMPARE(text("EdGame"), name);
        QCOMPARE(text("DescMemo"), description);
    }

    void addedGameIsInactiveWhateverTheBoxShows() {
        server.addGame(vasya, "On", "1", "d", 1);
        fetch();
        clickItem(0);
        QVERIFY(control<QCheckBox>("CheckBox1")->isChecked());
        type("EdGame", QStringLiteral("Second"));
        click("Button2");
        QCOMPARE(games().last()[5], QByteArray("0"));
        QCOMPARE(images(), QList<int>({1, 0}));
    }

    void activeSwitchesTheGameInTheMainList_data() {
        QTest::addColumn<int>("storedState");
        QTest::newRow("switch on") << 0;
        QTest::newRow("switch off") << 1;
    }
    void activeSwitchesTheGameInTheMainList() {
        QFETCH(int, storedState);
        server.addGame(vasya, "Other", "1", "d", 1);
        server.addGame(vasya, "Quake", "27960", "FFA", storedState);
        auto main = mainWindow();
        fetch();
        clickItem(1);
        click("CheckBox1");
        const int newState = 1 - storedState;
        QCOMPARE(games()[1][5], QByteArray::number(newState));
        QCOMPARE(games()[0][5], QByteArray("1"));
        // Fetched again: new picture, nothing selected, only "Добавить" left on.
        QCOMPARE(images(), QList<int>({1, newState}));
        QVERIFY(!list()->selectionModel()->hasSelection());
        QCOMPARE(gameControls(), onlyAdd());
        QCOMPARE(text("EdGame"), QStringLiteral("Quake"));
        QCOMPARE(refreshedMainList(*main),
                 newState == 1 ? QStringList({"Other", "Quake"}) : QStringList({"Other"}));
        QVERIFY(boxes->boxes.isEmpty());
    }

    void changeRewritesTheSelectedGame() {
        server.addGame(vasya, "Keep", "1", "d", 1);
        server.addGame(vasya, "Quake", "27960", "FFA", 1);
        auto main = mainWindow();
        fetch();
        clickItem(1);
        type("EdGame", QStringLiteral("Квейк"));
        type("EdPorts", QString()); // empty fields are not refused here
        type("DescMemo", QStringLiteral("по\nсети"));
        click("Button4");
        const auto rows = games();
        QCOMPARE(rows[1][1], QStringLiteral("Квейк").toUtf8());
        QCOMPARE(rows[1][3], QByteArray());
        QCOMPARE(rows[1][4], QStringLiteral("по\r\nсети").toUtf8());
        QCOMPARE(rows[1][5], QByteArray("1"));
        QCOMPARE(rows[0][1], QByteArray("Keep"));
        QCOMPARE(captions(), QStringList({"Keep", "Квейк"}));
        QCOMPARE(gameControls(), onlyAdd());
        QCOMPARE(refreshedMainList(*main), QStringList({"Keep", "Квейк"}));
        auto* mainList = main->findChild<QListView*>("ListView1");
        mainList->selectionModel()->select(mainList->model()->index(1, 0),
                                           QItemSelectionModel::ClearAndSelect);
        QCOMPARE(main->findChild<QPlainTextEdit*>("DescMemo")->toPlainText(),
                 QStringLiteral("по\nсети"));
    }

    void deleteRemovesTheSelectedGameWithoutAsking() {
        server.addGame(vasya, "Keep", "1", "d", 1);
        server.addGame(vasya, "Gone", "2", "d", 1);
        auto main = mainWindow();
        QCOMPARE(refreshedMainList(*main), QStringList({"Keep", "Gone"}));
        fetch();
        clickItem(1);
        click("Button3");
        QVERIFY(boxes->boxes.isEmpty());
        QCOMPARE(games().size(), 1);
        QCOMPARE(games()[0][1], QByteArray("Keep"));
        QCOMPARE(captions(), QStringList({"Keep"}));
        QCOMPARE(gameControls(), onlyAdd());
        QCOMPARE(refreshedMainList(*main), QStringList({"Keep"}));
    }

    void closingEmptiesTheListAndShowingAgainStartsEmpty() {
        addSampleGames();
        auto main = mainWindow();
        main->setMyGames(form.get());
        fetch();
        clickItem(1);
        click("SpeedButton1");
        QVERIFY(!form->isVisible());
        QCOMPARE(list()->model()->rowCount(), 0);
        QCOMPARE(gameControls(), all(false));
        QVERIFY(!form->SelectedGame.isValid());
        QCOMPARE(text("EdGame"), QStringLiteral("Герои III"));

        QTest::mouseClick(main->findChild<QPushButton*>("MyGames_BTN"), Qt::LeftButton);
        QVERIFY(form->isVisible());
        QCOMPARE(list()->model()->rowCount(), 0);
        QCOMPARE(gameControls(), all(false));
        fetch();
        clickItem(1);
        // Shown again while open, from the tray menu: it only comes forward.
        main->N1->trigger();
        QCOMPARE(gameControls(), all(true));
        QVERIFY(list()->selectionModel()->isSelected(list()->model()->index(1, 0)));
        QCOMPARE(captions().size(), 3);
    }

    // The main window hiding into the tray leaves an open My games window alone.
    void staysOpenWhileTheMainWindowHides() {
        auto main = mainWindow();
        main->setMyGames(form.get());
        main->show();
        main->HideItemClick();
        QVERIFY(!main->isVisible());
        QVERIFY(form->isVisible());
    }

    void serverDown_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("captionsAfter");
        QTest::addColumn<QList<bool>>("controlsAfter");
        const QStringList shown = {"Quake", "Герои III", "Unix"};
        QTest::newRow("fetch") << "Button1" << QStringList() << all(false);
        QTest::newRow("activate") << "CheckBox1" << shown << all(true);
        QTest::newRow("add") << "Button2" << shown << all(true);
        QTest::newRow("delete") << "Button3" << shown << all(true);
        QTest::newRow("change") << "Button4" << shown << all(true);
    }
    void serverDown() {
        QFETCH(QString, command);
        QFETCH(QStringList, captionsAfter);
        QFETCH(QList<bool>, controlsAfter);
        addSampleGames();
        fetch();
        clickItem(1);
        const bool wasChecked = control<QCheckBox>("CheckBox1")->isChecked();
        const auto before = games();
        ClientSettings.Host = TestServer::deadHost();
        click(qPrintable(command));
        QCOMPARE(boxes->errors().size(), 1);
        QVERIFY(boxes->messages().isEmpty());
        QCOMPARE(captions(), captionsAfter);
        QCOMPARE(gameControls(), controlsAfter);
        QCOMPARE(games(), before);
        if (!captionsAfter.isEmpty())
            QCOMPARE(control<QCheckBox>("CheckBox1")->isChecked(), wasChecked);
    }
};

QTEST_MAIN(TestMyGames)
#include "tst_mygames.moc"
