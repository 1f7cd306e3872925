// Both game lists: whole captions in one fixed cell, the selected caption whole, no item that
// looks chosen before the user chooses one.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls.h"
#include "core/codepage.h"
#include "core/settingsfile.h"
#include "fixture.h"
#include "formdriver.h"
#include "gui/Unit1.h"
#include "gui/Unit3.h"
#include "gui/gamelistview.h"
#include "gui/layoutfont.h"

#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTest>
#include <algorithm>
#include <iterator>
#include <memory>

namespace {

// A name too long for two caption lines, so the "long" row expects it elided in its cell and whole
// only when selected.
const QString LongName = QStringLiteral("Heroes of Might and Magic III: The Shadow of Death");
// One word with no space to break at: it must still be split inside the word to fit the caption's
// width, and it is elided after two lines.
const QString LongWord = QStringLiteral("Супермегаигранавсевыходные");
// Mixes LF and CR LF breaks; withoutSpaces drops both, so the whole-text check ignores where the
// lines were broken.
const QString SeveralLines = QStringLiteral("Первая строка\nвторая\r\nтретья");

// Formats a rectangle for failure messages, e.g. QRect(8, 32, 321, 273) gives "8,32 321x273".
QString toString(const QRect& rect) {
    return QStringLiteral("%1,%2 %3x%4")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height());
}

// Drops every whitespace character, so a caption split into lines still compares equal to its
// name: "Quake III" and the lines "Quake", "III" both become "QuakeIII".
QString withoutSpaces(QString text) {
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text;
}

// Stops the whole run if ListView1 is not a GameListView, since every caption check needs its
// captionLines.
GameListView* gameList(QWidget& window) {
    auto* view = qobject_cast<GameListView*>(control<QListView>(window, "ListView1"));
    if (view == nullptr)
        qFatal("ListView1 is no game list");
    return view;
}

// Every line within the caption's width, at most two unless selected; whole or ending in "…".
void checkCaption(const GameListView& view, const QModelIndex& index, const QString& name,
                  bool selected) {
    // The lines the view lays out for the item in its current selection state.
    const CaptionLines caption = view.captionLines(index);
    // Measured in the view's own font, the one its captions are laid out in.
    const QFontMetrics metrics(view.font());
    for (const QString& line : caption.lines)
        QVERIFY2(metrics.horizontalAdvance(line) <= IconCaptionDelegate::captionWidth(),
                 qPrintable(line));
    // A selected caption may take any number of lines, but none may be cut.
    if (selected) {
        QVERIFY(!caption.elided);
        QCOMPARE(withoutSpaces(caption.lines.join(QString())), withoutSpaces(name));
        return;
    }
    // Unselected, the caption stays within CaptionLineCount lines; a cut one must end in the
    // ellipsis U+2026.
    QVERIFY(caption.lines.size() <= IconCaptionDelegate::CaptionLineCount);
    if (caption.elided)
        QVERIFY(caption.lines.last().endsWith(QChar(0x2026)));
    else
        QCOMPARE(withoutSpaces(caption.lines.join(QString())), withoutSpaces(name));
}

} // namespace

// The server lives for the whole run; each test gets a new ClientFixture and the client settings
// from configure.
class TestGameList : public QObject {
    Q_OBJECT
    TestServer server;
    // Made in init and reset in cleanup, so nothing one test records reaches the next.
    std::unique_ptr<ClientFixture> fixture;
    // Read once in initTestCase; the views built on their own give it to their parent window so
    // that they measure captions as the windows' lists do.
    QFont listFont;

    // Starts from default settings and points the client at the test server as "vasya"; the tests
    // that fill windows from the server add that account themselves.
    void configure() {
        ClientSettings = TClientSettings{};
        ClientSettings.Host = server.host();
        ClientSettings.UserName = QStringLiteral("vasya");
        ClientSettings.Password = QStringLiteral("secret");
        ClientSettings.FirstRun = false;
    }

  private slots:
    // Runs once, before any window is built.
    void initTestCase() {
        // As the program does: the layouts' font, or its closest match.
        SubstituteLayoutFont();
        // The lists measured on their own draw in the font of the windows' lists.
        const TForm3 mine;
        listFont = list(mine)->font();
    }
    // Each test starts with a new fixture and the settings from configure.
    void init() {
        fixture = std::make_unique<ClientFixture>(&server);
        configure();
    }
    void cleanup() { fixture.reset(); }

