// One running copy of the program per settings folder: a second start hands over to the first.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// The copy that works in a folder listens on a local socket named after that folder; a copy
// started later for the same folder finds it there, asks it to show its window and ends, so the
// settings file has one writer. Where the build has no local sockets (Qt without its network
// module) every copy runs on its own, as before.
class SingleInstance final : public QObject {
    Q_OBJECT
  public:
    // For the current folder, the one the settings file is read from.
    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when a copy already runs for this folder (it answers on the socket) and has been
    // asked to show itself: this copy should then end. Otherwise a socket left by a copy that
    // did not end cleanly is taken over, this copy listens for later ones, and it is false.
    bool handOverToRunningCopy();

    // The socket's name for a folder: the same for the same folder however it was reached.
    static QString socketName(const QString& folder);

  signals:
    // A later start asked for the window.
    void showRequested();

  private:
    void answer();

    QString name_;
    QLocalServer* server_ = nullptr;
};
