// The connection settings dialog: server, account check, refresh period and registration.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/Unit2.h"

#include "ui_Unit2.h"

#include "core/settingsfile.h"
#include "gui/busy.h"
#include "gui/dialogfocus.h"
#include "gui/enterkey.h"
#include "gui/guard.h"
#include "gui/messages.h"
#include "gui/passwordstyle.h"
#include "gui/windowframe.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>

namespace {

// The up-down control's position for a refresh period: whole minutes, within its range.
int minutesFor(std::uint32_t intervalMs, int lowest, int highest) {
    // Whole minutes by truncation: 150000 ms gives 2 and 30000 ms gives 0, which the clamp then
    // raises to the control's minimum.
    const std::uint32_t minutes = intervalMs / TConnect_Options::MillisecondsPerMinute;
    // The bounds are compared as unsigned, and the clamped result never exceeds highest, so it
    // fits back into an int.
    return static_cast<int>(std::clamp<std::uint32_t>(minutes, static_cast<std::uint32_t>(lowest),
                                                      static_cast<std::uint32_t>(highest)));
}

} // namespace

TConnect_Options::TConnect_Options(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TConnect_Options>()) {
    // The helpers below all work on widgets that setupUi creates, so it has to come first.
    ui->setupUi(this);
    SetToolWindowBorder(this);
    PressFocusedButtonsOnEnter(this);
    TakeKeyboardWhenShown(this, ui->EdHost);
    ShowPasswordAsHashes(ui->EdPasswd);
    // Only the arrows of the up-down control show; the minutes are in the edit beside it.
    if (auto* spinText = ui->UpDown1->findChild<QLineEdit*>())
        spinText->hide();
    // Edit1 only mirrors the up-down control, and eventFilter gives it the control's arrow-key
    // stepping.
    ui->Edit1->installEventFilter(this);
    connectControls();
    // Check and Register hold these three buttons disabled while they wait, and their click
    // handlers test busy() first, so at most one of them runs at a time; Cancel stays outside and
    // usable.
    busy_ = new BusyCommands(this, {ui->Prov_btn, ui->Reg_btn, ui->ok_btn});
    KeepCentred(this, CentreArea::Desktop, CentreWhen::EveryShowing);
    // FormCreate runs only after the connections exist, so Fill's setText calls already reach the
    // change handlers.
    Guarded([this] { FormCreate(); });
}

TConnect_Options::~TConnect_Options() = default;

void TConnect_Options::connectControls() {
    connect(ui->EdHost, &QLineEdit::textChanged, this, &TConnect_Options::EdHostChange);
    connect(ui->EdLogin, &QLineEdit::textChanged, this, &TConnect_Options::EdLoginChange);
    connect(ui->EdPasswd, &QLineEdit::textChanged, this, &TConnect_Options::EdPasswdChange);
    connect(ui->Prov_btn, &QPushButton::clicked, this, &TConnect_Options::Prov_btnClick);
    connect(ui->ok_btn, &QPushButton::clicked, this, &TConnect_Options::ok_btnClick);
    connect(ui->Cancel_BTN, &QPushButton::clicked, this, &TConnect_Options::Cancel_BTNClick);
    connect(ui->Reg_btn, &QPushButton::clicked, this, &TConnect_Options::Reg_btnClick);
    // Confirm stores UpDown1's value, not Edit1's text; this lambda keeps the edit showing that
    // value after each change.
    connect(ui->UpDown1, &QSpinBox::valueChanged, ui->Edit1,
            [this](int minutes) { ui->Edit1->setText(QString::number(minutes)); });
}

// --- Lifecycle ---------------------------------------------------------------------------

void TConnect_Options::FormCreate() {
    Fill();
}

void TConnect_Options::FormShow() {
    // Every new showing reloads the stored settings, so edits left unconfirmed in an earlier
    // showing are dropped.
    Fill();
}

void TConnect_Options::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous show, such as the window system restoring the dialog, keeps what the user has
    // typed.
    if (!event->spontaneous())
        Guarded([this] { FormShow(); });
}

void TConnect_Options::Fill() {
    ui->EdHost->setText(ClientSettings.Host);
    ui->EdLogin->setText(ClientSettings.UserName);
    ui->EdPasswd->setText(ClientSettings.Password);
    ui->CheckBox1->setChecked(ClientSettings.Notify);
    ui->UpDown1->setValue(
        minutesFor(ClientSettings.Interval, ui->UpDown1->minimum(), ui->UpDown1->maximum()));
    // QSpinBox emits valueChanged only when the value differs, so when it is unchanged the edit
    // would keep stale text without this line.
    ui->Edit1->setText(QString::number(ui->UpDown1->value()));
    // The registration fields start empty on each fill.
    ui->Edit2->clear();
    ui->Edit3->clear();
    ui->Edit4->clear();
    // This must follow the setText calls, because each one emits textChanged and disables Ok. A
    // configured client can confirm its unchanged settings at once, but on a first run Ok waits
    // for a passed check or a registration.
    ui->ok_btn->setEnabled(!ClientSettings.FirstRun);
}

void TConnect_Options::closeEvent(QCloseEvent* event) {
    QDialog::closeEvent(event);
    // FormClose runs only when the close actually goes ahead.
    if (event->isAccepted())
        Guarded([this] { FormClose(); });
}

