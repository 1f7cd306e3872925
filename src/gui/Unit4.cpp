// The profile dialog: the configured user's login, password and IP address, checked and saved.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/Unit4.h"

#include "ui_Unit4.h"

#include "core/settingsfile.h"
#include "gui/dialogfocus.h"
#include "gui/enterkey.h"
#include "gui/guard.h"
#include "gui/messages.h"
#include "gui/passwordstyle.h"
#include "gui/windowframe.h"

#include <QKeyEvent>
#include <QShowEvent>
#include <QTimer>

TProfile::TProfile(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TProfile>()), Connex4("Connex4", this) {
    ui->setupUi(this);
    SetToolWindowBorder(this);
    PressFocusedButtonsOnEnter(this);
    TakeKeyboardWhenShown(this, ui->Edit1);
    ShowPasswordAsHashes(ui->Edit2);
    KeepCentred(this, CentreArea::PrimaryScreen, CentreWhen::EveryShowing);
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

Board::Link TProfile::link() {
    return {Connex4, quer3, ClientSettings.Host};
}

// Load: verifies the configured credentials and shows the account's IP address.
void TProfile::FormShow() {
    verified_ = false;
    ui->Edit1->setText(ClientSettings.UserName);
    ui->Edit2->setText(ClientSettings.Password);
    // The configured values themselves are checked, whatever the edits' limits cut off.
    const Board::UserCheck user =
        Board::CheckUser(link(), ClientSettings.UserName, ClientSettings.Password);
    if (user.verified()) {
        ui->Edit3->setText(user.ip);
        ProfileUserId = user.id;
        verified_ = true;
        return;
    }
    ShowMessage(Texts::CheckConnectionSettings);
    closeAsSoonAsOpened();
}

void TProfile::Save() {
    const QString login = ui->Edit1->text();
    const QString password = ui->Edit2->text();
    const QString ip = ui->Edit3->text();
    // Without credentials verified in this showing there is no account that may be written.
    if (!verified_) {
        ShowMessage(Texts::CheckConnectionSettings);
        return;
    }
    if (login.isEmpty() || password.isEmpty() || ip.isEmpty()) {
        ShowMessage(Texts::CheckTheInput);
        return;
    }
    const Board::ProfileUpdate result =
        Board::UpdateProfile(link(), ProfileUserId, ClientSettings.UserName, login, password, ip);
    if (result == Board::ProfileUpdate::LoginTaken) {
        ShowMessage(Texts::LoginTaken);
        return;
    }
    ClientSettings.UserName = login;
    ClientSettings.Password = password;
    accept();
}

void TProfile::Button1Click() {
    Guarded([this] { Save(); });
}

void TProfile::Button2Click() {
    Guarded([this] { reject(); });
}
