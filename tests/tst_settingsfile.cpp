// The settings file: how each kind of file reads, what is written, and failed saves.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/apperror.h"
#include "core/codepage.h"
#include "core/settingsfile.h"
#include "scratch.h"

#include <QDir>
#include <QFile>
#include <QTest>
#ifdef Q_OS_WIN
#include <qt_windows.h>
#else
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#endif
#include <functional>
#include <optional>

// Tests that build a ScratchDir use relative names such as SettingsFileName, "step" and "dotfiles"
// inside it, and the report text in one test names those files as sitting in the working folder.
// Most tests reset the global ClientSettings before loading.
class TestSettingsFile : public QObject {
    Q_OBJECT

  private slots:
    // The file is read as five lines: host, user, password, interval and notify. The last two are
    // numbers, and notify is true for any non-zero value. The rows also cover line endings, blanks
    // kept in the text lines, and how the numbers are read.
    void reads_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<uint>("interval");
        QTest::addColumn<bool>("notify");

        const QString h = QStringLiteral("db.example");
        QTest::newRow("plain") << QByteArray("db.example\r\nvasya\r\nsecret\r\n120000\r\n0\r\n")
                               << h << "vasya"
                               << "secret" << 120000u << false;
        QTest::newRow("LF only") << QByteArray("db.example\nvasya\nsecret\n60000\n1\n") << h
                                 << "vasya"
                                 << "secret" << 60000u << true;
        QTest::newRow("password with blanks")
            << QByteArray("db.example\r\n u s \r\n  p a s s  \r\n60000\r\n1\r\n") << h << " u s "
            << "  p a s s  " << 60000u << true;
        // -1 wraps into an unsigned 32-bit value, 4294967295.
        QTest::newRow("-1 is the top of 32 bits")
            << QByteArray("db.example\r\nu\r\np\r\n-1\r\n1\r\n") << h << "u"
            << "p" << 4294967295u << true;
        QTest::newRow("$ hex") << QByteArray("db.example\r\nu\r\np\r\n$1F\r\n$0\r\n") << h << "u"
                               << "p" << 31u << false;
        QTest::newRow("0x hex") << QByteArray("db.example\r\nu\r\np\r\n0x10\r\n0X1\r\n") << h << "u"
                                << "p" << 16u << true;
        // 4294967297 is 2^32 + 1. Only the low 32 bits are kept, giving 1.
        QTest::newRow("64-bit cut to low 32 bits")
            << QByteArray("db.example\r\nu\r\np\r\n4294967297\r\n1\r\n") << h << "u"
            << "p" << 1u << true;
        QTest::newRow("64-bit hex cut")
            << QByteArray("db.example\r\nu\r\np\r\n$FFFFFFFFFFFFFFFF\r\n1") << h << "u"
            << "p" << 4294967295u << true;
        QTest::newRow("sign and blanks, rest of line skipped")
            << QByteArray("db.example\r\nu\r\np\r\n  \t+300000 minutes\r\n -2 x\r\n") << h << "u"
            << "p" << 300000u << true;
        QTest::newRow("empty line 4 takes line 5")
            << QByteArray("db.example\r\nu\r\np\r\n\r\n0\r\n1\r\n") << h << "u"
            << "p" << 0u << true;
        // 32 zeros followed by 77 read as 0. Compare the 33-character run that fails in
        // badNumbers.
        QTest::newRow("run of 32 zeros then more")
            << QByteArray("db.example\r\nu\r\np\r\n" + QByteArray(32, '0') + "77\r\n1\r\n") << h
            << "u"
            << "p" << 0u << true;
        // A CR not followed by LF is dropped from the text, so "db.ex\rample" reads as
        // "db.example".
        QTest::newRow("lone CR left out")
            << QByteArray("db.ex\rample\r\nu\r\np\r\n60000\r\n1\r\n") << h << "u"
            << "p" << 60000u << true;
        // Missing lines leave their fields empty, 0 or false, and raise no error.
        QTest::newRow("ends early") << QByteArray("db.example\r\nu") << h << "u"
                                    << "" << 0u << false;
        // Even an empty file counts as a read file: FirstRun is cleared for every row, as reads()
        // checks.
        QTest::newRow("empty file") << QByteArray() << ""
                                    << ""
                                    << "" << 0u << false;
        QTest::newRow("lines after the fifth ignored")
            << QByteArray("db.example\r\nu\r\np\r\n60000\r\n1\r\nmore\r\nlines") << h << "u"
            << "p" << 60000u << true;
        QTest::newRow("Windows-1251 texts")
            << (ToCodePage(QStringLiteral("хост")) + "\r\n" + ToCodePage(QStringLiteral("Вася")) +
                "\r\n" + ToCodePage(QStringLiteral("пароль")) + "\r\n60000\r\n1\r\n")
            << "хост"
            << "Вася"
            << "пароль" << 60000u << true;
    }
    // Each row writes its bytes to a fresh scratch folder and loads them into a freshly reset
    // ClientSettings.
    void reads() {
        QFETCH(QByteArray, content);
        ScratchDir dir;
        WriteSettingsBytes(content);
        ClientSettings = TClientSettings{};
        LoadSettings();
        QTEST(ClientSettings.Host, "host");
        QTEST(ClientSettings.UserName, "user");
        QTEST(ClientSettings.Password, "password");
        QTEST(static_cast<uint>(ClientSettings.Interval), "interval");
        QTEST(ClientSettings.Notify, "notify");
        QVERIFY(!ClientSettings.FirstRun);
    }

    void badNumbers_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<std::optional<uint>>("interval"); // nullopt: kept from before
        QTest::addColumn<bool>("notify");
        QTest::newRow("letters on line 4")
            << QByteArray("h\r\nu\r\np\r\nsixty\r\n0\r\n") << std::optional<uint>() << true;
        // 9223372036854775808 is 2^63, one past the largest signed 64-bit value.
        QTest::newRow("64-bit overflow")
            << QByteArray("h\r\nu\r\np\r\n9223372036854775808\r\n0\r\n") << std::optional<uint>()
            << true;
        QTest::newRow("33-character run does not convert")
            << QByteArray("h\r\nu\r\np\r\n" + QByteArray(33, '1') + "\r\n0\r\n")
            << std::optional<uint>() << true;
        QTest::newRow("bare $") << QByteArray("h\r\nu\r\np\r\n$\r\n0\r\n") << std::optional<uint>()
                                << true;
        QTest::newRow("32-bit overflow on line 5")
            << QByteArray("h\r\nu\r\np\r\n120000\r\n2147483648\r\n") << std::optional<uint>(120000)
            << true;
        QTest::newRow("sign alone on line 5")
            << QByteArray("h\r\nu\r\np\r\n120000\r\n-\r\n") << std::optional<uint>(120000) << true;
    }
    void badNumbers() {
        QFETCH(QByteArray, content);
        QFETCH(std::optional<uint>, interval);
        ScratchDir dir;
        WriteSettingsBytes(content);
        ClientSettings = TClientSettings{};
        ClientSettings.Interval = 777;
        try {
            LoadSettings();
            QFAIL("no error");
        } catch (const InOutError& e) {
            // Bad numeric input surfaces as InOutError code 106 with its fixed text.
            QCOMPARE(e.code(), 106);
            QCOMPARE(e.text(), QStringLiteral("Invalid numeric input"));
        }
        // What was read before the bad number stays; the client is still unconfigured.
        QCOMPARE(ClientSettings.Host, QStringLiteral("h"));
        QCOMPARE(ClientSettings.Password, QStringLiteral("p"));
        QCOMPARE(ClientSettings.Interval, interval.value_or(777));
        QTEST(ClientSettings.Notify, "notify");
        // A file that fails to load leaves the client on its first run.
        QVERIFY(ClientSettings.FirstRun);
    }

    // No file is not an error: the defaults stay, with FirstRun set, an interval of 60000 ms and
    // notify on.
    void missingFileIsFirstRun() {
        ScratchDir dir;
        ClientSettings = TClientSettings{};
        LoadSettings();
        QVERIFY(ClientSettings.FirstRun);
        QCOMPARE(ClientSettings.Interval, 60000u);
        QVERIFY(ClientSettings.Notify);
    }

    // Written where only the user may make names, and where everyone may (a sticky folder such
    // as /tmp, where a new file is made only where nothing is yet).
    void writesFiveCrLfLinesReadableByOwnerOnly_data() {
        QTest::addColumn<bool>("sharedFolder");
        QTest::newRow("own folder") << false;
        QTest::newRow("shared sticky folder") << true;
    }
    void writesFiveCrLfLinesReadableByOwnerOnly() {
        QFETCH(bool, sharedFolder);
        ScratchDir dir;
        if (sharedFolder) {
#ifdef Q_OS_WIN
            QSKIP("Windows has no sticky folders");
#else
            // 01777 gives everyone full access to the folder, plus the sticky bit.
            QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 01777) == 0);
