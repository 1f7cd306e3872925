// The main window: the active games list, its details, the tray icon and the periodic refresh.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/Unit1.h"

#include "ui_Unit1.h"

#include "core/codepage.h"
#include "core/periodictimer.h"
#include "core/settingsfile.h"
#include "gui/artwork.h"
#include "gui/busy.h"
#include "gui/enterkey.h"
#include "gui/guard.h"
#include "gui/messages.h"
#include "gui/trayicon.h"
#include "gui/windowframe.h"
#include "gui/windowsystem.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QMenu>
#include <QTimer>

TForm1::TForm1(TrayArea* tray, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TForm1>()), tray_(tray),
      games_(new RecordListModel<cls>([](const cls&) { return ActiveGamePicture(); }, this)) {
    tray_->setParent(this);
    ui->setupUi(this);
    // Enter presses the button the user reached with Tab, as in the other windows.
    PressFocusedButtonsOnEnter(this);
    SetDialogBorder(this);
    setWindowIcon(ApplicationIcon());
    ui->ListView1->setModel(games_);
    Timer1 = new PeriodicTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    buildPopupMenu();
    tray_->setMenu(PopupMenu1);
    connectControls();
    // While a refresh waits, "Обновить" would only repeat it; the list stays in use.
    busy_ = new BusyCommands(this, {ui->SpeedButton1});
    // Restored from the tray, the window comes back where the user left it.
    KeepCentred(this, CentreArea::Desktop, CentreWhen::FirstShowing);
    Guarded([this] { FormCreate(); });
}

TForm1::~TForm1() {
    RemoveTrayIcon();
}

void TForm1::buildPopupMenu() {
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->setFont(font());
    auto add = [this](QAction*& action, const char* name, const QString& caption, bool enabled,
                      void (TForm1::*handler)()) {
        action = PopupMenu1->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, handler);
    };
    add(N1, "N1", QStringLiteral("Мои игры"), false, &TForm1::N1Click);
    add(N2, "N2", QStringLiteral("Профиль"), false, &TForm1::N2Click);
    add(N3, "N3", QStringLiteral("Настройки"), false, &TForm1::N3Click);
    add(N4, "N4", QStringLiteral("Обновить"), false, &TForm1::N4Click);
    add(N5, "N5", QStringLiteral("Оповещение"), false, &TForm1::N5Click);
    N5->setCheckable(true);
    // Also where the desktop draws the menu itself: it asks for its contents as it opens.
    connect(PopupMenu1, &QMenu::aboutToShow, this,
            [this] { N5->setChecked(ClientSettings.Notify); });
    add(RestoreItem, "RestoreItem", QStringLiteral("Показать"), true, &TForm1::RestoreItemClick);
    add(HideItem, "HideItem", QStringLiteral("Скрыть"), true, &TForm1::HideItemClick);
    add(FileExitItem1, "FileExitItem1", QStringLiteral("Закрыть"), true,
        &TForm1::FileExitItem1Click);
}

void TForm1::connectControls() {
    connect(ui->SpeedButton1, &QPushButton::clicked, this, &TForm1::SpeedButton1Click);
    connect(ui->MyGames_BTN, &QPushButton::clicked, this, &TForm1::MyGames_BTNClick);
    connect(ui->Profile, &QPushButton::clicked, this, &TForm1::ProfileClick);
    connect(ui->Settings, &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(ui->ListView1, &QListView::clicked, this, &TForm1::ListView1DblClick);
    connect(ui->ListView1, &QListView::doubleClicked, this, &TForm1::ListView1DblClick);
    connect(ui->ListView1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TForm1::ListView1SelectItem);
    connect(Timer1, &PeriodicTimer::timeout, this, &TForm1::Timer1Timer);
    connect(tray_, &TrayArea::activated, this, [this](int id, int mouseMessage) {
        Guarded([this, id, mouseMessage] {
            if (id == TrayIconId)
                TrayMessage(mouseMessage);
        });
    });
}

void TForm1::setConfiguredItemsEnabled(bool enabled) {
    for (QAction* item : {N1, N2, N3, N4, N5})
        item->setEnabled(enabled);
}

// --- Lifecycle ---------------------------------------------------------------------------

void TForm1::FormCreate() {
    // A damaged settings file is reported, and the window is still made whole: icon, minimise
    // box, shown. FirstRun stays true, so the settings dialog opens as on a first run.
    Guarded([] { LoadSettings(); });
    AddTrayIcon();
    setWindowFlag(Qt::WindowMinimizeButtonHint, MinimiseReported());
    HideItem->setEnabled(true);
    RestoreItem->setEnabled(false);
    WindowShown = true;
    Timer1->setInterval(ClientSettings.Interval);
    if (ClientSettings.FirstRun)
        return;
    // The window does not wait for the server: it is shown at once, and its list fills when the
    // rows arrive.
    initialFillPending_ = true;
    QTimer::singleShot(0, this, [this] { requestRefresh(RefreshCause::Start); });
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shownOnce_)
        return;
    shownOnce_ = true;
    // Once the window is on screen: a dialog opened from here shows over it.
    QTimer::singleShot(0, this, [this] { Guarded([this] { FormShow(); }); });
}

