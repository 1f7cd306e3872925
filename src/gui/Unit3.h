// The My games window: the configured user's own announcements, added, changed, deleted
// and switched on or off.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/board.h"
#include "gui/gamerecords.h"

#include <QPersistentModelIndex>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

namespace Ui {
class TForm3;
}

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
    void fetch();
    void select();
    void activate();
    void addGame();
    // Runs a command on the selected game, then fetches the list again.
    void onSelectedGame(const std::function<void(const Board::Link&, const cls2&)>& command);
    // The game's texts as the fields hold them now.
    Board::GameFields fields() const;
    Board::Link link();
    void connectControls();
    void setGameControlsEnabled(bool enabled);
    QModelIndex selectedIndex() const;

    std::unique_ptr<Ui::TForm3> ui;
    DbConnection Connex3;
    DbQuery quer2{Connex3, "quer2", this};
    RecordListModel<cls2>* games_;
    // The users.id of the configured user, from the last successful fetch.
    std::int64_t MyUserId = 0;
    // The item last selected; invalid once the list is emptied.
    QPersistentModelIndex SelectedGame;
    // What the fields showed when the selected game was last selected: what still matches goes
    // back to the server as it was read.
    Board::GameFields shownWhenSelected_;
};