#endif
        }
        ClientSettings = TClientSettings{};
        ClientSettings.Host = QStringLiteral("сервер:3306");
        ClientSettings.UserName = QStringLiteral("Вася");
        ClientSettings.Password = QStringLiteral(" два  слова ");
        ClientSettings.Interval = 300000;
        ClientSettings.Notify = false;
        // The Cyrillic texts and the inner and outer blanks of the password must all be written
        // unchanged, in the code page ToCodePage produces.
        SaveSettings();
        const QString path = QString::fromLatin1(SettingsFileName);
        QCOMPARE(ReadSettingsFile(), ToCodePage(QStringLiteral("сервер:3306\r\nВася\r\n два  слова "
                                                               "\r\n300000\r\n0\r\n")));
#ifndef Q_OS_WIN
        // Windows has no such bits: the user's own application-data folder, where the program
        // runs there, keeps the file private through its access list.
        QCOMPARE(QFile::permissions(path) &
                     ~(QFile::ReadUser | QFile::WriteUser | QFile::ReadOwner | QFile::WriteOwner),
                 QFile::Permissions());
#endif
        // LoadSettingsFile reads into the given struct, so the round trip does not disturb the
        // global ClientSettings.
        TClientSettings back;
        LoadSettingsFile(path, back);
        QCOMPARE(back.UserName, ClientSettings.UserName);
        QCOMPARE(back.Password, ClientSettings.Password);
        QCOMPARE(back.Interval, 300000u);
        QVERIFY(!back.Notify);
    }