// Leaving: the dialog is closing already; before the first configuration that ends the client.
void TConnect_Options::FormClose() {
    // Cancel, the window's close button and Confirm all pass through here. Confirm clears FirstRun
    // before calling close(), so only leaving without confirming ends a first run.
    if (ClientSettings.FirstRun)
        emit applicationTerminated();
}

void TConnect_Options::Cancel_BTNClick() {
    Guarded([this] { close(); });
}

void TConnect_Options::keyPressEvent(QKeyEvent* event) {
    // No cancel button: Esc leaves nothing.
    if (event->key() == Qt::Key_Escape) {
        // Accepting the key stops it from reaching QDialog, which would otherwise reject the
        // dialog on Esc.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// The arrow keys in the minutes edit move the up-down control bound to it.
bool TConnect_Options::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->Edit1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            ui->UpDown1->stepBy(key == Qt::Key_Up ? 1 : -1);
            // Returning true consumes the key, so the edit itself never handles Up or Down.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TConnect_Options::setNotify(bool notify) {
    ui->CheckBox1->setChecked(notify);
}

// --- The account fields ------------------------------------------------------------------

void TConnect_Options::EdHostChange() {
    // Any change to the account fields requires a new check before Ok can confirm it.
    Guarded([this] { ui->ok_btn->setEnabled(false); });
}
void TConnect_Options::EdLoginChange() {
    Guarded([this] { ui->ok_btn->setEnabled(false); });
}
void TConnect_Options::EdPasswdChange() {
    Guarded([this] { ui->ok_btn->setEnabled(false); });
}

void TConnect_Options::Prov_btnClick() {
    // A click while the check is already waiting does nothing.
    if (!busy_->busy())
        Launch(Check());
}

QCoro::Task<> TConnect_Options::Check() {
    // The hold lives as long as the coroutine frame, so the buttons stay disabled until it
    // finishes, also when it ends by an exception.
    const auto hold = busy_->hold();
    // These values are read before the await so that they can be compared with the fields
    // afterwards.
    const QString host = ui->EdHost->text();
    const QString login = ui->EdLogin->text();
    const QString password = ui->EdPasswd->text();
    auto checking = Connex2.run(host, [login, password](const Board::Link& link) {
        return Board::CheckUser(link, login, password);
    });
    const Board::UserCheck user = co_await std::move(checking);
    switch (user.outcome) {
    case Board::UserCheck::Outcome::UnknownUser:
        ShowMessage(Texts::LoginFree);
        break;
    case Board::UserCheck::Outcome::WrongPassword:
        ShowMessage(Texts::WrongLoginOrPassword);
        break;
    case Board::UserCheck::Outcome::Verified:
        ShowMessage(Texts::CheckPassed);
        // Only what was checked may be confirmed: a field edited meanwhile keeps "Ok" off.
        if (ui->EdHost->text() == host && ui->EdLogin->text() == login &&
            ui->EdPasswd->text() == password)
            ui->ok_btn->setEnabled(true);
        break;
    }
}

void TConnect_Options::ok_btnClick() {
    Guarded([this] { Confirm(); });
}

void TConnect_Options::Confirm() {
    ClientSettings.Host = ui->EdHost->text();
    ClientSettings.UserName = ui->EdLogin->text();
    ClientSettings.Password = ui->EdPasswd->text();
    // For example, 5 minutes gives 5 × 60000 = 300000 ms.
    const auto interval = static_cast<std::uint32_t>(ui->UpDown1->value()) * MillisecondsPerMinute;
    ClientSettings.Interval = interval;
    ClientSettings.Notify = ui->CheckBox1->isChecked();
    // Clearing the flag before close() keeps FormClose from emitting applicationTerminated.
    ClientSettings.FirstRun = false;
    emit confirmed(interval);
    close();
}

// --- Registration ------------------------------------------------------------------------

void TConnect_Options::Reg_btnClick() {
    if (!busy_->busy())
        Launch(Register());
}

QCoro::Task<> TConnect_Options::Register() {
    const auto hold = busy_->hold();
    const QString host = ui->EdHost->text();
    const QString login = ui->Edit2->text();
    const QString password = ui->Edit3->text();
    const QString ip = ui->Edit4->text();
    // Incomplete input is refused before any connection is opened.
    if (login.isEmpty() || password.isEmpty() || ip.isEmpty()) {
        ShowMessage(Texts::CheckTheInput);
        co_return;
    }
    auto registering = Connex2.run(host, [login, password, ip](const Board::Link& link) {
        return Board::RegisterUser(link, login, password, ip);
    });
    const Board::Registration result = co_await std::move(registering);
    // Every result other than LoginTaken counts as a successful registration.
    if (result == Board::Registration::LoginTaken) {
        ShowMessage(Texts::LoginTaken);
        co_return;
    }
    // These setText calls emit textChanged and disable Ok, so the re-enable below must come after
    // them.
    ui->EdLogin->setText(login);
    ui->EdPasswd->setText(password);
    ShowMessage(Texts::Registered);
    // What the user typed meanwhile into the registration fields is theirs to keep.
    if (ui->Edit2->text() == login && ui->Edit3->text() == password && ui->Edit4->text() == ip) {
        ui->Edit2->clear();
        ui->Edit3->clear();
        ui->Edit4->clear();
    }
    // The new account is on the server the dialog still names.
    if (ui->EdHost->text() == host)
        ui->ok_btn->setEnabled(true);
}
