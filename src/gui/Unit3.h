// The My games window: the configured user's own announcements, added, changed, deleted
// and switched on or off.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/board.h"
#include "core/dbchannel.h"
#include "gui/gamerecords.h"

#include <QCoroTask>

#include <QPersistentModelIndex>
#include <QWidget>
#include <cstdint>
#include <memory>

namespace Ui {
class TForm3;
}
class BusyCommands;

class TForm3 final : public QWidget {
    Q_OBJECT
  public:
    // Runs FormCreate. The window has no parent: it stays open while the main window hides.
    explicit TForm3(QWidget* parent = nullptr);
    ~TForm3() override;

    // The users.id of the configured user, from the last successful fetch.
    std::int64_t myUserId() const noexcept { return MyUserId; }
    // The item last selected; invalid once the list is emptied.
    const QPersistentModelIndex& selectedGame() const noexcept { return SelectedGame; }

  public slots:
    // Shows the window, or brings it forward when it is open already.
    void showAndRaise();

    void Button1Click();      // "Получить список"
    void ListView1Click();    // click, double click and every change of selection
    void CheckBox1Click();    // the user's own click on "Активна"
    void Button2Click();      // "Добавить"
    void Button3Click();      // "Удалить"
    void Button4Click();      // "Изменить"
    void SpeedButton1Click(); // "Закрыть"

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void FormCreate();
    void FormShow();
    void FormClose();
    // The user's games read aside and shown at once when complete.
    QCoro::Task<> fetch();
    // After a command: the list anew, and the focus back in it on the game the user was on.
    QCoro::Task<> refetch();
    void select();
    QCoro::Task<> activate();
    QCoro::Task<> addGame();
    enum class GameCommand { Delete, Change };
    // Runs a command on the selected game, then fetches the list again.
    QCoro::Task<> onSelectedGame(GameCommand command);
    void showGames(std::vector<cls2>&& games);
    // The game's texts as the fields hold them now.
    Board::GameFields fields() const;
    void connectControls();
    void setGameControlsEnabled(bool enabled);
    QModelIndex selectedIndex() const;

    std::unique_ptr<Ui::TForm3> ui;
    DbChannel Connex3{"Connex3", this};
    RecordListModel<cls2>* games_;
    // The list and the commands on games, while an operation of the window waits.
    BusyCommands* busy_ = nullptr;
    // Counts the window's closings: a list read for an earlier showing is not shown.
    int closings_ = 0;
    // The users.id of the configured user, from the last successful fetch.
    std::int64_t MyUserId = 0;
    // The item last selected; invalid once the list is emptied.
    QPersistentModelIndex SelectedGame;
    // What the fields showed when the selected game was last selected: what still matches goes
    // back to the server as it was read.
    Board::GameFields shownWhenSelected_;
};
