// The connection settings dialog: server, account check, refresh period and registration.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/board.h"
#include "core/dbchannel.h"

#include <QCoroTask>

#include <QDialog>
#include <cstdint>
#include <memory>

namespace Ui {
class TConnect_Options;
}
class BusyCommands;

class TConnect_Options final : public QDialog {
    Q_OBJECT
  public:
    explicit TConnect_Options(QWidget* parent = nullptr);
    ~TConnect_Options() override;

    static constexpr std::uint32_t MillisecondsPerMinute = 60000;

  signals:
    // Confirmed with "Ok": the client is configured and refreshes with this period.
    void confirmed(std::uint32_t intervalMs);
    // Left without confirming before the client was ever configured: the application ends
    // once the dialog has returned, without saving the settings.
    void applicationTerminated();

  public slots:
    // "Оповещать"; the tray menu's notify toggle sets it too.
    void setNotify(bool notify);

    void EdHostChange();    // "Хост:" edited
    void EdLoginChange();   // "Имя пользователя" (the login) edited
    void EdPasswdChange();  // "Пароль" edited
    void Prov_btnClick();   // "Проверить"
    void ok_btnClick();     // "Ok"
    void Cancel_BTNClick(); // "Отмена"
    void Reg_btnClick();    // "Зарегистрироваться"

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void FormCreate();
    void FormShow();
    void FormClose();
    void Fill();
    QCoro::Task<> Check();
    void Confirm();
    QCoro::Task<> Register();
    void connectControls();

    std::unique_ptr<Ui::TConnect_Options> ui;
    // The dialog's own connection: every check and registration opens and closes it.
    DbChannel Connex2{"Connex2", this};
    // "Проверить", "Зарегистрироваться" and "Ok" while a check or registration waits.
    BusyCommands* busy_ = nullptr;
};
