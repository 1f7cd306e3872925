// A test's working folder and settings file, and whether it may change the machine.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "scratch.h"

#include "core/codepage.h"
#include "core/settingsfile.h"

#include <QDir>
#include <QFile>
#include <stdexcept>

// Only the exact value "1" allows these tests; an unset variable or any other value gives false.
bool MachineTestsAllowed() {
    return qEnvironmentVariable("KV_MACHINE_TESTS") == QLatin1String("1");
}

// Takes the previous folder in the initialiser, before the switch, and throws if the temporary
// folder could not be made or entered.
ScratchDir::ScratchDir() : previous_(QDir::currentPath()) {
    if (!dir_.isValid() || !QDir::setCurrent(dir_.path()))
        throw std::runtime_error("no scratch directory");
}

ScratchDir::~ScratchDir() {
    // Runs before `dir_` is destroyed, so the process has left the folder before `QTemporaryDir`
    // removes it.
    QDir::setCurrent(previous_);
}

void WriteSettingsBytes(const QByteArray& content) {
    QFile file(QString::fromLatin1(SettingsFileName));
    // Throws when the file cannot be opened or fewer bytes than given were written.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        throw std::runtime_error("cannot write the settings file");
}

void WriteSettingsFile(const QString& host, const QString& login, const QString& password,
                       uint intervalMs, bool notify) {
    // Each of the five lines ends in CRLF, the last one too, e.g. "…\r\n60000\r\n1\r\n" with the
    // defaults.
    const QByteArray crlf("\r\n");
    WriteSettingsBytes(ToCodePage(host) + crlf + ToCodePage(login) + crlf + ToCodePage(password) +
                       crlf + QByteArray::number(intervalMs) + crlf + (notify ? "1" : "0") + crlf);
}

QByteArray ReadSettingsFile() {
    QFile file(QString::fromLatin1(SettingsFileName));
    // Gives "<missing>" instead of an empty result, so an absent file can be told from an empty
    // one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}
