// The My games window driven by its controls, checked in the database and in the main list.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls.h"
#include "core/codepage.h"
#include "core/settingsfile.h"
#include "fixture.h"
#include "formdriver.h"
#include "gui/Unit1.h"
#include "gui/Unit3.h"
#include "gui/wiring.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <memory>

namespace {

// Image 0 or 1 of an item, or -1 when it shows no picture.
int imageOf(const QModelIndex& index) {
    // Each icon is rendered at 32×32 and compared pixel for pixel with both resources rendered the
    // same way: index 0 is the inactive picture, 1 the active one.
    const auto icon = index.data(Qt::DecorationRole).value<QIcon>();
    if (icon.isNull())
        return -1;
    const QImage shown = icon.pixmap(32, 32).toImage();
    const QStringList images = {QStringLiteral(":/icons/game-inactive.png"),
                                QStringLiteral(":/icons/game-active.png")};
    for (int image = 0; image < images.size(); ++image)
        if (QIcon(images[image]).pixmap(32, 32).toImage() == shown)
            return image;
    // -2 marks a picture that matches neither resource, apart from -1 for no picture at all.
    return -2;
}

} // namespace

// Each test gets a fresh fixture, a user "vasya" with settings pointing at him, and a shown My
// games window; cleanup destroys the window before the fixture.
class TestMyGames : public QObject {
    Q_OBJECT
    TestServer server;
    std::unique_ptr<ClientFixture> fixture;
    RecordingMessages* boxes = nullptr;
    std::unique_ptr<TForm3> form;
    // Id of the user made in init: the owner of the user's games and the value myUserId must
    // report after a fetch.
    std::int64_t vasya = 0;

    QList<int> images() {
        QList<int> out;
        // One entry per row in list order, using imageOf's codes.
        for (int row = 0; row < list(*form)->model()->rowCount(); ++row)
            out << imageOf(list(*form)->model()->index(row, 0));
        return out;
    }
    void fetch() { click(*form, MyGamesUi::Fetch); }
    void clickEmptyPart() {
        // 5 px in from the bottom-right corner of the viewport, below the last row when there are
        // few games.
        QTest::mouseClick(list(*form)->viewport(), Qt::LeftButton, {},
                          list(*form)->viewport()->rect().bottomRight() - QPoint(5, 5));
    }
    // Enabled states of "Добавить", "Удалить", "Изменить" and "Активна".
    QList<bool> gameControls() {
        QList<bool> out;
        for (const char* name : {"Button2", "Button3", "Button4", "CheckBox1"})
            out << isEnabled(*form, name);
        return out;
    }
    static QList<bool> all(bool enabled) { return {enabled, enabled, enabled, enabled}; }
    static QList<bool> onlyAdd() { return {true, false, false, false}; }

    // Rows come back as bytes in insertion order; column 1 is the name, 2 the owner, 3 the ports,
    // 4 the description and 5 the active flag.
    QList<QList<QByteArray>> games() {
        return server.rows("SELECT id, gamename, user_id, ports, description, enabled "
                           "FROM gamers.games ORDER BY id");
    }
    // A main window on the same server and account, filled once the event loop has run.
    std::unique_ptr<TForm1> mainWindow() {
        // Notify is off, so the main window never shows a balloon during these tests.
        WriteSettingsFile(server.host(), QStringLiteral("vasya"), QStringLiteral("secret"), 60000,
                          false);
        auto main = std::make_unique<TForm1>(new RecordingTray);
        startFinished(*main);
        // Wires the main window to this form, so its button and tray item show it.
        ConnectMyGames(*main, *form);
        return main;
    }
    static QStringList refreshedMainList(TForm1& main) {
        // The main list is only refreshed on a click, so each call shows the server's state at
        // that moment.
        click(main, MainWindowUi::Refresh);
        return captions(main);
    }
    // Two inactive games and an active one of the user, one of somebody else.
    void addSampleGames() {
        // Doom belongs to petya, so vasya's window lists three of these games.
        const auto petya = server.addUser("petya", "x");
        server.addGame(vasya, "Quake", "27960", "FFA", 0);
        server.addGame(vasya, QStringLiteral("Герои III").toUtf8(), "2300",
                       QStringLiteral("Турнир\r\nпо выходным").toUtf8(), 1);
        server.addGame(petya, "Doom", "666", "coop", 1);
        // Stored with LF only, unlike the CRLF description above.
        server.addGame(vasya, "Unix", "22", "lines\nwith LF", 0);
    }

