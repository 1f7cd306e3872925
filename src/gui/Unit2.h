// The connection settings dialog: server, account check, refresh period and registration.
#pragma once

#include "core/database.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class TForm1;

namespace Ui {
class TConnect_Options;
}

class TConnect_Options : public QDialog {
    Q_OBJECT
  public:
    // The main window is the one whose timer and tray items a confirmation switches on.
    explicit TConnect_Options(TForm1* mainWindow, QWidget* parent = nullptr);
    ~TConnect_Options() override;

    // "Оповещать"; the tray menu's notify toggle sets it too.
    QCheckBox* CheckBox1 = nullptr;

    // The dialog's own connection: every check and registration opens and closes it.
    DbConnection Connex2;
    DbQuery query{Connex2};

    static constexpr std::uint32_t MillisecondsPerMinute = 60000;

  signals:
    // Left without confirming before the client was ever configured: the application ends
    // once the dialog has returned, without saving the settings.
    void applicationTerminated();

  public slots:
    void EdHostChange();
    void EdLoginChange();
    void EdPasswdChange();
    void Prov_btnClick();
    void ok_btnClick();
    void Cancel_BTNClick();
    void Reg_btnClick();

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
    void Check();
    void Confirm();
    void Register();
    void connectControls();

    std::unique_ptr<Ui::TConnect_Options> ui;
    TForm1* Form1;
};
