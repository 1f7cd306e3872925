// The four windows as laid out: captions, frames, every control's place and text.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls.h"
#include "core/settingsfile.h"
#include "fixture.h"
#include "formdriver.h"
#include "gui/Unit1.h"
#include "gui/Unit2.h"
#include "gui/Unit3.h"
#include "gui/Unit4.h"
#include "gui/accessibility.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTest>
#include <functional>
#include <memory>

namespace {

// Each window made as the program makes it, not configured (no settings file).
std::unique_ptr<QWidget> makeWindow(const QString& name) {
    if (name == QLatin1String("TForm1"))
        return std::make_unique<TForm1>(new RecordingTray);
    if (name == QLatin1String("TConnect_Options"))
        return std::make_unique<TConnect_Options>();
    if (name == QLatin1String("TForm3"))
        return std::make_unique<TForm3>();
    // Any name not matched above lands here, not just "TProfile", so a row whose window name
    // matches none of the three checks still builds and tests the profile dialog.
    return std::make_unique<TProfile>();
}

// What a control shows as its caption or text.
QString shownText(const QWidget* widget) {
    // Group boxes give their title, and labels, line edits and buttons give their text. Anything
    // else, such as list views, the memo or the spin box, falls through to an empty string, which
    // is why those rows expect "".
    if (auto* box = qobject_cast<const QGroupBox*>(widget))
        return box->title();
    if (auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    if (auto* line = qobject_cast<const QLineEdit*>(widget))
        return line->text();
    if (auto* pressable = qobject_cast<const QAbstractButton*>(widget))
        return pressable->text();
    return {};
}

} // namespace

// Tests that come in pairs, windows and controls, are data-driven: the matching _data slot fills a
// table and QFETCH or QTEST reads one row at a time.
class TestLayout : public QObject {
    Q_OBJECT
    std::unique_ptr<ClientFixture> fixture;

  private slots:
    // A fresh ClientFixture is made before each test runs, so no state set by one test reaches the
    // next.
    void init() { fixture = std::make_unique<ClientFixture>(); }
    // The fixture is destroyed before the next init() builds a new one.
    void cleanup() { fixture.reset(); }

    // One row per window. For example, the main row expects a 543×340 window that is not a tool
    // window, while the other three rows are tool windows.
    void windows_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QSize>("clientArea");
        QTest::addColumn<bool>("toolWindow");
        QTest::newRow("main") << "TForm1"
                              << "Игры пользователей KALVIRA." << QSize(543, 340) << false;
        QTest::newRow("settings") << "TConnect_Options"
                                  << "Настройки соединения" << QSize(362, 283) << true;
        QTest::newRow("my games") << "TForm3"
                                  << "Мои игры" << QSize(554, 339) << true;
        QTest::newRow("profile") << "TProfile"
                                 << "Профиль" << QSize(187, 169) << true;
    }
    void windows() {
        QFETCH(QString, window);
        const auto w = makeWindow(window);
        QTEST(w->windowTitle(), "caption");
        // QWidget::size() excludes the window frame, so this is the client area.
        QTEST(w->size(), "clientArea");
        // Equal minimum and maximum sizes leave the user nothing to resize.
        QCOMPARE(w->minimumSize(), w->maximumSize()); // a fixed-size frame
        // The bool is compared with the toolWindow column, so a wrong window type fails in both
        // directions.
        QTEST(w->windowType() == Qt::Tool, "toolWindow");
        // Every window stands on its own: none is another's child.
        QCOMPARE(w->parentWidget(), nullptr);
        // No default button anywhere: Enter presses only the focused button.
        for (const QPushButton* push : w->findChildren<QPushButton*>())
            QVERIFY2(!push->autoDefault() && !push->isDefault(), qPrintable(push->objectName()));
    }

