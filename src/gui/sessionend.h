// The end of the user's session, however it reaches the program: the settings file is written
// as at a close of the main window.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

// Besides the main window's close, a session ends by a signal (SIGTERM and SIGHUP at logout,
// SIGINT from a terminal), by the session manager asking the program to save (logout on X11, the
// end of a Windows session), or by the display's connection being lost, after which Qt ends the
// program from inside its event loop. Each of them writes the settings file, as the close does;
// only a client that was never configured writes none, as at a first start left unconfirmed.
// It watches from its making until it is destroyed, which the program's ordinary end does.
class SessionEnd : public QObject {
    Q_OBJECT
  public:
    explicit SessionEnd(QObject* parent = nullptr);
    ~SessionEnd() override;
    SessionEnd(const SessionEnd&) = delete;
    SessionEnd& operator=(const SessionEnd&) = delete;

  signals:
    // A signal asked the program to end: the main window closes as on "Закрыть".
    void closeRequested();

  private:
    void signalArrived();
};