    // What each caption gets in its cell, and whole while selected.
    void captionsInTheirCell_data() {
        QTest::addColumn<QString>("name");
        // Line count and elision expected while the item is not selected.
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("elided");
        QTest::newRow("short") << QStringLiteral("Go") << 1 << false;
        QTest::newRow("two words") << QStringLiteral("Quake III") << 1 << false;
        QTest::newRow("Cyrillic") << QStringLiteral("Танки") << 1 << false;
        // Fits whole, but only on two lines.
        QTest::newRow("two lines") << QStringLiteral("Counter-Strike 1.6") << 2 << false;
        QTest::newRow("long") << LongName << 2 << true;
        QTest::newRow("one long word") << LongWord << 2 << true;
        QTest::newRow("several lines") << SeveralLines << 2 << true;
        // An empty name still gives one empty line, not elided; both sides of the whole-text check
        // are then empty.
        QTest::newRow("empty") << QString() << 1 << false;
    }
    void captionsInTheirCell() {
        QFETCH(QString, name);
        QFETCH(int, lines);
        QFETCH(bool, elided);
        QWidget window;
        window.setFont(listFont);
        // Owned by the window and deleted with it at the end of the test.
        auto* view = new GameListView(&window);
        view->setObjectName(QStringLiteral("ListView1"));
        view->setIconSize(QSize(32, 32));
        view->setGeometry(8, 32, 321, 273);
        QStandardItemModel model;
        // A short last item: cells must not be measured from one item.
        for (const QString& caption : {name, QStringLiteral("Go")})
            model.appendRow(new QStandardItem(caption));
        view->setModel(&model);
        // Shown so that the view has laid out its items before visualRect and captionLines are
        // read.
        window.show();
        const QModelIndex item = model.index(0, 0);

        // Nothing is selected yet, so this is the unselected layout.
        const CaptionLines caption = view->captionLines(item);
        QCOMPARE(caption.lines.size(), lines);
        QCOMPARE(caption.elided, elided);
        checkCaption(*view, item, name, false);
        // One grid: both items get the same cell, and two lines fit under the picture.
        QCOMPARE(view->visualRect(item).size(), view->visualRect(model.index(1, 0)).size());
        QVERIFY(view->uniformItemSizes());
        // The grid must hold the 32-pixel icon plus CaptionLineCount line spacings.
        QVERIFY(view->gridSize().height() >=
                32 + IconCaptionDelegate::CaptionLineCount * view->fontMetrics().lineSpacing());

        // ClearAndSelect leaves this item as the only selected one.
        view->selectionModel()->select(item, QItemSelectionModel::ClearAndSelect);
        checkCaption(*view, item, name, true);
        // A caption cut in its cell takes more lines once selected: it is laid out whole, not cut
        // again.
        if (elided)
            QVERIFY(view->captionLines(item).lines.size() > caption.lines.size());
    }

    // The selected caption is painted whole, over the cell below its own.
    void selectedCaptionPaintedBeyondItsCell() {
        QWidget window;
        window.setFont(listFont);
        auto* view = new GameListView(&window);
        view->setIconSize(QSize(32, 32));
        view->setGeometry(8, 32, 321, 273);
        QStandardItemModel model;
        // Eight rows, so the grid has a row below the long caption's cell.
        for (int row = 0; row < 8; ++row)
            model.appendRow(new QStandardItem(row == 0 ? LongName : QStringLiteral("Go")));
        view->setModel(&model);
        window.show();
        // The grab below needs a painted window; before exposure it would count nothing.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QRect cell = view->visualRect(model.index(0, 0));
        // Same size as the cell, starting on the first pixel row under it, since QRect's bottom is
        // top + height - 1.
        const QRect below(cell.left(), cell.bottom() + 1, cell.width(), cell.height());
        // Only the inactive highlight colour is counted; the view is never given focus here.
        const QColor highlight = view->palette().color(QPalette::Inactive, QPalette::Highlight);
        // Grabs the viewport anew on each call and counts pixels exactly in the highlight colour
        // inside the area below.
        auto highlighted = [&] {
            const QImage image = view->viewport()->grab().toImage();
            int count = 0;
            for (int y = below.top(); y <= below.bottom(); ++y)
                for (int x = below.left(); x <= below.right(); ++x)
                    count += QColor(image.pixel(x, y)) == highlight ? 1 : 0;
            return count;
        };
        // Before the selection nothing there is highlighted, so any highlight found afterwards
        // comes from the selected caption.
        QCOMPARE(highlighted(), 0);
        view->selectionModel()->select(model.index(0, 0), QItemSelectionModel::ClearAndSelect);
        QVERIFY(highlighted() > 0);
    }

