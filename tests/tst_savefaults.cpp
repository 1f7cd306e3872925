// Closing the main window when its settings file cannot be written: the report, the window
// stays open, the old file stays whole, and the next close tries again. When only its folder
// cannot be written, the file is rewritten in place.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/settingsfile.h"
#include "fixture.h"
#include "formdriver.h"
#include "gui/Unit1.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>
#include <optional>
#include <sys/fsuid.h>
#include <unistd.h>

namespace {

// A small tmpfs of its own, so that a test can fill it or make it read-only.
class SmallDisk {
  public:
    SmallDisk() {
        mounted_ = run({"-t", "tmpfs", "-o", "size=16k,mode=0700", "tmpfs", dir_.path()});
    }
    ~SmallDisk() {
        if (mounted_)
            QProcess::execute(QStringLiteral("umount"), {dir_.path()});
    }
    bool mounted() const { return mounted_; }
    QString path() const { return dir_.path(); }
    bool makeReadOnly() { return run({"-o", "remount,ro", dir_.path()}); }
    bool makeWritable() { return run({"-o", "remount,rw", dir_.path()}); }
    void fill() const {
        QFile filler(filler_());
        if (!filler.open(QIODevice::WriteOnly))
            return;
        const QByteArray block(512, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    void empty() const { QFile::remove(filler_()); }

  private:
    QString filler_() const { return dir_.filePath(QStringLiteral("filler")); }
    static bool run(QStringList arguments) {
        return QProcess::execute(QStringLiteral("mount"), arguments) == 0;
    }
    QTemporaryDir dir_;
    bool mounted_ = false;
};

const QByteArray OldFile("old.host\r\nvasya\r\nsecret\r\n120000\r\n1\r\n");
const QString FileName = QString::fromLatin1(SettingsFileName);

// Under root, this thread meets files as the user "nobody" until the end of the scope: the
// file-system ids change, and with them go root's powers over permissions. Other users act as
// themselves.
class FilesAsNobody {
  public:
    static constexpr unsigned Nobody = 65534;
    FilesAsNobody() {
        if (!asRoot_)
            return;
        setfsgid(Nobody);
        setfsuid(Nobody);
    }
    ~FilesAsNobody() {
        if (!asRoot_)
            return;
        setfsuid(0);
        setfsgid(0);
    }
    bool asRoot() const { return asRoot_; }

  private:
    bool asRoot_ = geteuid() == 0;
};

} // namespace

class TestSaveFaults : public QObject {
    Q_OBJECT

  private slots:
    // A user who owns the settings file but not its folder: no new file can be made beside the
    // old one, so the old one is rewritten in place, and the window closes.
    void savesInPlaceWhereOnlyTheFolderIsReadOnly() {
        ClientFixture fixture;
        // Others may pass through the scratch folder to the settings folder inside.
        QVERIFY(QFile::setPermissions(fixture.dir.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                              QFile::ExeOwner | QFile::ReadOther |
                                                              QFile::ExeOther));
        const QString folder = fixture.dir.file(QStringLiteral("settings"));
        QVERIFY(QDir().mkdir(folder));
        QVERIFY(QDir::setCurrent(folder));
        const auto back = qScopeGuard([&] { QDir::setCurrent(fixture.dir.path()); });
        WriteSettingsFile(TestServer::deadHost());
        QVERIFY(QFile::setPermissions(FileName, QFile::ReadOwner | QFile::WriteOwner));
        if (geteuid() == 0)
            QCOMPARE(::chown(FileName.toLocal8Bit().constData(), FilesAsNobody::Nobody,
                             FilesAsNobody::Nobody),
                     0);
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner |
                                                  QFile::ReadOther | QFile::ExeOther));
        const auto writable = qScopeGuard([&] {
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        });

        bool closed = false;
        {
            // The whole session is the user's, from reading the file at start to closing.
            const FilesAsNobody asTheUser;
            TForm1 window(new RecordingTray);
            QVERIFY(startFinished(window));
            QCOMPARE(fixture.boxes.errors().size(), 1); // the start-up's fill: nothing listens
            fixture.boxes.clear();
            window.show();
            ClientSettings.Host = QStringLiteral("new.host");
            ClientSettings.Notify = false;
            // Without root's powers the folder takes no new file.
            QVERIFY(!QFile(QStringLiteral("probe")).open(QIODevice::WriteOnly));
            closed = window.close();
        }
        QVERIFY2(fixture.boxes.boxes.isEmpty(), qPrintable(fixture.boxes.errors().join(u'|')));
        QVERIFY(closed);
        QCOMPARE(ReadSettingsFile(), QByteArray("new.host\r\nvasya\r\nsecret\r\n60000\r\n0\r\n"));
        QCOMPARE(QFile::permissions(FileName) &
                     ~(QFile::ReadUser | QFile::WriteUser | QFile::ReadOwner | QFile::WriteOwner),
                 QFile::Permissions());
        QCOMPARE(QDir().entryList(QDir::Files | QDir::Hidden), QStringList({FileName}));
    }