    // Places are relative to the parent widget. For example, TConnect_Options' Label1 at (16,16)
    // sits inside GroupBox1 at (8,8), so it is at (24,24) on the dialog.
    void controls_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QRect>("place"); // within its parent
        QTest::addColumn<QString>("text");
        // Row names take the form "window.control", because names like Label1 repeat in all four
        // windows. Window and control names are Latin-1, while the texts are Cyrillic and so are
        // decoded as UTF-8.
        const auto row = [](const char* window, const char* name, QRect place, const char* text) {
            QTest::addRow("%s.%s", window, name)
                << QString::fromLatin1(window) << QString::fromLatin1(name) << place
                << QString::fromUtf8(text);
        };
        row("TForm1", "Label1", {8, 8, 120, 13}, "Активные игры:");
        row("TForm1", "ListView1", {8, 32, 321, 273}, "");
        row("TForm1", "Buhf", {336, 32, 120, 13}, "Игра:");
        row("TForm1", "EdGame", {336, 48, 121, 21}, "");
        row("TForm1", "Label2", {336, 72, 120, 13}, "Владелец:");
        row("TForm1", "EdName", {336, 88, 121, 21}, "");
        row("TForm1", "Label6", {336, 112, 120, 13}, "IP:");
        row("TForm1", "EdIP", {336, 128, 121, 21}, "");
        row("TForm1", "Label4", {336, 152, 120, 13}, "Порты:");
        row("TForm1", "EdPorts", {336, 168, 121, 21}, "");
        row("TForm1", "Label5", {336, 192, 120, 13}, "Описание:");
        row("TForm1", "DescMemo", {336, 208, 201, 113}, "");
        row("TForm1", "MyGames_BTN", {8, 312, 73, 22}, "Мои игры");
        row("TForm1", "Profile", {88, 312, 73, 22}, "Профиль");
        row("TForm1", "SpeedButton1", {176, 312, 73, 22}, "Обновить");
        row("TForm1", "Settings", {256, 312, 73, 22}, "Настройки");

        row("TConnect_Options", "GroupBox1", {8, 8, 201, 65}, "Server");
        row("TConnect_Options", "Label1", {16, 16, 27, 13}, "Хост:");
        row("TConnect_Options", "EdHost", {8, 32, 185, 21}, "");
        row("TConnect_Options", "GroupBox2", {8, 80, 201, 129}, "Логин/Пароль");
        row("TConnect_Options", "Label2", {16, 16, 113, 13}, "Имя пользователя");
        row("TConnect_Options", "EdLogin", {8, 32, 185, 21}, "");
        row("TConnect_Options", "Label3", {16, 56, 113, 13}, "Пароль");
        row("TConnect_Options", "EdPasswd", {8, 72, 185, 21}, "");
        row("TConnect_Options", "Prov_btn", {8, 96, 187, 25}, "Проверить");
        row("TConnect_Options", "GroupBox3", {8, 208, 201, 49}, "Обновлять каждые");
        // The edit starts at "1", the same value as the spin box minimum checked in
        // settingsDialogControls.
        row("TConnect_Options", "Edit1", {8, 16, 49, 21}, "1");
        // x = 57 is Edit1's 8 plus its width of 49, so the up-down button sits flush against the
        // edit.
        row("TConnect_Options", "UpDown1", {57, 16, 16, 21}, "");
        row("TConnect_Options", "Label4", {80, 20, 36, 13}, "Минут");
        row("TConnect_Options", "CheckBox1", {118, 18, 80, 17}, "Оповещать");
        row("TConnect_Options", "GroupBox4", {216, 72, 137, 185}, "Регистрация");
        row("TConnect_Options", "Label5", {8, 16, 113, 13}, "Имя пользователя");
        row("TConnect_Options", "Edit2", {8, 32, 121, 21}, "");
        row("TConnect_Options", "Label6", {8, 56, 113, 13}, "Пароль");
        row("TConnect_Options", "Edit3", {8, 72, 121, 21}, "");
        row("TConnect_Options", "Label7", {8, 96, 113, 13}, "IP");
        row("TConnect_Options", "Edit4", {8, 112, 121, 21}, "");
        row("TConnect_Options", "Reg_btn", {8, 144, 121, 25}, "Зарегистрироваться");
        // The 52-pixel height leaves room for the long warning to wrap over several lines, and
        // settingsDialogControls checks that word wrap is on.
        row("TConnect_Options", "Label8", {222, 6, 130, 52},
            "Внимание, логин и пароль должны быть введены буквами латинского алфавита");
        row("TConnect_Options", "Cancel_BTN", {8, 256, 97, 22}, "Отмена");
        row("TConnect_Options", "ok_btn", {112, 256, 97, 22}, "Ok");

