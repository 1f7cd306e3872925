// A test's working folder and settings file, and whether it may change the machine.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// Whether tests may change this machine (mount file systems, install packages): only when the
// environment says KV_MACHINE_TESTS=1, as scripts/test.sh does.
bool MachineTestsAllowed();

// Runs a test inside a fresh temporary working directory, where the settings file lives.
class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }

  private:
    QTemporaryDir dir_;
    QString previous_;
};

// Writes "KVGames.cfg" in the current folder with exactly these bytes.
void WriteSettingsBytes(const QByteArray& content);
// Writes a settings file that configures the client: its five lines in the code page.
void WriteSettingsFile(const QString& host, const QString& login = QStringLiteral("vasya"),
                       const QString& password = QStringLiteral("secret"), uint intervalMs = 60000,
                       bool notify = true);
// The bytes of "KVGames.cfg" in the current folder, or "<missing>".
QByteArray ReadSettingsFile();