    void failedSaveKeepsWindowAndOldFile_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("report");
        QTest::addColumn<bool>("oldFileStays"); // an old file is there to be kept whole
        QTest::newRow("file replaced by a folder") << "folder"
                                                   << "File is a folder." << false;
        QTest::newRow("working folder deleted") << "deleted folder"
                                                << "File not found." << false;
        QTest::newRow("link to a folder that is gone") << "dangling link"
                                                       << "File not found." << false;
        // With a writable file the save goes in place (savesInPlaceWhereOnlyTheFolderIsReadOnly).
        QTest::newRow("read-only folder and file") << "readonly folder"
                                                   << "File access denied." << true;
        QTest::newRow("full disk") << "full"
                                   << "Disk full." << true;
        QTest::newRow("read-only file system") << "readonly fs"
                                               << "File access denied." << true;
    }
    void failedSaveKeepsWindowAndOldFile() {
        QFETCH(QString, fault);
        const bool onOwnDisk = fault == QLatin1String("full") || fault == "readonly fs";
        if (onOwnDisk && !MachineTestsAllowed())
            QSKIP("mounts a file system: set KV_MACHINE_TESTS=1 (scripts/test.sh does)");
        std::unique_ptr<SmallDisk> disk;
        if (onOwnDisk) {
            disk = std::make_unique<SmallDisk>();
            QVERIFY2(disk->mounted(), "cannot mount a tmpfs");
        }
        ClientFixture fixture;
        // A folder of its own where the test deletes it.
        const QString folder = disk ? disk->path()
                               : fault == "deleted folder"
                                   ? fixture.dir.file(QStringLiteral("work"))
                                   : fixture.dir.path();
        QDir().mkpath(folder);
        QDir::setCurrent(folder);
        // Out of the small disk again before it is unmounted, however the test ends.
        const auto back = qScopeGuard([&] { QDir::setCurrent(fixture.dir.path()); });
        WriteSettingsBytes(OldFile);
        ClientSettings.Host = TestServer::deadHost(); // start-up's fill fails, reported
        TForm1 window(new RecordingTray);
        QVERIFY(startFinished(window));
        fixture.boxes.clear();
        window.show();
        ClientSettings.Host = QStringLiteral("new.host");

        // The fault, and how it goes away again.
        std::function<void()> clear;
        if (fault == QLatin1String("folder")) {
            QVERIFY(QFile::remove(FileName));
            QVERIFY(QDir().mkdir(FileName));
            clear = [] { QDir().rmdir(FileName); };
        } else if (fault == QLatin1String("deleted folder")) {
            QVERIFY(QDir(folder).removeRecursively());
            // The client goes on in a new folder of the same name.
            clear = [folder] {
                QDir().mkpath(folder);
                QDir::setCurrent(folder);
            };
        } else if (fault == QLatin1String("dangling link")) {
            const QString gone = fixture.dir.file(QStringLiteral("gone"));
            QVERIFY(QFile::remove(FileName));
            QVERIFY(QFile::link(gone + u'/' + FileName, FileName));
            clear = [gone] { QDir().mkdir(gone); };
        } else if (fault == QLatin1String("readonly folder")) {
            // Under root the save runs as "nobody", who owns the file and may pass the folder.
            if (geteuid() == 0)
                QCOMPARE(::chown(FileName.toLocal8Bit().constData(), FilesAsNobody::Nobody,
                                 FilesAsNobody::Nobody),
                         0);
            QFile::setPermissions(FileName, QFile::ReadOwner);
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther |
                                              QFile::ExeOther);
            // The next try is the test's own user's again, with the file given back to it.
            clear = [folder] {
                QFile::setPermissions(folder,
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
                QFile::setPermissions(FileName, QFile::ReadOwner | QFile::WriteOwner);
                if (geteuid() == 0)
                    QCOMPARE(::chown(FileName.toLocal8Bit().constData(), 0, 0), 0);
            };
        } else if (fault == QLatin1String("full")) {
            disk->fill();
            clear = [&disk] { disk->empty(); };
        } else {
            QVERIFY(disk->makeReadOnly());
            clear = [&disk] { disk->makeWritable(); };
        }

        {
            std::optional<FilesAsNobody> asTheUser;
            if (fault == QLatin1String("readonly folder"))
                asTheUser.emplace();
            QVERIFY(!window.close());
        }
        QVERIFY(window.isVisible());
        QTEST(fixture.boxes.errors().value(0), "report");
        QCOMPARE(fixture.boxes.errors().size(), 1);
        QFETCH(bool, oldFileStays);
        if (oldFileStays) {
            QCOMPARE(ReadSettingsFile(), OldFile);
            // No stray temporary file beside it.
            QCOMPARE(QDir().entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("KVGames")),
                     QStringList({FileName}));
        }

        // Closing again tries the save again.
        clear();
        QVERIFY(window.close());
        QVERIFY(ReadSettingsFile().startsWith("new.host\r\n"));
    }
};

QTEST_MAIN(TestSaveFaults)
#include "tst_savefaults.moc"