#ifndef Q_OS_WIN
    // Another user's link or file, or one in a folder where others may replace it, in a working
    // folder everyone may write to (as /tmp): neither read at start nor written at close, when
    // it is there from the start or swapped in between. What it leads to is left untouched.
    void anotherUsersFileNeitherReadNorWritten_data() {
        // fault picks what plant() builds, culprit is the file the refusal names, relative to the
        // scratch folder, and why is the reason given in the refusal's text.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("culprit"); // what the report names, in the working folder
        QTest::addColumn<QString>("why");
        QTest::newRow("another user's link") << "link"
                                             << "KVGames.cfg"
                                             << "is owned by nobody";
        QTest::newRow("another user's link behind the user's own") << "chain"
                                                                   << "step"
                                                                   << "is owned by nobody";
        QTest::newRow("another user's file") << "file"
                                             << "KVGames.cfg"
                                             << "is owned by nobody";
        QTest::newRow("the user's file others may write") << "writable file"
                                                          << "KVGames.cfg"
                                                          << "is writable by other users";
        QTest::newRow("the user's file in a folder others may write, no sticky bit")
            << "open folder"
            << "."
            << "is writable by other users";
    }
    void anotherUsersFileNeitherReadNorWritten() {
        QFETCH(QString, fault);
        QFETCH(QString, culprit);
        QFETCH(QString, why);
        // Giving a file to another user needs root, so without root the test is skipped.
        if (geteuid() != 0)
            QSKIP("needs root to give a file to another user");
        ScratchDir dir;
        const QString file = QString::fromLatin1(SettingsFileName);
        const QByteArray own("own.host\r\nvasya\r\nsecret\r\n120000\r\n1\r\n");
        // The contents of the file the planted links lead to. At the end they must be unchanged.
        const QByteArray victimBytes("echo the user's own shell start-up\n");
        const QString victim = dir.file(QStringLiteral("home/.bashrc"));
        QVERIFY(QDir().mkdir(dir.file(QStringLiteral("home"))));
        {
            QFile out(victim);
            QVERIFY(out.open(QIODevice::WriteOnly) && out.write(victimBytes) > 0);
        }
        // lchown changes the owner of a link itself rather than of its target, so only the planted
        // entry changes hands.
        const auto giveToNobody = [](const QString& path) {
            return ::lchown(QFile::encodeName(path).constData(), 65534, 65534) == 0;
        };
        const auto setFolderMode = [&](mode_t mode) {
            return ::chmod(QFile::encodeName(dir.path()).constData(), mode) == 0;
        };
        // Rebuilds the fault at the settings path each time it is called. QFile::link(target,
        // name) creates name pointing at target.
        const auto plant = [&] {
            QFile::remove(file);
            if (fault == QLatin1String("link")) {
                QVERIFY(QFile::link(victim, file));
                QVERIFY(giveToNobody(file));
            } else if (fault == QLatin1String("chain")) {
                QFile::remove(QStringLiteral("step"));
                QVERIFY(QFile::link(QStringLiteral("step"), file));
                QVERIFY(QFile::link(victim, QStringLiteral("step")));
                QVERIFY(giveToNobody(QStringLiteral("step")));
            } else if (fault == QLatin1String("file")) {
                WriteSettingsBytes("attacker.host\r\nvasya\r\nsecret\r\n60000\r\n1\r\n");
                QVERIFY(giveToNobody(file));
            } else if (fault == QLatin1String("writable file")) {
                WriteSettingsBytes(own);
                QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner |
                                                        QFile::ReadOther | QFile::WriteOther));
            } else {
                WriteSettingsBytes(own);
                QVERIFY(setFolderMode(0777));
            }
        };
        // The expected refusal: InOutError's text, the cleaned path of the culprit, and the
        // reason. With culprit "." this is the scratch folder itself.
        const QString report = QStringLiteral("File access denied: %1 %2")
                                   .arg(QDir::cleanPath(dir.file(culprit)), why);
        // Returns the error's text, or "no error" if the call succeeded, so that QCOMPARE shows
        // which of the two happened.
        const auto refused = [&](const std::function<void()>& loadOrSave) {
            try {
                loadOrSave();
                return QStringLiteral("no error");
            } catch (const InOutError& e) {
                return e.text();
            }
        };

        // There from the start.
        QVERIFY(setFolderMode(01777));
        plant();
        // A failing QVERIFY inside plant() returns only from the lambda, so the test checks for it
        // here and stops.
        if (QTest::currentTestFailed())
            return;
        ClientSettings = TClientSettings{};
        QCOMPARE(refused(LoadSettings), report);
        QVERIFY(ClientSettings.FirstRun);
        QVERIFY(ClientSettings.Host.isEmpty());

        // Swapped in after a good start.
        QVERIFY(setFolderMode(01777));
        QFile::remove(file);
        WriteSettingsBytes(own);
        LoadSettings();
        QCOMPARE(ClientSettings.Host, QStringLiteral("own.host"));
        plant();
        if (QTest::currentTestFailed())
            return;
        // A changed host, so that any write which got through would show up in the file.
        ClientSettings.Host = QStringLiteral("new.host");
        QCOMPARE(refused(SaveSettings), report);
        // The save must not replace a planted link with a regular file: links stay links, and
        // plain files stay plain.
        QCOMPARE(QFileInfo(file).isSymLink(), fault == "link" || fault == "chain");
        QVERIFY(!ReadSettingsFile().contains("new.host"));

        // The file the links lead to must be left untouched.
        QFile bashrc(victim);
        QVERIFY(bashrc.open(QIODevice::ReadOnly));
        QCOMPARE(bashrc.readAll(), victimBytes);
    }

    // Settings kept elsewhere through the user's own link: read through it, and the save
    // replaces what it leads to, the link staying a link; a sticky folder others may write to
    // is no obstacle.
    void ownLinkReadAndWrittenThrough() {
        ScratchDir dir;
        const QString file = QString::fromLatin1(SettingsFileName);
        // A sticky folder anyone may write to. Here it must not block the user's own links.
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 01777) == 0);
        QVERIFY(QDir().mkdir(QStringLiteral("dotfiles")));
        // The hard-coded "dotfiles/KVGames.cfg" in the link below must name the same file as this
        // path, so the test assumes SettingsFileName is "KVGames.cfg".
        const QString kept = QStringLiteral("dotfiles/") + file;
        QVERIFY(QFile::link(QStringLiteral("dotfiles/KVGames.cfg"), QStringLiteral("step")));
        QVERIFY(QFile::link(QStringLiteral("step"), file));
        {
            QFile out(kept);
            QVERIFY(out.open(QIODevice::WriteOnly) &&
                    out.write("kept.host\r\nvasya\r\nsecret\r\n120000\r\n1\r\n") > 0);
        }
        ClientSettings = TClientSettings{};
        LoadSettings();
        QCOMPARE(ClientSettings.Host, QStringLiteral("kept.host"));
        QVERIFY(!ClientSettings.FirstRun);

        ClientSettings.Host = QStringLiteral("new.host");
        // The save writes through both links: file and "step" remain links, and the file they lead
        // to gets the new contents.
        SaveSettings();
        QVERIFY(QFileInfo(file).isSymLink());
        QVERIFY(QFileInfo(QStringLiteral("step")).isSymLink());
        QFile back(kept);
        QVERIFY(back.open(QIODevice::ReadOnly));
        QCOMPARE(back.readAll(), QByteArray("new.host\r\nvasya\r\nsecret\r\n120000\r\n1\r\n"));
    }
