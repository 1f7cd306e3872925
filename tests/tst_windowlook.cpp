// What the windows look like around their contents: message boxes wide enough for their
// caption, frames centred the same at every showing, Enter on a focused push button, dialogs
// that take the keyboard when they open.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls.h"
#include "core/settingsfile.h"
#include "fixture.h"
#include "formdriver.h"
#include "gui/Unit1.h"
#include "gui/Unit2.h"
#include "gui/Unit3.h"
#include "gui/Unit4.h"
#include "gui/layoutfont.h"
#include "gui/messages.h"
#include "gui/windowframe.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

namespace {

// A window manager's frame: a title bar above, thin borders elsewhere.
const QMargins TitledFrame(3, 22, 3, 4);

// The window manager frames a window only once it is on screen.
QMargins framedWhenExposed(const QWidget* window) {
    const QWindow* handle = window->windowHandle();
    return handle != nullptr && handle->isExposed() ? TitledFrame : QMargins();
}

// A window manager that puts a window a title bar higher each time it maps it, as GNOME's does
// with a window hidden and shown again.
class RisingWindowManager : public QObject {
  public:
    static constexpr int TitleBar = 37;
    explicit RisingWindowManager(QWidget* window)
        : window_(window), mapped_(window->windowHandle()->isExposed()) {
        window->windowHandle()->installEventFilter(this);
    }
    int mappings = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Expose && window_->windowHandle()->isExposed() && !mapped_) {
            ++mappings;
            window_->move(window_->frameGeometry().topLeft() - QPoint(0, TitleBar));
        }
        if (event->type() == QEvent::Expose)
            mapped_ = window_->windowHandle()->isExposed();
        return false;
    }

  private:
    QWidget* window_;
    bool mapped_;
};

// Waits until `ms` have passed since `clock` started, events running meanwhile.
void waitUntil(const QElapsedTimer& clock, int ms) {
    const qint64 left = ms - clock.elapsed();
    if (left > 0)
        QTest::qWait(static_cast<int>(left));
}

// Where the frame of a window centred on the desktop goes.
QPoint centredFrame(const QWidget& window) {
    QRect frame(QPoint(), window.size().grownBy(TitledFrame));
    frame.moveCenter(QGuiApplication::primaryScreen()->virtualGeometry().center());
    return frame.topLeft();
}

// Past the last of the place's checks after a showing.
constexpr int ChecksOverMs = 2700;

} // namespace

class TestWindowLook : public QObject {
    Q_OBJECT
    TestServer server;
    std::unique_ptr<ClientFixture> fixture;

    void configure() {
        ClientSettings = TClientSettings{};
        ClientSettings.Host = server.host();
        ClientSettings.UserName = QStringLiteral("vasya");
        ClientSettings.Password = QStringLiteral("secret");
        ClientSettings.FirstRun = false;
    }

  private slots:
    // As the program does: the layouts' font, or its closest match.
    void initTestCase() { SubstituteLayoutFont(); }
    void init() {
        fixture = std::make_unique<ClientFixture>(&server);
        server.addUser("vasya", "secret");
        configure();
    }
    void cleanup() {
        SetFrameMarginsSource({});
        fixture.reset();
    }

