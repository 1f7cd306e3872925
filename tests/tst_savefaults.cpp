// Closing the main window when its settings file cannot be written: the old file stays whole.
#include "core/settingsfile.h"
#include "gui/Unit1.h"
#include "recorders.h"
#include "testserver.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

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
    void fill() const {
        QFile filler(dir_.filePath(QStringLiteral("filler")));
        if (!filler.open(QIODevice::WriteOnly))
            return;
        const QByteArray block(512, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }

  private:
    static bool run(QStringList arguments) {
        return QProcess::execute(QStringLiteral("mount"), arguments) == 0;
    }
    QTemporaryDir dir_;
    bool mounted_ = false;
};

const QByteArray OldFile("old.host\r\nvasya\r\nsecret\r\n120000\r\n1\r\n");

} // namespace

class TestSaveFaults : public QObject {
    Q_OBJECT

  private slots:
    void failedSaveKeepsWindowAndOldFile_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("report");
        QTest::newRow("full disk") << "full"
                                   << "Disk full.";
        QTest::newRow("read-only file system") << "readonly"
                                               << "File access denied.";
    }
    void failedSaveKeepsWindowAndOldFile() {
        QFETCH(QString, fault);
        SmallDisk disk;
        if (!disk.mounted())
            QSKIP("cannot mount a tmpfs here (needs root)");
        const QString previous = QDir::currentPath();
        QDir::setCurrent(disk.path());
        const auto back = qScopeGuard([&] { QDir::setCurrent(previous); });
        {
            QFile file(QString::fromLatin1(SettingsFileName));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(OldFile);
        }
        RecordingMessages boxes;
        ClientSettings = TClientSettings{};
        ClientSettings.Host = QStringLiteral("127.0.0.1:1"); // start-up's fill fails, reported
        TForm1 window(new RecordingTray);
        boxes.clear();
        window.show();
        ClientSettings.Host = QStringLiteral("new.host");
        if (fault == QLatin1String("full"))
            disk.fill();
        else
            QVERIFY(disk.makeReadOnly());

        QVERIFY(!window.close());
        QVERIFY(window.isVisible());
        QTEST(boxes.errors().value(0), "report");
        QCOMPARE(boxes.errors().size(), 1);
        QFile file(QString::fromLatin1(SettingsFileName));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), OldFile);
        QCOMPARE(QDir().entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("KVGames")),
                 QStringList({QString::fromLatin1(SettingsFileName)}));
        window.setAttribute(Qt::WA_DeleteOnClose, false);
    }
};

QTEST_MAIN(TestSaveFaults)
#include "tst_savefaults.moc"
