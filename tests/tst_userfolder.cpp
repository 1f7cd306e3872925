// The user's own folder: where it is, made when missing, entered, kept, and refused with a report.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/apperror.h"
#include "core/userfolder.h"
#include "scratch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <optional>

namespace {

void makeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
}

QString canonical(const QString& path) {
    return QFileInfo(path).canonicalFilePath();
}

} // namespace

class TestUserFolder : public QObject {
    Q_OBJECT

  private slots:
    void requested_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("requested");

        QTest::newRow("started by hand") << QStringList{"kvgames"} << false;
        QTest::newRow("from the menu entry") << QStringList{"kvgames", "--user-folder"} << true;
        // Qt's own options and anything unknown neither hide the option nor end the program.
        QTest::newRow("among other arguments")
            << QStringList{"kvgames", "-platform", "offscreen", "--unknown", "--user-folder"}
            << true;
        QTest::newRow("a file of that name") << QStringList{"kvgames", "user-folder"} << false;
    }
    void requested() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, requested);
        QCOMPARE(UserFolderRequested(arguments), requested);
    }

    // The folder the system itself names for the user's roaming settings, or the XDG one, and
    // nothing the installing user or the program's own name would change.
    void userFolderIsTheSystems() {
#ifdef Q_OS_WIN
        const QString roaming = qEnvironmentVariable("APPDATA");
        QVERIFY(!roaming.isEmpty());
        QCOMPARE(canonical(UserFolder() + QStringLiteral("/..")), canonical(roaming));
        QCOMPARE(QFileInfo(UserFolder()).fileName(), QStringLiteral("KVGames"));
#else
        ScratchDir scratch;
        const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch.file(QStringLiteral("config"))));
        const QString folder = UserFolder();
        qputenv("XDG_CONFIG_HOME", previous);
        QCOMPARE(folder, scratch.file(QStringLiteral("config/kvgames")));
#endif
    }

    void entered_data() {
        QTest::addColumn<QString>("folder");   // the folder asked for, inside a scratch folder
        QTest::addColumn<QString>("fileAt");   // a plain file put there first, if any
        QTest::addColumn<QString>("folderAt"); // a folder with a settings file put there first
        QTest::addColumn<bool>("entered");

        QTest::newRow("missing, with the folder above it") << "config/kvgames"
                                                           << ""
                                                           << "" << true;
        QTest::newRow("existing, with its settings") << "KVGames"
                                                     << ""
                                                     << "KVGames" << true;
        QTest::newRow("a file in its place") << "KVGames"
                                             << "KVGames"
                                             << "" << false;
        QTest::newRow("a file in the place of the folder above") << "config/kvgames"
                                                                 << "config"
                                                                 << "" << false;
    }
    void entered() {
        QFETCH(QString, folder);
        QFETCH(QString, fileAt);
        QFETCH(QString, folderAt);
        QFETCH(bool, entered);
        ScratchDir scratch;
        const QByteArray settings("db.example\r\nvasya\r\nsecret\r\n60000\r\n1\r\n");
        if (!fileAt.isEmpty())
            makeFile(scratch.file(fileAt), "not a folder");
        if (!folderAt.isEmpty()) {
            QVERIFY(QDir(scratch.path()).mkdir(folderAt));
            makeFile(scratch.file(folderAt + QStringLiteral("/KVGames.cfg")), settings);
        }
        const QString path = scratch.file(folder);

        std::optional<InOutError> error;
        try {
            EnterFolder(path);
        } catch (const InOutError& e) {
            error = e;
        }

        if (!entered) {
            QVERIFY(error);
            // The report names the folder, and the file in the way, as the user would type them.
            for (const QString& name : {path, scratch.file(fileAt)})
                QVERIFY2(error->text().contains(QDir::toNativeSeparators(name)),
                         qPrintable(error->text()));
            QCOMPARE(canonical(QDir::currentPath()), canonical(scratch.path()));
            QVERIFY(QFileInfo(scratch.file(fileAt)).isFile());
            return;
        }
        QVERIFY2(!error, error ? qPrintable(error->text()) : "");
        QCOMPARE(canonical(QDir::currentPath()), canonical(path));
        // The settings file is read from and saved to the current folder: what was there is
        // found there, unchanged.
        QCOMPARE(ReadSettingsFile(), folderAt.isEmpty() ? QByteArray("<missing>") : settings);
#ifdef Q_OS_UNIX
        if (folderAt.isEmpty()) {
            // Made for the password in the settings file: the user's only.
            const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup |
                                              QFile::ExeGroup | QFile::ReadOther |
                                              QFile::WriteOther | QFile::ExeOther;
            QCOMPARE(QFileInfo(path).permissions() & others, QFile::Permissions());
        }
#endif
    }
};

QTEST_GUILESS_MAIN(TestUserFolder)
#include "tst_userfolder.moc"
