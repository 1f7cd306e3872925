// The main window: the active games list, its details, the tray icon and the periodic refresh.
#pragma once

#include "core/database.h"
#include "gui/gamerecords.h"

#include <QWidget>
#include <memory>

class QAction;
class QMenu;
class PeriodicTimer;
class TrayArea;
class TConnect_Options;
class TForm3;
class TProfile;

namespace Ui {
class TForm1;
}

class TForm1 : public QWidget {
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

    // The windows that the buttons and the tray menu open; created after this one.
    void setConnectOptions(TConnect_Options* dialog) { Connect_Options = dialog; }
    void setMyGames(TForm3* window) { Form3 = window; }
    void setProfile(TProfile* dialog) { Profile = dialog; }

    // The refresh: empties the list and fills it from the server; the number of items made.
    int FillActiveGames();
    void AddTrayIcon();
    void RemoveTrayIcon();
    void ShowBalloon(const QString& text, const QString& title, int infoFlags);
    void HideToTray();
    void RestoreFromTray();
    // The notification area reported a mouse event on the icon.
    void TrayMessage(int mouseMessage);

    bool WindowShown = false;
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

    // The menu items that need a configured client.
    void setConfiguredItemsEnabled(bool enabled);

  signals:
    // The window accepted its closing: the application ends.
    void mainWindowClosed();

  public slots:
    void SpeedButton1Click();
    void ListView1DblClick();
    void ListView1SelectItem();
    void MyGames_BTNClick();
    void ProfileClick();
    void Button3Click();
    void Timer1Timer();
    void RestoreItemClick();
    void HideItemClick();
    void FileExitItem1Click();
    void N1Click();
    void N2Click();
    void N3Click();
    void N4Click();
    void N5Click();

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void FormCreate();
    void FormShow();
    void tick();
    void buildPopupMenu();
    void connectControls();
    const cls* selectedRecord() const;

    std::unique_ptr<Ui::TForm1> ui;
    TrayArea* tray_;
    DbConnection Connex;
    DbQuery quer{Connex};
    RecordListModel<cls>* games_;
    TConnect_Options* Connect_Options = nullptr;
    TForm3* Form3 = nullptr;
    TProfile* Profile = nullptr;
    bool iconAdded_ = false;
    bool shownOnce_ = false;
    bool tickRunning_ = false;
};
