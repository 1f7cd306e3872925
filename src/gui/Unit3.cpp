// The My games window: the configured user's own announcements, added, changed, deleted
// and switched on or off.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/Unit3.h"

#include "ui_Unit3.h"

#include "core/codepage.h"
#include "core/settingsfile.h"
#include "gui/artwork.h"
#include "gui/busy.h"
#include "gui/enterkey.h"
#include "gui/guard.h"
#include "gui/messages.h"
#include "gui/windowframe.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QTextDocument>
#include <limits>

namespace {

// Image 0 for an inactive game, image 1 for an active one; any other value has no picture.
QIcon gameIcon(const cls2& game) {
    switch (game.enabled) {
    case 0:
        return InactiveGamePicture();
    case 1:
        return ActiveGamePicture();
    default:
        return {};
    }
}

// The description as typed. toPlainText would turn a non-breaking space into a plain one and a
// line separator into a line break, so the stored text would not be what the user wrote.
QString memoText(const QPlainTextEdit* memo) {
    QString text = memo->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text;
}

} // namespace

TForm3::TForm3(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TForm3>()),
      games_(new RecordListModel<cls2>(gameIcon, this)) {
    ui->setupUi(this);
    SetToolWindowBorder(this);
    PressFocusedButtonsOnEnter(this);
    // The text fields take names, ports and descriptions of any length.
    ui->EdGame->setMaxLength(std::numeric_limits<int>::max());
    ui->EdPorts->setMaxLength(std::numeric_limits<int>::max());
    ui->ListView1->setModel(games_);
    connectControls();
    // While an operation waits, the list and the commands would act on games about to change.
    busy_ = new BusyCommands(
        this, {ui->ListView1, ui->Button1, ui->Button2, ui->Button3, ui->Button4, ui->CheckBox1});
    KeepCentred(this, CentreArea::Desktop, CentreWhen::EveryShowing);
    Guarded([this] { FormCreate(); });
}

TForm3::~TForm3() = default;

void TForm3::connectControls() {
    connect(ui->Button1, &QPushButton::clicked, this, &TForm3::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TForm3::Button2Click);
    connect(ui->Button3, &QPushButton::clicked, this, &TForm3::Button3Click);
    connect(ui->Button4, &QPushButton::clicked, this, &TForm3::Button4Click);
    connect(ui->SpeedButton1, &QPushButton::clicked, this, &TForm3::SpeedButton1Click);
    // Only the user's own click writes the state: Select sets the box without a signal here.
    connect(ui->CheckBox1, &QCheckBox::clicked, this, &TForm3::CheckBox1Click);
    connect(ui->ListView1, &QListView::doubleClicked, this, &TForm3::ListView1Click);
    connect(ui->ListView1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TForm3::ListView1Click);
    // Clicks anywhere in the list, also on its empty part, are the list's clicks.
    ui->ListView1->viewport()->installEventFilter(this);
}

bool TForm3::eventFilter(QObject* watched, QEvent* event) {
    if (watched != ui->ListView1->viewport())
        return QWidget::eventFilter(watched, event);
    // A press beside every item leaves no game selected. Qt 6.4's view clears the selection
    // itself there; Qt 6.8's keeps it.
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<const QMouseEvent*>(event);
        if (press->button() == Qt::LeftButton &&
            !ui->ListView1->indexAt(press->position().toPoint()).isValid())
            ui->ListView1->clearSelection();
    }
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<const QMouseEvent*>(event)->button() == Qt::LeftButton)
        ListView1Click();
    return false;
}

void TForm3::setGameControlsEnabled(bool enabled) {
    for (QWidget* control :
         std::initializer_list<QWidget*>{ui->Button2, ui->Button3, ui->Button4, ui->CheckBox1})
        control->setEnabled(enabled);
}

// --- Lifecycle ---------------------------------------------------------------------------

void TForm3::FormCreate() {
    setGameControlsEnabled(false);
}

void TForm3::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A restore by the window manager is no new showing.
    if (!event->spontaneous())
        Guarded([this] { FormShow(); });
}

void TForm3::FormShow() {
    setGameControlsEnabled(false);
}

void TForm3::closeEvent(QCloseEvent* event) {
    Guarded([this] { FormClose(); });
    event->accept();
}

void TForm3::FormClose() {
    ++closings_;
    setGameControlsEnabled(false);
    games_->clear();
}

void TForm3::SpeedButton1Click() {
    Guarded([this] { close(); });
}

// --- The list ----------------------------------------------------------------------------

void TForm3::Button1Click() {
    if (!busy_->busy())
        Launch(fetch());
}