        row("TForm3", "Label1", {8, 8, 120, 13}, "Мои игры:");
        row("TForm3", "ListView1", {8, 24, 297, 273}, "");
        row("TForm3", "Buhf", {320, 24, 120, 13}, "Игра:");
        row("TForm3", "EdGame", {320, 40, 121, 21}, "");
        row("TForm3", "Label4", {320, 64, 120, 13}, "Порты:");
        row("TForm3", "EdPorts", {320, 80, 121, 21}, "");
        row("TForm3", "Label5", {320, 104, 120, 13}, "Описание:");
        row("TForm3", "DescMemo", {320, 120, 201, 113}, "");
        row("TForm3", "Button2", {312, 248, 75, 25}, "Добавить");
        row("TForm3", "Button3", {392, 248, 75, 25}, "Удалить");
        row("TForm3", "Button4", {472, 248, 75, 25}, "Изменить");
        row("TForm3", "CheckBox1", {8, 304, 97, 17}, "Активна");
        row("TForm3", "Button1", {200, 304, 105, 25}, "Получить список");
        row("TForm3", "SpeedButton1", {440, 288, 105, 41}, "Закрыть");

        row("TProfile", "Label1", {8, 8, 169, 13}, "Имя пользователя");
        row("TProfile", "Edit1", {8, 24, 169, 21}, "");
        row("TProfile", "Label2", {8, 48, 169, 13}, "Пароль");
        row("TProfile", "Edit2", {8, 64, 169, 21}, "");
        row("TProfile", "Label3", {8, 88, 169, 13}, "IP");
        row("TProfile", "Edit3", {8, 104, 169, 21}, "");
        row("TProfile", "Button1", {8, 136, 75, 25}, "Обновить");
        row("TProfile", "Button2", {104, 136, 73, 25}, "Закрыть");
    }
    void controls() {
        QFETCH(QString, window);
        QFETCH(QString, control);
        const auto w = makeWindow(window);
        // findChild searches recursively, so controls inside group boxes are found by name alone.
        const auto* widget = w->findChild<QWidget*>(control);
        // A missing control ends the row here, before the pointer is used.
        QVERIFY(widget);
        QTEST(widget->geometry(), "place");
        QTEST(shownText(widget), "text");
    }

    // What each kind of control does by its nature, window by window.
    void mainWindowControls() {
        TForm1 w(new RecordingTray);
        // The checks below run only once startFinished(w) reports true; otherwise the test stops
        // here.
        QVERIFY(startFinished(w));
        // Speed buttons are reached by Tab, and a click leaves the focus where it was.
        for (const char* name : {"MyGames_BTN", "Profile", "SpeedButton1", "Settings"})
            QCOMPARE(control<QWidget>(w, name)->focusPolicy(), Qt::TabFocus);
        for (const char* name : {"EdGame", "EdName", "EdIP", "EdPorts"})
            QVERIFY(edit(w, name)->isReadOnly());
        QVERIFY(control<QPlainTextEdit>(w, "DescMemo")->isReadOnly());
        QCOMPARE(list(w)->iconSize(), QSize(32, 32));
        // Item texts are collected in menu order, and the comparison is order-sensitive. A
        // separator action has empty text and would add "" to the list, so the expected list also
        // rules out separators.
        QStringList menu;
        for (QAction* item : popupMenu(w)->actions())
            menu << item->text();
        QCOMPARE(menu, QStringList({"Мои игры", "Профиль", "Настройки", "Обновить", "Оповещение",
                                    "Показать", "Скрыть", "Закрыть"}));
    }

    // What a screen reader is told beyond the controls' names: the plain windows are frames,
    // and the tray menu's "Оповещение" is a check box, off as well as on.
    void accessibleRoles() {
        // Roles are installed before any window is built or queried, so the queries below see
        // them.
        InstallAccessibleRoles();
        TForm1 main(new RecordingTray);
        TForm3 myGames;
        // The list is typed as QWidget* because &main and &myGames point to different window
        // classes.
        for (QWidget* window : std::initializer_list<QWidget*>{&main, &myGames})
            QCOMPARE(QAccessible::queryAccessibleInterface(window)->role(), QAccessible::Window);
        QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(popupMenu(main));
        QVERIFY(menu);
        QAccessibleInterface* notify = nullptr;
        // The item is matched by its accessible name. If several children match, the last one
        // found is kept.
        for (int i = 0; i < menu->childCount(); ++i)
            if (menu->child(i)->text(QAccessible::Name) == QStringLiteral("Оповещение"))
                notify = menu->child(i);
        QVERIFY2(notify, "no \"Оповещение\" in the tray menu");
        QCOMPARE(notify->role(), QAccessible::CheckBox);
        // The action is found by its object name N5, and the interface found above is expected to
        // report its state.
        QAction* item = control<QAction>(main, "N5");
        // Both states are checked, because the item must stay checkable even while it is off.
        for (const bool on : {false, true}) {
            item->setChecked(on);
            QVERIFY(notify->state().checkable);
            QCOMPARE(bool(notify->state().checked), on);
        }
    }

    void myGamesControls() {
        TForm3 w;
        QCOMPARE(control<QWidget>(w, MyGamesUi::Close)->focusPolicy(), Qt::TabFocus);
        // The name passed as the failure message shows which control was enabled.
        for (const char* name : {"Button2", "Button3", "Button4", "CheckBox1"})
            QVERIFY2(!isEnabled(w, name), name);
        QCOMPARE(list(w)->viewMode(), QListView::IconMode);
        QCOMPARE(list(w)->resizeMode(), QListView::Adjust);
        QCOMPARE(list(w)->iconSize(), QSize(32, 32));
        // The list is in the Tab chain: the keyboard selects a game there.
        QCOMPARE(list(w)->focusPolicy(), Qt::StrongFocus);
        for (const char* name : {"EdGame", "EdPorts"})
            QVERIFY(!edit(w, name)->isReadOnly());
        auto* memo = control<QPlainTextEdit>(w, "DescMemo");
        QVERIFY(!memo->isReadOnly());
        // The memo shows both scroll bars even when the text fits.
        QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    }

    void settingsDialogControls() {
        TConnect_Options d;
        auto* warning = control<QLabel>(d, "Label8");
        QVERIFY(warning->font().bold());
        QVERIFY(warning->wordWrap());
        QVERIFY(warning->alignment() & Qt::AlignHCenter);
        // The minutes edit is read-only, so the value changes only through the spin box.
        QVERIFY(edit(d, SettingsUi::Minutes)->isReadOnly());
        auto* updown = control<QSpinBox>(d, SettingsUi::MinutesSpin);
        QCOMPARE(updown->minimum(), 1);
        QCOMPARE(updown->maximum(), 600);
        QCOMPARE(updown->singleStep(), 1);
        // With wrapping off, stepping up at 600 stays at 600 instead of jumping to 1.
        QVERIFY(!updown->wrapping());
        QCOMPARE(edit(d, SettingsUi::NewLogin)->maxLength(), 45);
        QCOMPARE(edit(d, SettingsUi::NewPassword)->maxLength(), 45);
        QCOMPARE(edit(d, SettingsUi::NewIp)->maxLength(), 15);
        // The expected limit comes from a freshly built QLineEdit, so EdHost must keep Qt's
        // default maximum length.
        QCOMPARE(edit(d, "EdHost")->maxLength(), QLineEdit().maxLength());
        // The new password is typed in plain view, unlike the profile password.
        QCOMPARE(edit(d, SettingsUi::NewPassword)->echoMode(), QLineEdit::Normal);
    }

    void profileControls() {
        const QList<std::pair<const char*, int>> limits = {
            {"Edit1", 45}, {"Edit2", 45}, {"Edit3", 15}};
        TProfile d;
        for (const auto& [name, limit] : limits)
            QCOMPARE(edit(d, name)->maxLength(), limit);
        // Shown with a server that cannot be reached: the load fails and the dialog stays.
        ClientSettings.Host = TestServer::deadHost();
        ClientSettings.Password = QStringLiteral("secret");
        // This lets show() go through the show event without the dialog appearing on screen.
        d.setAttribute(Qt::WA_DontShowOnScreen);
        d.show();
        // Work queued by showing runs here, before the checks.
        QCoreApplication::processEvents();
        // The password shows as one '#' per character.
        QCOMPARE(edit(d, ProfileUi::Password)->displayText(), QStringLiteral("######"));
        const QPoint centre = QGuiApplication::primaryScreen()->geometry().center();
        // Two pixels of Manhattan slack allow for rounding when an odd size is halved.
        QVERIFY2((d.frameGeometry().center() - centre).manhattanLength() <= 2,
                 "centred on the primary screen");
    }
};

// QTEST_MAIN creates the application object and runs every private slot. The moc include that
// follows is needed because this Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestLayout)
#include "tst_layout.moc"