    // Real boxes: a short text must not make the box too narrow for "KV Games".
    void messageBoxesShowTheirCaption_data() {
        QTest::addColumn<bool>("errorReport");
        QTest::addColumn<QString>("text");
        QTest::newRow("OK") << false << QStringLiteral("OK");
        QTest::newRow("setversion fail") << false << QStringLiteral("setversion fail");
        QTest::newRow("short error") << true << QStringLiteral("x");
        QTest::newRow("long message")
            << false << QStringLiteral("Не достаточно информации для выполнения операции.");
    }
    void messageBoxesShowTheirCaption() {
        QFETCH(bool, errorReport);
        QFETCH(QString, text);
        SetMessageBoxes(nullptr); // the real boxes
        const auto recordAgain = qScopeGuard([this] { SetMessageBoxes(&fixture->boxes); });
        QString title;
        int width = 0;
        int textWidth = 0;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box != nullptr);
            title = box->windowTitle();
            width = box->width();
            textWidth = box->fontMetrics().horizontalAdvance(box->text());
            box->accept();
        });
        if (errorReport)
            ShowErrorReport(text);
        else
            ShowMessage(text);
        QCOMPARE(title, QStringLiteral("KV Games"));
        QVERIFY2(width >= CaptionFrameWidth(title), qPrintable(QString::number(width)));
        QVERIFY(width > textWidth);
        // Room for the caption in bold beside the buttons of a title bar.
        QFont bold = QApplication::font();
        bold.setBold(true);
        QVERIFY(CaptionFrameWidth(title) > QFontMetrics(bold).horizontalAdvance(title) + 40);
    }

    // The middle of the frame is the middle of the area, at the first and every later showing,
    // though the frame is known only after the window is on screen.
    void framesCentredAtEveryShowing_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("desktop");
        QTest::newRow("main window") << "TForm1" << true;
        QTest::newRow("settings dialog") << "TConnect_Options" << true;
        QTest::newRow("my games") << "TForm3" << true;
        QTest::newRow("profile") << "TProfile" << false;
    }
    void framesCentredAtEveryShowing() {
        QFETCH(QString, window);
        QFETCH(bool, desktop);
        SetFrameMarginsSource(framedWhenExposed);
        std::unique_ptr<QWidget> shown;
        if (window == "TForm1")
            shown = std::make_unique<TForm1>(new RecordingTray);
        else if (window == "TConnect_Options")
            shown = std::make_unique<TConnect_Options>();
        else if (window == "TForm3")
            shown = std::make_unique<TForm3>();
        else
            shown = std::make_unique<TProfile>();
        const QScreen* screen = QGuiApplication::primaryScreen();
        const QRect area = desktop ? screen->virtualGeometry() : screen->geometry();
        QRect frame(QPoint(), shown->size().grownBy(TitledFrame));
        frame.moveCenter(area.center());
        for (int showing = 1; showing <= 3; ++showing) {
            shown->show();
            QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
            QTRY_COMPARE(shown->pos(), frame.topLeft());
            shown->hide();
            QCoreApplication::processEvents();
        }
        QVERIFY(fixture->boxes.errors().isEmpty());
    }

    // Restored from the tray, the main window comes back where the user put it.
    void mainWindowStaysWhereTheUserMovedIt() {
        TForm1 main(new RecordingTray);
        QVERIFY(startFinished(main));
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        main.move(10, 20);
        main.hide();
        main.show();
        QCoreApplication::processEvents();
        QCOMPARE(main.pos(), QPoint(10, 20));
    }

    // Hidden and shown again, however often, the main window's frame comes back where it was,
    // also where the window manager would put it elsewhere.
    void mainWindowKeepsItsPlaceThroughHidings() {
        SetFrameMarginsSource(framedWhenExposed);
        TForm1 main(new RecordingTray);
        QVERIFY(startFinished(main));
        QElapsedTimer sinceShown;
        sinceShown.start();
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        RisingWindowManager windowManager(&main);
        waitUntil(sinceShown, ChecksOverMs);
        const QPoint place(200, 400);
        main.move(place);
        for (int cycle = 1; cycle <= 5; ++cycle) {
            menuItem(main, "HideItem")->trigger();
            QVERIFY(!main.isVisible());
            menuItem(main, "RestoreItem")->trigger();
            QVERIFY(main.isVisible());
            QTRY_COMPARE(windowManager.mappings, cycle);
            QTRY_COMPARE(main.frameGeometry().topLeft(), place);
        }
        QVERIFY(fixture->boxes.errors().isEmpty());
    }

    // A window the user moves while its place is still being checked stays where it was moved,
    // at a centred showing as at one that gives back a kept place.
    void movedWindowIsNotMovedBack_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("shownBefore");
        QTest::newRow("main window, first showing") << "TForm1" << false;
        QTest::newRow("main window, shown again") << "TForm1" << true;
        QTest::newRow("my games") << "TForm3" << false;
    }
    void movedWindowIsNotMovedBack() {
        QFETCH(QString, window);
        QFETCH(bool, shownBefore);
        SetFrameMarginsSource(framedWhenExposed);
        std::unique_ptr<QWidget> shown;
        if (window == "TForm1")
            shown = std::make_unique<TForm1>(new RecordingTray);
        else
            shown = std::make_unique<TForm3>();
        if (shownBefore) {
            shown->show();
            QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
            QTest::qWait(ChecksOverMs);
            shown->move(30, 40);
            shown->hide();
        }
        QElapsedTimer sinceShown;
        sinceShown.start();
        shown->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
        const QPoint placed = shownBefore ? QPoint(30, 40) : centredFrame(*shown);
        QTRY_COMPARE(shown->frameGeometry().topLeft(), placed);
        // The user's drag, between the checks.
        waitUntil(sinceShown, 400);
        const QPoint dragged = placed + QPoint(55, 66);
        shown->move(dragged);
        waitUntil(sinceShown, ChecksOverMs);
        QCOMPARE(shown->frameGeometry().topLeft(), dragged);
    }

    // Enter and the keypad's Enter press a focused push button, as Space does; no button is a
    // default button.
    void enterPressesTheFocusedButton_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("button");
        QTest::newRow("check") << "TConnect_Options"
                               << "Prov_btn";
        QTest::newRow("register") << "TConnect_Options"
                                  << "Reg_btn";
        QTest::newRow("fetch") << "TForm3"
                               << "Button1";
        QTest::newRow("profile save") << "TProfile"
                                      << "Button1";
        // The main window's speed buttons, reached by Tab.
        for (const char* name : {"MyGames_BTN", "Profile", "Settings"})
            QTest::newRow(name) << "TForm1" << name;
    }
    void enterPressesTheFocusedButton() {
        QFETCH(QString, window);
        QFETCH(QString, button);
        std::unique_ptr<QWidget> shown;
        if (window == "TConnect_Options")
            shown = std::make_unique<TConnect_Options>();
        else if (window == "TForm3")
            shown = std::make_unique<TForm3>();
        else if (window == "TForm1")
            shown = std::make_unique<TForm1>(new RecordingTray);
        else
            shown = std::make_unique<TProfile>();
        shown->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
        settled(); // the profile's load
        // Saving a profile without an IP address keeps the dialog open.
        if (window == "TProfile")
            type(*shown, ProfileUi::Ip, QString());
        auto* pressed = control<QPushButton>(*shown, qPrintable(button));
        QVERIFY(!pressed->isDefault() && !pressed->autoDefault());
        pressed->setEnabled(true);
        QSignalSpy clicks(pressed, &QPushButton::clicked);
        pressed->setFocus();
        // Each press waits for what the one before started: meanwhile the button does nothing.
        QTest::keyClick(pressed, Qt::Key_Return);
        settled();
        QTest::keyClick(pressed, Qt::Key_Enter, Qt::KeypadModifier);
        settled();
        QTest::keyClick(pressed, Qt::Key_Space);
        settled();
        QCOMPARE(clicks.count(), 3);
        QVERIFY(shown->isVisible());
    }

    // Tab goes round every enabled control of a window, its buttons and lists included, in
    // the order the user reads them, and back to the first.
    void tabReachesEveryControl_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QStringList>("chain");
        QTest::newRow("main window")
            << "TForm1"
            << QStringList{"ListView1", "EdGame",      "EdName",  "EdIP",         "EdPorts",
                           "DescMemo",  "MyGames_BTN", "Profile", "SpeedButton1", "Settings"};
        QTest::newRow("settings") << "TConnect_Options"
                                  << QStringList{"EdHost", "EdLogin",   "EdPasswd",   "Prov_btn",
                                                 "Edit1",  "CheckBox1", "Edit2",      "Edit3",
                                                 "Edit4",  "Reg_btn",   "Cancel_BTN", "ok_btn"};
        // The game's buttons wait for a selected game.
        QTest::newRow("my games") << "TForm3"
                                  << QStringList{"EdGame",    "EdPorts", "DescMemo",
                                                 "ListView1", "Button1", "SpeedButton1"};
    }
    void tabReachesEveryControl() {
        QFETCH(QString, window);
        QFETCH(QStringList, chain);
        std::unique_ptr<QWidget> shown;
        if (window == "TForm1")
            shown = std::make_unique<TForm1>(new RecordingTray);
        else if (window == "TConnect_Options")
            shown = std::make_unique<TConnect_Options>();
        else
            shown = std::make_unique<TForm3>();
        shown->show();
        QVERIFY(QTest::qWaitForWindowActive(shown.get()));
        control<QWidget>(*shown, qPrintable(chain.first()))->setFocus(Qt::TabFocusReason);
        QStringList reached;
        for (qsizetype i = 0; i <= chain.size(); ++i) {
            QWidget* focused = QApplication::focusWidget();
            QVERIFY2(focused != nullptr, "no control has the focus");
            reached << focused->objectName();
            QTest::keyClick(focused, Qt::Key_Tab);
        }
        QCOMPARE(reached, chain + QStringList{chain.first()});
    }

    // The dialogs open active with the focus in their first field at every showing, wherever
    // the focus was when they were last closed: what the user types goes there without a click.
    void dialogsTakeTheKeyboardWhenOpened_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("firstRun");
        QTest::addColumn<QString>("firstField");
        QTest::addColumn<QString>("laterField");
        QTest::newRow("settings, first run") << "TConnect_Options" << true << "EdHost"
                                             << "Edit3";
        QTest::newRow("settings") << "TConnect_Options" << false << "EdHost"
                                  << "EdPasswd";
        QTest::newRow("profile") << "TProfile" << false << "Edit1"
                                 << "Edit3";
    }
    void dialogsTakeTheKeyboardWhenOpened() {
        QFETCH(QString, window);
        QFETCH(bool, firstRun);
        QFETCH(QString, firstField);
        QFETCH(QString, laterField);
        ClientSettings.FirstRun = firstRun;
        std::unique_ptr<QDialog> dialog;
        if (window == "TConnect_Options")
            dialog = std::make_unique<TConnect_Options>();
        else
            dialog = std::make_unique<TProfile>();
        const QString typed = QStringLiteral("typed");
        for (int showing = 1; showing <= 2; ++showing) {
            QString focused;
            QString received;
            // Once the modal run is under way, the user types and then moves on to another field.
            QTimer user;
            connect(&user, &QTimer::timeout, dialog.get(), [&] {
                if (QApplication::activeModalWidget() != dialog.get() ||
                    QApplication::activeWindow() != dialog.get())
                    return;
                user.stop();
                QWidget* target = QApplication::focusWidget();
                if (target == nullptr)
                    return dialog->reject();
                focused = target->objectName();
                QTest::keyClicks(target, typed);
                received = edit(*dialog, qPrintable(firstField))->text();
                edit(*dialog, qPrintable(laterField))->setFocus();
                dialog->reject();
            });
            user.start(10);
            QTimer deadline;
            deadline.setSingleShot(true);
            connect(&deadline, &QTimer::timeout, dialog.get(), &QDialog::reject);
            deadline.start(10000);
            dialog->exec();
            QCOMPARE(focused, firstField);
            QVERIFY2(received.endsWith(typed), qPrintable(received));
        }
        QVERIFY(fixture->boxes.boxes.isEmpty());
    }
};

QTEST_MAIN(TestWindowLook)
#include "tst_windowlook.moc"
