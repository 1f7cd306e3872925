// The profile dialog: the configured user's login, password and IP address, checked and saved.
#include "gui/Unit4.h"

#include "ui_Unit4.h"

#include "core/codepage.h"
#include "core/settingsfile.h"
#include "gui/guard.h"
#include "gui/messages.h"
#include "gui/passwordstyle.h"
#include "gui/windowframe.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QShowEvent>
#include <QTimer>

namespace {

QString checkConnectionText() {
    return QStringLiteral("Проверьти настройки подключения.");
}

} // namespace

TProfile::TProfile(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TProfile>()) {
    ui->setupUi(this);
    SetToolWindowBorder(this);
    ShowPasswordAsHashes(ui->Edit2);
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
    CentreOnScreen(this);
    Guarded([this] { FormShow(); });
}

void TProfile::keyPressEvent(QKeyEvent* event) {
    // Neither Enter nor Esc acts on the dialog as a whole; only the focused control reacts.
    QWidget::keyPressEvent(event);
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
    verified_ = false;
    ui->Edit1->setText(ClientSettings.UserName);
    ui->Edit2->setText(ClientSettings.Password);
    auto session = OpenConnection(Connex4, quer3, ClientSettings.Host);
    // The configured values themselves are checked, whatever the edits' limits cut off.
    const auto user = FindUserRow(quer3, ToCodePage(ClientSettings.UserName));
    if (user && user->password == ToCodePage(ClientSettings.Password)) {
        ui->Edit3->setText(FromCodePage(user->ip));
        ProfileUserId = user->id;
        verified_ = true;
        return;
    }
    session.close();
    ShowMessage(checkConnectionText());
    closeAsSoonAsOpened();
}

void TProfile::Save() {
    const QString login = ui->Edit1->text();
    const QString password = ui->Edit2->text();
    const QString ip = ui->Edit3->text();
    // Without credentials verified in this showing there is no account that may be written.
    if (!verified_) {
        ShowMessage(checkConnectionText());
        return;
    }
    if (login.isEmpty() || password.isEmpty() || ip.isEmpty()) {
        ShowMessage(QStringLiteral("Пожалуйста проверьте введенные данные"));
        return;
    }
    auto session = OpenConnection(Connex4, quer3, ClientSettings.Host);
    // Any change of the login, letter case included, must leave it free; the server's
    // collation decides whether the user's own row counts.
    if (login != ClientSettings.UserName && FindUserRow(quer3, ToCodePage(login))) {
        session.close();
        ShowMessage(QStringLiteral("Пользователь с таким именем уже существует."));
        return;
    }
    quer3.setSql(Sql::UpdateUser(Connex4, ToCodePage(login), ToCodePage(password), ToCodePage(ip),
                                 ProfileUserId));
    quer3.execute();
    ClientSettings.UserName = login;
    ClientSettings.Password = password;
    session.close();
    accept();
}

void TProfile::Button1Click() {
    Guarded([this] { Save(); });
}

void TProfile::Button2Click() {
    Guarded([this] { reject(); });
}