    // F2 opens an editor over the whole caption in the item's own cell: no line of the old
    // caption shows around it, and a long text keeps it in the cell.
    void captionEditorCoversTheCaption_data() {
        QTest::addColumn<bool>("selected");
        QTest::newRow("selected") << true;
        // The item is made current without being selected; F2 must open the editor all the same.
        QTest::newRow("current only") << false;
    }
    void captionEditorCoversTheCaption() {
        QFETCH(bool, selected);
        QWidget window;
        auto* view = new GameListView(&window);
        view->setIconSize(QSize(32, 32));
        view->setGeometry(8, 32, 321, 273);
        QStandardItemModel model;
        for (int row = 0; row < 8; ++row)
            model.appendRow(new QStandardItem(row == 0 ? LongName : QStringLiteral("Go")));
        view->setModel(&model);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QModelIndex item = model.index(0, 0);
        view->selectionModel()->setCurrentIndex(item, selected ? QItemSelectionModel::ClearAndSelect
                                                               : QItemSelectionModel::NoUpdate);
        // The F2 press goes to the focused view.
        view->setFocus();
        QTest::keyClick(view, Qt::Key_F2);
        QWidget* editor = view->indexWidget(item);
        QVERIFY(editor != nullptr);

        const QRect cell = view->visualRect(item);
        // The lowest CaptionLineCount line spacings of the cell, ending on its last pixel row,
        // where the caption's lines lie; the editor must cover them.
        const QRect lines(
            cell.left(),
            cell.bottom() + 1 -
                IconCaptionDelegate::CaptionLineCount * view->fontMetrics().lineSpacing(),
            cell.width(),
            IconCaptionDelegate::CaptionLineCount * view->fontMetrics().lineSpacing());
        // A long text typed into the editor must not grow it out of the cell.
        QTest::keyClicks(editor, QStringLiteral(" - the complete edition with all expansions"));
        // Lets the editor's resizing take effect before its geometry is read.
        QCoreApplication::processEvents();
        QVERIFY2(cell.contains(editor->geometry()),
                 qPrintable(
                     QStringLiteral("%1 in %2").arg(toString(editor->geometry()), toString(cell))));
        QVERIFY(editor->geometry().contains(lines));

        // Nothing highlighted outside the editor: neither the caption's lines nor its frame.
        const QImage image = view->viewport()->grab().toImage();
        // Both colours count, since the view has focus but its window may not be active.
        const QColor highlights[] = {
            view->palette().color(QPalette::Active, QPalette::Highlight),
            view->palette().color(QPalette::Inactive, QPalette::Highlight)};
        // The cell and the two cell heights below it, where a caption drawn whole or its frame
        // could spill.
        const QRect below(cell.left(), cell.top(), cell.width(), 3 * cell.height());
        int outside = 0;
        for (int y = below.top(); y <= below.bottom(); ++y)
            for (int x = below.left(); x <= below.right(); ++x)
                if (!editor->geometry().contains(x, y) &&
                    std::find(std::begin(highlights), std::end(highlights),
                              QColor(image.pixel(x, y))) != std::end(highlights))
                    ++outside;
        // Any highlighted pixel outside the editor is a leftover of the old caption.
        QCOMPARE(outside, 0);
    }

    // Both windows' lists, filled from the server: no caption is cut to a few letters.
    void bothWindowsShowWholeCaptions() {
        const auto vasya = server.addUser("vasya", "secret");
        // Cyrillic names and a two-letter one, each of which must show whole and unselected.
        const QStringList names = {QStringLiteral("Quake III"), QStringLiteral("Танки"),
                                   QStringLiteral("Counter-Strike 1.6"), QStringLiteral("Го")};
        for (const QString& name : names)
            server.addGame(vasya, name.toUtf8(), "1", "d", 1);
        TForm1 main(new RecordingTray);
        QVERIFY(startFinished(main));
        TForm3 mine;
        mine.show();
        // Fetch fills the My games list from the server.
        click(mine, MyGamesUi::Fetch);
        // The main window's list and the My games list are checked the same way.
        for (QWidget* window : {static_cast<QWidget*>(&main), static_cast<QWidget*>(&mine)}) {
            QCOMPARE(captions(*window), names);
            GameListView* view = gameList(*window);
            for (int row = 0; row < names.size(); ++row) {
                // Read without any selection, so each caption must fit its cell uncut.
                const CaptionLines caption = view->captionLines(view->model()->index(row, 0));
                QVERIFY2(!caption.elided, qPrintable(names[row]));
                QCOMPARE(withoutSpaces(caption.lines.join(QString())), withoutSpaces(names[row]));
            }
        }
        // No message box was shown while the windows were filled.
        QVERIFY(fixture->boxes.boxes.isEmpty());
    }

    // At start the list has the focus but no item looks half chosen; the keys still choose one.
    void noItemLooksChosenAtStart() {
        const auto vasya = server.addUser("vasya", "secret");
        server.addGame(vasya, "Quake III", "1", "d", 1);
        server.addGame(vasya, "Go", "2", "d", 1);
        TForm1 main(new RecordingTray);
        QVERIFY(startFinished(main));
        main.show();
        main.activateWindow();
        // Only in an active window does setFocus give the list real focus.
        QVERIFY(QTest::qWaitForWindowActive(&main));
        GameListView* view = gameList(main);
        // A tab reason, under which the stock item view can make the first item current on
        // focus-in; here nothing may become current.
        view->setFocus(Qt::TabFocusReason);
        QVERIFY(view->hasFocus());
        QVERIFY(!view->currentIndex().isValid());
        QVERIFY(!view->selectionModel()->hasSelection());
        // With nothing current, Right selects the first item.
        QTest::keyClick(view, Qt::Key_Right);
        // value(0) gives an invalid index with row -1 when nothing is selected, so the comparison
        // fails instead of reading past the list.
        QCOMPARE(view->selectionModel()->selectedIndexes().value(0).row(), 0);
        // Choosing the item fills EdGame with its game's name.
        QCOMPARE(text(main, "EdGame"), QStringLiteral("Quake III"));
    }
};

// Creates the application and runs each private slot, with init and cleanup around every test.
QTEST_MAIN(TestGameList)
#include "tst_gamelist.moc"