#endif

    // The fixed table of codes with texts of their own. Any other code reads as "I/O error"
    // followed by the code.
    void errorTexts_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("2") << 2 << "File not found";
        QTest::newRow("3") << 3 << "Invalid filename";
        QTest::newRow("4") << 4 << "Too many open files";
        QTest::newRow("5") << 5 << "File access denied";
        QTest::newRow("100") << 100 << "Read beyond end of file";
        QTest::newRow("101") << 101 << "Disk full";
        QTest::newRow("106") << 106 << "Invalid numeric input";
        QTest::newRow("150") << 150 << "File is a folder";
        QTest::newRow("other") << 32 << "I/O error 32";
    }
    void errorTexts() {
        QFETCH(int, code);
        QTEST(InOutError(code).text(), "text");
    }

    // Each system error reads as what happened; one without a text of its own is "I/O error"
    // with a number that no code of the table shares (EIO is 5, "File access denied" there).
    void systemErrorTexts_data() {
        QTest::addColumn<int>("err");
        QTest::addColumn<QString>("text");
#ifdef Q_OS_WIN
        // Windows reports the Windows API's error numbers.
        QTest::newRow("FILE_NOT_FOUND") << int(ERROR_FILE_NOT_FOUND) << "File not found";
        QTest::newRow("PATH_NOT_FOUND") << int(ERROR_PATH_NOT_FOUND) << "Invalid filename";
        QTest::newRow("INVALID_NAME") << int(ERROR_INVALID_NAME) << "Invalid filename";
        QTest::newRow("TOO_MANY_OPEN_FILES")
            << int(ERROR_TOO_MANY_OPEN_FILES) << "Too many open files";
        QTest::newRow("ACCESS_DENIED") << int(ERROR_ACCESS_DENIED) << "File access denied";
        QTest::newRow("SHARING_VIOLATION") << int(ERROR_SHARING_VIOLATION) << "File access denied";
        QTest::newRow("DISK_FULL") << int(ERROR_DISK_FULL) << "Disk full";
        QTest::newRow("HANDLE_DISK_FULL") << int(ERROR_HANDLE_DISK_FULL) << "Disk full";
        QTest::newRow("CRC") << int(ERROR_CRC) << "I/O error 1023";
#else
        QTest::newRow("ENOENT") << ENOENT << "File not found";
        QTest::newRow("ENOTDIR") << ENOTDIR << "Invalid filename";
        QTest::newRow("ENAMETOOLONG") << ENAMETOOLONG << "Invalid filename";
        QTest::newRow("EMFILE") << EMFILE << "Too many open files";
        QTest::newRow("ENFILE") << ENFILE << "Too many open files";
        QTest::newRow("EACCES") << EACCES << "File access denied";
        QTest::newRow("EPERM") << EPERM << "File access denied";
        QTest::newRow("EROFS") << EROFS << "File access denied";
        QTest::newRow("EISDIR") << EISDIR << "File is a folder";
        QTest::newRow("ENOSPC") << ENOSPC << "Disk full";
        QTest::newRow("EDQUOT") << EDQUOT << "Disk full";
        // The Linux rows give 1000 plus the errno value (EIO 5 becomes 1005, EINTR 4 becomes
        // 1004), which keeps these clear of the table's 5 and 4.
        QTest::newRow("EIO") << EIO << "I/O error 1005";
        QTest::newRow("EINTR") << EINTR << "I/O error 1004";
        QTest::newRow("ENETUNREACH") << ENETUNREACH << "I/O error 1101";
#endif
    }

    // codeForSystemError turns an errno value, or a Windows error number, into an InOutError code.
    // The test then compares the text for that code.
    void systemErrorTexts() {
        QFETCH(int, err);
        QTEST(InOutError(InOutError::codeForSystemError(err)).text(), "text");
    }
    // Every system error number from 1 to 4095 that is not in the named list is tried. None may
    // map onto a table code.
    void noSystemErrorBorrowsAnotherCodesText() {
        const QList<int> tableCodes = {2, 3, 4, 5, 100, 101, 106, 150};
#ifdef Q_OS_WIN
        const QList<int> named = {
            ERROR_FILE_NOT_FOUND,      ERROR_PATH_NOT_FOUND,       ERROR_INVALID_NAME,
            ERROR_BAD_PATHNAME,        ERROR_FILENAME_EXCED_RANGE, ERROR_DIRECTORY,
            ERROR_TOO_MANY_OPEN_FILES, ERROR_ACCESS_DENIED,        ERROR_SHARING_VIOLATION,
            ERROR_LOCK_VIOLATION,      ERROR_WRITE_PROTECT,        ERROR_DISK_FULL,
            ERROR_HANDLE_DISK_FULL};
#else
        const QList<int> named = {ENOENT, ENOTDIR, ENAMETOOLONG, ELOOP,   EMFILE, ENFILE, EACCES,
                                  EPERM,  EROFS,   EISDIR,       ETXTBSY, ENOSPC, EDQUOT, EFBIG};
#endif
        for (int err = 1; err < 4096; ++err)
            if (!named.contains(err))
                QVERIFY2(!tableCodes.contains(InOutError::codeForSystemError(err)),
                         qPrintable(QString::number(err)));
    }

    // A read that the device fails (EIO: here /proc/self/mem, which fails a read at offset 0).
    void aFailedReadIsAnIOErrorNotAccessDenied() {
        ScratchDir dir;
#ifdef Q_OS_WIN
        QSKIP("needs Linux's /proc/self/mem");
#endif
        // The settings name is made a link to /proc/self/mem, so LoadSettings opens it but the
        // read fails.
        QVERIFY(
            QFile::link(QStringLiteral("/proc/self/mem"), QString::fromLatin1(SettingsFileName)));
        ClientSettings = TClientSettings{};
        try {
            LoadSettings();
            QFAIL("no error");
        } catch (const InOutError& e) {
            QCOMPARE(e.text(), QStringLiteral("I/O error 1005"));
        }
        // A failed read leaves the client on its first run.
        QVERIFY(ClientSettings.FirstRun);
    }

    // The report adds a full stop unless the message already ends in '.' or '!'. A '?' still gets
    // one, and an empty message stays empty.
    void errorReportFullStop_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "Disk full"
                                << "Disk full.";
        QTest::newRow("digit") << "I/O error 32"
                               << "I/O error 32.";
        QTest::newRow("question") << "Why?"
                                  << "Why?.";
        QTest::newRow("full stop") << "Done."
                                   << "Done.";
        QTest::newRow("exclamation") << "Stop!"
                                     << "Stop!";
        QTest::newRow("empty") << ""
                               << "";
    }
    void errorReportFullStop() {
        QFETCH(QString, message);
        QTEST(ErrorReportText(message), "shown");
    }
};

// Runs the tests on a core application with no GUI, since nothing here needs widgets.
QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