  private slots:
    void init() {
        fixture = std::make_unique<ClientFixture>(&server);
        boxes = &fixture->boxes;
        vasya = server.addUser("vasya", "secret", "10.1.1.1");
        // Settings are set in memory instead of from a file; FirstRun false lets the form fetch.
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
        fixture.reset();
    }

    void fetchShowsTheUsersOwnGames_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("withGames");
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QList<int>>("images");
        QTest::addColumn<QStringList>("messages");
        // "Odd" is stored with an active flag of 7, neither 0 nor 1, so it shows no picture (-1).
        const QStringList mine = {"Quake", "Герои III", "Unix", "Odd"};
        QTest::newRow("own games, active or not")
            << "secret" << true << mine << QList<int>{0, 1, 0, -1} << QStringList();
        QTest::newRow("no games") << "secret" << false << QStringList() << QList<int>()
                                  << QStringList();
        // The password differs only in case, yet it fails: no rows and the connection message.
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
            // Added here only, so the other tests' sample games have just the values 0 and 1.
            server.addGame(vasya, "Odd", "1", "odd state", 7);
        }
        ClientSettings.Password = password;
        fetch();
        QCOMPARE(::captions(*form), captions);
        QCOMPARE(this->images(), images);
        QCOMPARE(boxes->messages(), messages);
        QVERIFY(boxes->errors().isEmpty());
        // A fetch that succeeds leaves only "Добавить" on; one that fails leaves all four off.
        QCOMPARE(gameControls(), messages.isEmpty() ? onlyAdd() : all(false));
        if (messages.isEmpty())
            QCOMPARE(form->myUserId(), vasya);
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
        // Com_update is the server's count of UPDATE statements; if it is unchanged, no write was
        // sent.
        const auto updates = server.statusCounter("Com_update");

        clickItem(*form, 1);
        QCOMPARE(gameControls(), all(true));
        QCOMPARE(text(*form, "EdGame"), QStringLiteral("Герои III"));
        QCOMPARE(text(*form, "EdPorts"), QStringLiteral("2300"));
        QCOMPARE(text(*form, "DescMemo"), QStringLiteral("Турнир\nпо выходным"));
        QVERIFY(control<QCheckBox>(*form, MyGamesUi::Active)->isChecked());
        QVERIFY(list(*form)->hasFocus());

        // The box shows the stale unchecked state, and still nothing is written.
        clickItem(*form, 0); // the stale inactive state
        QVERIFY(!control<QCheckBox>(*form, MyGamesUi::Active)->isChecked());
        QCOMPARE(text(*form, "EdGame"), QStringLiteral("Quake"));
        QCOMPARE(gameControls(), all(true));

        clickItem(*form, 2); // stored with LF only: still lines
        QCOMPARE(text(*form, "DescMemo"), QStringLiteral("lines\nwith LF"));
        QTest::mouseDClick(list(*form)->viewport(), Qt::LeftButton, {},
                           list(*form)->visualRect(list(*form)->model()->index(1, 0)).center());
        QTest::keyClick(list(*form), Qt::Key_Left);
        QCOMPARE(text(*form, "EdGame"), QStringLiteral("Quake"));

        QCOMPARE(server.statusCounter("Com_update"), updates);
        QCOMPARE(games(), before);
        // Three rows: petya's Doom never shows.
        QCOMPARE(captions(*form).size(), 3);
        QVERIFY(boxes->boxes.isEmpty());
    }

    // A name longer than its field shows its first letters, which tell games apart.
    void longDetailsShowTheirStart() {
        server.addGame(vasya, "Heroes of Might and Magic III: Complete edition with all expansions",
                       "2300, 2301, 2302, 2303, 2304, 2305, 2306, 2307, 2308", "d", 1);
        fetch();
        clickItem(*form, 0);
        for (const char* name : {"EdGame", "EdPorts"}) {
            QLineEdit* field = edit(*form, name);
            QVERIFY2(!field->text().isEmpty(), name);
            QVERIFY2(field->cursorPosition() == 0, name);
        }
        // This proves the name overflows, so the cursor check above means something.
        QVERIFY(edit(*form, "EdGame")->fontMetrics().horizontalAdvance(text(*form, "EdGame")) >
                edit(*form, "EdGame")->width());
    }

    void clickingAnEmptyPartDisablesAllFour() {
        addSampleGames();
        fetch();
        clickItem(*form, 1);
        clickEmptyPart();
        QVERIFY(!list(*form)->selectionModel()->hasSelection());
        QCOMPARE(gameControls(), all(false));
        // The details keep their text through the empty click and the later fetch.
        QCOMPARE(text(*form, "EdGame"), QStringLiteral("Герои III")); // nothing empties the fields
        fetch();
        QCOMPARE(gameControls(), onlyAdd());
        QCOMPARE(text(*form, "EdGame"), QStringLiteral("Герои III"));
    }

    void addNeedsEveryField_data() {
        QTest::addColumn<QString>("game");
        QTest::addColumn<QString>("ports");
        QTest::addColumn<QString>("description");
        // Each row leaves one of the three fields empty; any one empty is refused.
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
        type(*form, "EdGame", game);
        type(*form, "EdPorts", ports);
        type(*form, "DescMemo", description);
        // Com_insert counts INSERT statements; if it is unchanged, nothing was sent.
        const auto inserts = server.statusCounter("Com_insert");
        click(*form, MyGamesUi::Add);
        QCOMPARE(boxes->messages(),
                 QStringList({"Не достаточно информации для выполнения операции."}));
        QCOMPARE(server.statusCounter("Com_insert"), inserts);
        QVERIFY(games().isEmpty());
        QCOMPARE(gameControls(), onlyAdd());
    }

    // Cyrillic, several lines, quotes and backslashes travel byte-exact and come back as typed.
    void addedGameIsStoredAsUtf8AndStartsInactive() {
        // The main window is built first so it can be refreshed after the add.
        auto main = mainWindow();
        fetch();
        // Quotes, a backslash and ё must reach the database unescaped and byte-exact in UTF-8.
        const QString name = QStringLiteral("Герои 'III' \\ ёЁ");
        const QString description = QStringLiteral("Турнир\nпо выходным\n\nс 18:00");
        type(*form, "EdGame", name);
        type(*form, "EdPorts", QStringLiteral("2300-2400 (ТСР)"));
        type(*form, "DescMemo", description);
        click(*form, MyGamesUi::Add);
        QVERIFY(boxes->boxes.isEmpty());
        const auto rows = games();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0][1], name.toUtf8());
        QCOMPARE(rows[0][2], QByteArray::number(vasya));
        QCOMPARE(rows[0][3], QStringLiteral("2300-2400 (ТСР)").toUtf8());
        // Each LF typed is stored as CRLF, including the blank line, and turned back to LF when
        // shown.
        QCOMPARE(rows[0][4], QStringLiteral("Турнир\r\nпо выходным\r\n\r\nс 18:00").toUtf8());
        // A new game is stored inactive, as 0.
        QCOMPARE(rows[0][5], QByteArray("0"));
        QCOMPARE(captions(*form), QStringList({name}));
        QCOMPARE(images(), QList<int>({0}));
        QCOMPARE(gameControls(), onlyAdd());
        QVERIFY(refreshedMainList(*main).isEmpty()); // not active yet

        clickItem(*form, 0);
        QCOMPARE(text(*form, "EdGame"), name);
        QCOMPARE(text(*form, "DescMemo"), description);
    }

    void addedGameIsInactiveWhateverTheBoxShows() {
        server.addGame(vasya, "On", "1", "d", 1);
        fetch();
        clickItem(*form, 0);
        // The box is checked from the selected game, yet the new game is still stored as 0, giving
        // pictures {1, 0}.
        QVERIFY(control<QCheckBox>(*form, MyGamesUi::Active)->isChecked());
        type(*form, "EdGame", QStringLiteral("Second"));
        click(*form, MyGamesUi::Add);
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
        clickItem(*form, 1);
        click(*form, MyGamesUi::Active);
        // The click flips the stored state: 0 becomes 1 and 1 becomes 0.
        const int newState = 1 - storedState;
        QCOMPARE(games()[1][5], QByteArray::number(newState));
        // The other game's row is left at 1.
        QCOMPARE(games()[0][5], QByteArray("1"));
        // Fetched again: new picture, nothing selected, only "Добавить" left on.
        QCOMPARE(images(), QList<int>({1, newState}));
        QVERIFY(!list(*form)->selectionModel()->hasSelection());
        QCOMPARE(gameControls(), onlyAdd());
        QCOMPARE(text(*form, "EdGame"), QStringLiteral("Quake"));
        QCOMPARE(refreshedMainList(*main),
                 newState == 1 ? QStringList({"Other", "Quake"}) : QStringList({"Other"}));
        QVERIFY(boxes->boxes.isEmpty());
    }

    void changeRewritesTheSelectedGame() {
        server.addGame(vasya, "Keep", "1", "d", 1);
        server.addGame(vasya, "Quake", "27960", "FFA", 1);
        auto main = mainWindow();
        fetch();
        clickItem(*form, 1);
        type(*form, "EdGame", QStringLiteral("Квейк"));
        // Unlike "Добавить", changing a game takes an empty field and stores it as empty bytes.
        type(*form, "EdPorts", QString()); // empty fields are not refused here
        type(*form, "DescMemo", QStringLiteral("по\nсети"));
        click(*form, MyGamesUi::Change);
        const auto rows = games();
        QCOMPARE(rows[1][1], QStringLiteral("Квейк").toUtf8());
        QCOMPARE(rows[1][3], QByteArray());
        QCOMPARE(rows[1][4], QStringLiteral("по\r\nсети").toUtf8());
        // The active flag is kept as it was.
        QCOMPARE(rows[1][5], QByteArray("1"));
        QCOMPARE(rows[0][1], QByteArray("Keep"));
        QCOMPARE(captions(*form), QStringList({"Keep", "Квейк"}));
        QCOMPARE(gameControls(), onlyAdd());
        // The list has the focus again, on the game the user was on, so that the keys go on
        // from there; nothing is selected.
        QCOMPARE(QApplication::focusWidget(), list(*form));
        QCOMPARE(list(*form)->currentIndex().row(), 1);
        QCOMPARE(refreshedMainList(*main), QStringList({"Keep", "Квейк"}));
        // Selecting row 1 in the main list shows that game's details, with CRLF read back as LF.
        list(*main)->selectionModel()->select(list(*main)->model()->index(1, 0),
                                              QItemSelectionModel::ClearAndSelect);
        QCOMPARE(text(*main, "DescMemo"), QStringLiteral("по\nсети"));
    }

    void deleteRemovesTheSelectedGameWithoutAsking() {
        server.addGame(vasya, "Keep", "1", "d", 1);
        server.addGame(vasya, "Gone", "2", "d", 1);
        auto main = mainWindow();
        QCOMPARE(refreshedMainList(*main), QStringList({"Keep", "Gone"}));
        fetch();
        clickItem(*form, 1);
        click(*form, MyGamesUi::Delete);
        // No confirmation box comes up before the delete.
        QVERIFY(boxes->boxes.isEmpty());
        QCOMPARE(games().size(), 1);
        QCOMPARE(games()[0][1], QByteArray("Keep"));
        QCOMPARE(captions(*form), QStringList({"Keep"}));
        QCOMPARE(gameControls(), onlyAdd());
        QCOMPARE(refreshedMainList(*main), QStringList({"Keep"}));
    }

    void closingEmptiesTheListAndShowingAgainStartsEmpty() {
        addSampleGames();
        auto main = mainWindow();
        fetch();
        clickItem(*form, 1);
        click(*form, MyGamesUi::Close);
        QVERIFY(!form->isVisible());
        // Closing empties the list and clears the selection, but leaves the detail fields as they
        // were.
        QCOMPARE(list(*form)->model()->rowCount(), 0);
        QCOMPARE(gameControls(), all(false));
        QVERIFY(!form->selectedGame().isValid());
        QCOMPARE(text(*form, "EdGame"), QStringLiteral("Герои III"));

        // The main window's button shows the form again, still empty and with all four controls
        // off.
        click(*main, "MyGames_BTN");
        QVERIFY(form->isVisible());
        QCOMPARE(list(*form)->model()->rowCount(), 0);
        QCOMPARE(gameControls(), all(false));
        fetch();
        clickItem(*form, 1);
        // Shown again while open, from the tray menu: it only comes forward.
        menuItem(*main, MainWindowUi::TrayMyGames)->trigger();
        QCOMPARE(gameControls(), all(true));
        QVERIFY(list(*form)->selectionModel()->isSelected(list(*form)->model()->index(1, 0)));
        QCOMPARE(captions(*form).size(), 3);
    }

    // The main window hiding into the tray leaves an open My games window alone.
    void staysOpenWhileTheMainWindowHides() {
        auto main = mainWindow();
        main->show();
        // Hiding the main window leaves the My games window open.
        main->HideItemClick();
        QVERIFY(!main->isVisible());
        QVERIFY(form->isVisible());
    }
};

QTEST_MAIN(TestMyGames)
#include "tst_mygames.moc"