QCoro::Task<> TForm3::fetch() {
    const auto hold = busy_->hold();
    const int closings = closings_;
    setGameControlsEnabled(false);
    auto games = std::make_shared<std::vector<cls2>>();
    std::int64_t user = 0;
    auto reading = Connex3.run(ClientSettings.Host,
                               [games, login = ClientSettings.UserName,
                                password = ClientSettings.Password](const Board::Link& link) {
                                   return Board::ListUserGames(link, login, password, *games);
                               });
    try {
        user = co_await std::move(reading);
    } catch (const ChannelGone&) {
        throw;
    } catch (...) {
        // Whatever was read before a failure is still shown.
        if (closings == closings_)
            showGames(std::move(*games));
        throw;
    }
    // Closed meanwhile: the window shows an empty list until the next "Получить список".
    if (closings != closings_)
        co_return;
    showGames(std::move(*games));
    if (user == 0) {
        ShowMessage(Texts::CheckConnectionSettings);
        co_return;
    }
    MyUserId = user;
    ui->Button2->setEnabled(true);
}

QCoro::Task<> TForm3::refetch() {
    co_await fetch();
    ui->ListView1->setFocus();
}

void TForm3::showGames(std::vector<cls2>&& games) {
    games_->replaceRecords(std::move(games), ui->ListView1,
                           [](const cls2& a, const cls2& b) { return a.id == b.id; });
}

QModelIndex TForm3::selectedIndex() const {
    const QModelIndexList selected = ui->ListView1->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? QModelIndex() : selected.first();
}

void TForm3::ListView1Click() {
    Guarded([this] { select(); });
}

void TForm3::select() {
    const QModelIndex selected = selectedIndex();
    const cls2* record = games_->record(selected);
    if (record == nullptr) {
        setGameControlsEnabled(false);
        return;
    }
    SelectedGame = selected;
    setGameControlsEnabled(true);
    ui->EdPorts->setText(record->ports());
    ui->EdGame->setText(record->gamename());
    // A long name shows its beginning, which tells the games apart, not its end.
    for (QLineEdit* field : {ui->EdPorts, ui->EdGame})
        field->home(false);
    ui->DescMemo->setPlainText(FromStoredLines(record->description()));
    shownWhenSelected_ = fields();
    ui->CheckBox1->setChecked(record->enabled != 0);
    ui->ListView1->setFocus();
}

// --- The commands on games ---------------------------------------------------------------

void TForm3::CheckBox1Click() {
    if (!busy_->busy())
        Launch(activate());
}

QCoro::Task<> TForm3::activate() {
    const auto hold = busy_->hold();
    const cls2* game = games_->record(SelectedGame);
    if (game == nullptr)
        co_return; // the box is disabled while no game is selected
    const std::int64_t id = game->id;
    const bool stored = game->enabled != 0;
    const bool enabled = ui->CheckBox1->isChecked();
    auto writing = Connex3.run(ClientSettings.Host, [id, enabled](const Board::Link& link) {
        Board::SetGameEnabled(link, id, enabled);
    });
    try {
        co_await std::move(writing);
    } catch (const ChannelGone&) {
        throw;
    } catch (...) {
        // The write did not happen: the box shows the game's stored state again.
        ui->CheckBox1->setChecked(stored);
        throw;
    }
    co_await refetch();
}

void TForm3::Button2Click() {
    if (!busy_->busy())
        Launch(addGame());
}

Board::GameFields TForm3::fields() const {
    return {ui->EdGame->text(), ui->EdPorts->text(), memoText(ui->DescMemo)};
}

QCoro::Task<> TForm3::addGame() {
    const auto hold = busy_->hold();
    const Board::GameFields game = fields();
    if (game.gameName.isEmpty() || game.ports.isEmpty() || game.description.isEmpty()) {
        ShowMessage(Texts::NotEnoughInformation);
        co_return;
    }
    auto adding =
        Connex3.run(ClientSettings.Host, [game, user = MyUserId](const Board::Link& link) {
            Board::AddGame(link, user, game.gameName, game.ports, game.description);
        });
    co_await std::move(adding);
    co_await refetch();
}

QCoro::Task<> TForm3::onSelectedGame(GameCommand command) {
    const auto hold = busy_->hold();
    const cls2* selected = games_->record(selectedIndex());
    if (selected == nullptr)
        co_return;
    // What the user saw when giving the command: the game, and the fields as they were.
    auto operation =
        Connex3.run(ClientSettings.Host, [command, game = *selected, shown = shownWhenSelected_,
                                          typed = fields()](const Board::Link& link) {
            if (command == GameCommand::Delete)
                Board::DeleteGame(link, game.id);
            else
                Board::ChangeGame(link, game, shown, typed);
        });
    co_await std::move(operation);
    co_await refetch();
}

void TForm3::Button3Click() {
    if (!busy_->busy())
        Launch(onSelectedGame(GameCommand::Delete));
}

void TForm3::Button4Click() {
    if (!busy_->busy())
        Launch(onSelectedGame(GameCommand::Change));
}

void TForm3::showAndRaise() {
    Guarded([this] {
        // Not modal: the main window stays usable. When already open it only comes forward.
        setWindowState(windowState() & ~Qt::WindowMinimized);
        show();
        raise();
        activateWindow();
    });
}