void TForm1::FormShow() {
    if (ClientSettings.FirstRun)
        Button3Click();
}

void TForm1::closeEvent(QCloseEvent* event) {
    // A failed save keeps the window open; closing again tries again.
    if (!Guarded([] { SaveSettings(); })) {
        event->ignore();
        return;
    }
    event->accept();
    // Whatever still waits for the server is given up; its connection closes on the way out.
    AbandonOperations();
    emit mainWindowClosed();
}

// --- Active games list -------------------------------------------------------------------

QCoro::Task<int> TForm1::FillActiveGames() {
    // Read aside on the operation's thread, and shown at once when complete: the list is never
    // seen empty or half full because of the network.
    auto games = std::make_shared<std::vector<cls>>();
    int count = 0;
    auto reading = Connex.run(ClientSettings.Host, [games](const Board::Link& link) {
        return Board::ListActiveGames(link, *games);
    });
    try {
        count = co_await std::move(reading);
    } catch (const ChannelGone&) {
        throw;
    } catch (...) {
        // Whatever was read before a failure is still shown.
        showGames(std::move(*games));
        throw;
    }
    showGames(std::move(*games));
    co_return count;
}

void TForm1::showGames(std::vector<cls>&& games) {
    games_->replaceRecords(std::move(games), ui->ListView1,
                           [](const cls& a, const cls& b) { return a == b; });
}

const cls* TForm1::selectedRecord() const {
    const QModelIndexList selected = ui->ListView1->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? nullptr : games_->record(selected.first());
}

void TForm1::ListView1DblClick() {
    Guarded([this] {
        const cls* record = selectedRecord();
        if (record == nullptr)
            return;
        ui->EdPorts->setText(record->ports());
        ui->EdIP->setText(record->ip());
        ui->EdGame->setText(record->gamename());
        ui->EdName->setText(record->login());
        // A long name shows its beginning, which tells the games apart, not its end.
        for (QLineEdit* field : {ui->EdPorts, ui->EdIP, ui->EdGame, ui->EdName})
            field->home(false);
        ui->DescMemo->setPlainText(FromStoredLines(record->description()));
    });
}

void TForm1::ListView1SelectItem() {
    ListView1DblClick();
}

void TForm1::SpeedButton1Click() {
    requestRefresh(RefreshCause::Command);
}

// --- Periodic refresh --------------------------------------------------------------------

bool TForm1::refreshing() const noexcept {
    return busy_->busy();
}

void TForm1::requestRefresh(RefreshCause cause) {
    if (refreshing()) {
        // The window's one connection serves one refresh at a time; the one under way brings the
        // list a tick or a click would.
        if (cause == RefreshCause::Tick)
            countWanted_ = true;
        return;
    }
    Launch(refresh(cause));
}

QCoro::Task<> TForm1::refresh(RefreshCause cause) {
    const auto hold = busy_->hold();
    countWanted_ = cause == RefreshCause::Tick;
    bool filled = false;
    try {
        const int count = co_await FillActiveGames();
        filled = true;
        if (countWanted_)
            tellCount(count);
    } catch (const ChannelGone&) {
        throw;
    } catch (...) {
        // Reported while the refresh still holds the window: ticks meanwhile start none, so that
        // an outage gives one report instead of a new one every interval.
        ReportException(std::current_exception());
    }
    // Whatever refresh came first is the first fill. A failed one leaves the items and the timer
    // off until the settings are confirmed.
    if (!initialFillPending_)
        co_return;
    initialFillPending_ = false;
    if (filled) {
        setConfiguredItemsEnabled(true);
        Timer1->setEnabled(true);
    }
}

void TForm1::tellCount(int count) {
    // "Оповещение" is the user's switch for this balloon.
    if (!ClientSettings.Notify)
        return;
    const QString text = Texts::ActiveGamesPrefix + QString::number(count);
    if (!WindowShown)
        ShowBalloon(text, Texts::BalloonTitle, 1);
    else if (minimisedWithoutTray())
        tray_->notifyDesktop(TrayIconId, text.left(BalloonTextLength),
                             Texts::BalloonTitle.left(BalloonTitleLength), BalloonTimeoutMs);
}

