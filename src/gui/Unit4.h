// The profile dialog: the configured user's login, password and IP address, checked and saved.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/board.h"
#include "core/dbchannel.h"

#include <QCoroTask>

#include <QDialog>
#include <cstdint>
#include <memory>

namespace Ui {
class TProfile;
}
class BusyCommands;

class TProfile final : public QDialog {
    Q_OBJECT
  public:
    explicit TProfile(QWidget* parent = nullptr);
    ~TProfile() override;

    // The account whose credentials were last verified; kept between showings.
    std::int64_t profileUserId() const noexcept { return ProfileUserId; }

  public slots:
    void Button1Click(); // "Обновить": Save
    void Button2Click(); // "Закрыть"

  protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void FormShow(); // Load
    QCoro::Task<> load();
    QCoro::Task<> Save();
    void closeAsSoonAsOpened();
    // The address takes no typing while the load is still to fill it.
    void setAddressReadOnly(bool readOnly);

    std::unique_ptr<Ui::TProfile> ui;
    DbChannel Connex4{"Connex4", this};
    // "Обновить" while the load or the save waits.
    BusyCommands* busy_ = nullptr;
    // The account whose credentials were last verified; kept between showings.
    std::int64_t ProfileUserId = 0;
    // The stored credentials matched the server in this showing: only then may Save write,
    // and only to ProfileUserId.
    bool verified_ = false;
    int showing_ = 0;
};
