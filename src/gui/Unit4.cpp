// The profile dialog: the configured user's login, password and IP address, checked and saved.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/Unit4.h"

#include "ui_Unit4.h"

#include "core/settingsfile.h"
#include "gui/busy.h"
#include "gui/dialogfocus.h"
#include "gui/enterkey.h"
#include "gui/guard.h"
#include "gui/messages.h"
#include "gui/passwordstyle.h"
#include "gui/windowframe.h"

#include <QKeyEvent>
#include <QShowEvent>
#include <QTimer>

TProfile::TProfile(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TProfile>()) {
    ui->setupUi(this);
    SetToolWindowBorder(this);
    PressFocusedButtonsOnEnter(this);
    TakeKeyboardWhenShown(this, ui->Edit1);
    ShowPasswordAsHashes(ui->Edit2);
    KeepCentred(this, CentreArea::PrimaryScreen, CentreWhen::EveryShowing);
    busy_ = new BusyCommands(this, {ui->Button1});
    connect(ui->Button1, &QPushButton::clicked, this, &TProfile::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TProfile::Button2Click);
}

TProfile::~TProfile() = default;

void TProfile::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A window system's own show (after being minimised, say) is no new showing.
    if (event->spontaneous())
        return;
    ++showing_;
    Guarded([this] { FormShow(); });
}

void TProfile::keyPressEvent(QKeyEvent* event) {
    // Neither Enter nor Esc acts on the dialog as a whole; only the focused control reacts. So
    // QDialog's own handling of those keys is skipped on purpose.
    QWidget::keyPressEvent(event); // NOLINT(bugprone-parent-virtual-call)
}

void TProfile::closeAsSoonAsOpened() {
    // The dialog is still being shown: closing it from the event loop ends a modal run that
    // has not started yet as well as a plain showing. A later showing is left alone.
    const int showing = showing_;
    QTimer::singleShot(0, this, [this, showing] {
        if (showing == showing_ && isVisible())
            reject();
    });
}

// Load: verifies the configured credentials and shows the account's IP address.
void TProfile::FormShow() {
    Launch(load());
}

void TProfile::setAddressReadOnly(bool readOnly) {
    ui->Edit3->setReadOnly(readOnly);
}

QCoro::Task<> TProfile::load() {
    const auto hold = busy_->hold();
    const int showing = showing_;
    verified_ = false;
    ui->Edit1->setText(ClientSettings.UserName);
    ui->Edit2->setText(ClientSettings.Password);
    setAddressReadOnly(true);
    // The configured values themselves are checked, whatever the edits' limits cut off.
    Board::UserCheck user;
    auto checking = Connex4.run(ClientSettings.Host,
                                [login = ClientSettings.UserName,
                                 password = ClientSettings.Password](const Board::Link& link) {
                                    return Board::CheckUser(link, login, password);
                                });
    try {
        user = co_await std::move(checking);
    } catch (const ChannelGone&) {
        throw;
    } catch (...) {
        setAddressReadOnly(false);
        throw;
    }
    setAddressReadOnly(false);
    // Closed meanwhile: what the check found belongs to a showing that is over.
    if (showing != showing_ || !isVisible())
        co_return;
    if (user.verified()) {
        ui->Edit3->setText(user.ip);
        ProfileUserId = user.id;
        verified_ = true;
        co_return;
    }
    ShowMessage(Texts::CheckConnectionSettings);
    closeAsSoonAsOpened();
}

QCoro::Task<> TProfile::Save() {
    const auto hold = busy_->hold();
    const QString login = ui->Edit1->text();
    const QString password = ui->Edit2->text();
    const QString ip = ui->Edit3->text();
    // Without credentials verified in this showing there is no account that may be written.
    if (!verified_) {
        ShowMessage(Texts::CheckConnectionSettings);
        co_return;
    }
    if (login.isEmpty() || password.isEmpty() || ip.isEmpty()) {
        ShowMessage(Texts::CheckTheInput);
        co_return;
    }
    auto saving =
        Connex4.run(ClientSettings.Host, [userId = ProfileUserId, current = ClientSettings.UserName,
                                          login, password, ip](const Board::Link& link) {
            return Board::UpdateProfile(link, userId, current, login, password, ip);
        });
    const Board::ProfileUpdate result = co_await std::move(saving);
    if (result == Board::ProfileUpdate::LoginTaken) {
        ShowMessage(Texts::LoginTaken);
        co_return;
    }
    // The server holds the new credentials now, whether or not the dialog is still open.
    ClientSettings.UserName = login;
    ClientSettings.Password = password;
    if (isVisible())
        accept();
}

void TProfile::Button1Click() {
    if (!busy_->busy())
        Launch(Save());
}

void TProfile::Button2Click() {
    Guarded([this] { reject(); });
}