bool TForm1::minimisedWithoutTray() const {
    // Where the desktop has no notification area the minimised window is the hidden state; so
    // it is on Wayland, where a minimise is not told and does not hide into the tray.
    return SeenMinimised(this) && (!tray_->available() || !MinimiseReported());
}

void TForm1::Timer1Timer() {
    requestRefresh(RefreshCause::Tick);
}

// --- Tray icon and hiding ----------------------------------------------------------------

void TForm1::AddTrayIcon() {
    tray_->addIcon(TrayIconId, ApplicationIcon());
    iconAdded_ = true;
}

void TForm1::RemoveTrayIcon() {
    tray_->removeIcon(TrayIconId);
    iconAdded_ = false;
}

void TForm1::ShowBalloon(const QString& text, const QString& title, int infoFlags) {
    tray_->showBalloon(TrayIconId, text.left(BalloonTextLength), title.left(BalloonTitleLength),
                       static_cast<TrayArea::BalloonIcon>(infoFlags & 3), BalloonTimeoutMs);
    if (!tray_->setVersion(TrayIconId, TrayVersion))
        ShowMessage(Texts::SetVersionFailed);
}

void TForm1::TrayMessage(int mouseMessage) {
    if (mouseMessage == TrayArea::LeftButtonDoubleClick) {
        RestoreItemClick();
    } else if (mouseMessage == TrayArea::RightButtonUp) {
        // While a modal dialog is open it keeps the user's attention: bring it forward instead.
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modal->raise();
            modal->activateWindow();
            return;
        }
        N5->setChecked(ClientSettings.Notify);
        const QPoint where = QCursor::pos();
        activateWindow();
        PopupMenu1->popup(where);
    }
}

void TForm1::HideToTray() {
    hide();
    WindowShown = false;
}

void TForm1::RestoreFromTray() {
    PrepareToBringBack(this);
    setWindowState(windowState() & ~Qt::WindowMinimized);
    showNormal();
    raise();
    activateWindow();
    WindowShown = true;
    // A window manager may take the request only once the window is mapped again, which a busy
    // machine can delay: asked again from the event loop, after the showing.
    QTimer::singleShot(0, this, [this] {
        if (isVisible() && !isActiveWindow()) {
            raise();
            activateWindow();
        }
    });
}

void TForm1::HideItemClick() {
    Guarded([this] {
        // Without a notification area nothing could bring the window back: minimise it instead.
        if (!tray_->available()) {
            showMinimized();
            return;
        }
        HideToTray();
        AddTrayIcon();
        HideItem->setEnabled(false);
        RestoreItem->setEnabled(true);
    });
}

void TForm1::RestoreItemClick() {
    Guarded([this] {
        RestoreFromTray();
        RestoreItem->setEnabled(false);
        HideItem->setEnabled(true);
    });
}

void TForm1::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !isMinimized() || !isVisible())
        return;
    // The title bar's minimise box hides the application into its icon, when there is one.
    if (iconAdded_ && tray_->available())
        QTimer::singleShot(0, this, [this] {
            if (isMinimized() && isVisible())
                HideItemClick();
        });
}

void TForm1::FileExitItem1Click() {
    Guarded([this] { close(); });
}

// The tray's menu stays usable while the window waits for the server.
void TForm1::N1Click() {
    MyGames_BTNClick();
}
void TForm1::N2Click() {
    ProfileClick();
}
void TForm1::N3Click() {
    Button3Click();
}
void TForm1::N4Click() {
    SpeedButton1Click();
}

void TForm1::N5Click() {
    Guarded([this] {
        ClientSettings.Notify = !ClientSettings.Notify;
        N5->setChecked(ClientSettings.Notify);
        emit notifyToggled(ClientSettings.Notify);
    });
}

// --- The other windows -------------------------------------------------------------------

void TForm1::MyGames_BTNClick() {
    Guarded([this] { emit myGamesRequested(); });
}

void TForm1::ProfileClick() {
    Guarded([this] { emit profileRequested(); });
}

void TForm1::Button3Click() {
    Guarded([this] { emit settingsRequested(); });
}

void TForm1::settingsConfirmed(std::uint32_t intervalMs) {
    Guarded([this, intervalMs] {
        Timer1->setInterval(intervalMs);
        Timer1->setEnabled(true);
        setConfiguredItemsEnabled(true);
    });
}
