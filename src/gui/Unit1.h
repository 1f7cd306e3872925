// The main window: the active games list, its details, the tray icon and the periodic refresh.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/board.h"
#include "core/dbchannel.h"
#include "gui/gamerecords.h"

#include <QCoroTask>
#include <QWidget>
#include <cstdint>
#include <memory>

class QAction;
class QMenu;
class BusyCommands;
class PeriodicTimer;
class TrayArea;

namespace Ui {
class TForm1;
}

// The other windows are reached through its signals only; the application wires them up.
class TForm1 final : public QWidget {
    Q_OBJECT
  public:
    static constexpr int TrayIconId = 1;
    static constexpr int BalloonTimeoutMs = 3000;
    static constexpr int TrayVersion = 3;
    static constexpr int BalloonTextLength = 255;
    static constexpr int BalloonTitleLength = 63;

    // Takes the notification area; runs FormCreate.
    explicit TForm1(TrayArea* tray, QWidget* parent = nullptr);
    ~TForm1() override; // FormDestroy

    // The refresh: the list filled anew from the server, all at once when every row has come;
    // the number of items made. What was read before a failure is shown.
    QCoro::Task<int> FillActiveGames();
    void ShowBalloon(const QString& text, const QString& title, int infoFlags);
    // True while the window is on screen, false while it is hidden in the tray.
    bool windowShown() const noexcept { return WindowShown; }
    // True from the window's creation until its first fill has ended.
    bool initialFillPending() const noexcept { return initialFillPending_; }
    // True while a refresh (the first fill, a tick, "Обновить") waits for the server.
    bool refreshing() const noexcept;

  signals:
    // The window accepted its closing: the application ends.
    void mainWindowClosed();
    // The buttons and tray items that open the other windows.
    void myGamesRequested();
    void profileRequested();
    void settingsRequested();
    // The tray item "Оповещение" toggled ClientSettings.Notify.
    void notifyToggled(bool notify);

  public slots:
    // The settings dialog was confirmed: the timer runs with that period and the items that
    // need a configured client are enabled.
    void settingsConfirmed(std::uint32_t intervalMs);

    // The handlers keep the names of the design the windows were made from; each says its
    // control's caption (CONTRIBUTING.md has the key to all of them).
    void SpeedButton1Click();   // "Обновить"
    void ListView1DblClick();   // double click on a game: its details
    void ListView1SelectItem(); // a game selected: its details
    void MyGames_BTNClick();    // "Мои игры"
    void ProfileClick();        // "Профиль"
    void Button3Click();        // "Настройки" (the button named Settings)
    void Timer1Timer();         // the refresh timer's tick
    void RestoreItemClick();    // tray menu "Показать"
    void HideItemClick();       // tray menu "Скрыть"
    void FileExitItem1Click();  // tray menu "Закрыть"
    void N1Click();             // tray menu "Мои игры"
    void N2Click();             // tray menu "Профиль"
    void N3Click();             // tray menu "Настройки"
    void N4Click();             // tray menu "Обновить"
    void N5Click();             // tray menu "Оповещение"

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    // What asked for a refresh: each cause does its own part once the list is in.
    enum class RefreshCause {
        Start,   // the first fill: a configured client's menu items and timer go on after it
                 // (whichever refresh comes first is the first fill)
        Tick,    // the timer: the count of active games is told while the window is hidden
        Command, // "Обновить", from the button or the tray
    };
    // The one way to a refresh. One runs at a time: a button or tray item meanwhile does nothing,
    // and a tick meanwhile has the running one tell the count.
    void requestRefresh(RefreshCause cause);
    QCoro::Task<> refresh(RefreshCause cause);
    void tellCount(int count);
    void showGames(std::vector<cls>&& games);
    bool minimisedWithoutTray() const;
    void FormCreate();
    void FormShow();
    void AddTrayIcon();
    void RemoveTrayIcon();
    void HideToTray();
    void RestoreFromTray();
    // The notification area reported a mouse event on the icon.
    void TrayMessage(int mouseMessage);
    void buildPopupMenu();
    void connectControls();
    // The menu items that need a configured client.
    void setConfiguredItemsEnabled(bool enabled);
    const cls* selectedRecord() const;

    std::unique_ptr<Ui::TForm1> ui;
    TrayArea* tray_;
    DbChannel Connex{"Connex", this};
    RecordListModel<cls>* games_;
    BusyCommands* busy_ = nullptr;
    PeriodicTimer* Timer1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* N1 = nullptr; // "Мои игры"
    QAction* N2 = nullptr; // "Профиль"
    QAction* N3 = nullptr; // "Настройки"
    QAction* N4 = nullptr; // "Обновить"
    QAction* N5 = nullptr; // "Оповещение"
    QAction* RestoreItem = nullptr;
    QAction* HideItem = nullptr;
    QAction* FileExitItem1 = nullptr;
    bool WindowShown = false;
    bool iconAdded_ = false;
    bool shownOnce_ = false;
    // A tick came while the running refresh waited: it tells the count at its end.
    bool countWanted_ = false;
    bool initialFillPending_ = false;
};
