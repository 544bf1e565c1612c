// The upgrade's helper programs together: kivo-make-image writes an image,
// kivo-update-server serves it from a folder, kivo-sim plays the loader and
// writes what it received, and kivo-assistant --upgrade carries it across.

#include "firmwareimage.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Polls in 100 ms steps for up to 10 s until the process has a whole line of output, then returns
// it trimmed; if no line arrives in time, it returns an empty string.
QString firstLine(QProcess &p)
{
    QElapsedTimer t;
    t.start();
    while (!p.canReadLine() && t.elapsed() < 10000)
        p.waitForReadyRead(100);
    return QString::fromUtf8(p.readLine()).trimmed();
}

// Builds the path of a helper program in the KIVO_BIN_DIR build folder, e.g. bin("kivo-sim") gives
// "<KIVO_BIN_DIR>/kivo-sim".
QString bin(const char *name)
{
    return QStringLiteral(KIVO_BIN_DIR) + QLatin1Char('/') + QLatin1String(name);
}

// Writes the bytes to a new file or over an existing one; the caller must have created the folder.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

// QtTest runs the private slots one after another, and each row added by programsTogether_data
// runs programsTogether once.
class TestUpgradeTools : public QObject
{
    Q_OBJECT
private slots:
    void makeImageWritesTheLayout();
    void programsTogether_data();
    void programsTogether();
    void localFileProgramsTogether();
};

void TestUpgradeTools::makeImageWritesTheLayout()
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("f.bin"));
    QProcess p;
    // Each "id:blocks" pair becomes one section, in the order given, as the comparison below with
    // {{2, 3}, {0, 1}} shows.
    p.start(bin("kivo-make-image"), {QStringLiteral("--sections"), QStringLiteral("2:3,0:1"), QStringLiteral("--seed"),
                                     QStringLiteral("4"), QStringLiteral("--final"), QStringLiteral("WXYZ"),
                                     QStringLiteral("--out"), out});
    // waitForFinished returns false if the tool is still running after 10 s.
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitCode(), 0);
    QFile f(out);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray image = f.readAll();
    // The tool and the library builder must agree byte for byte for the same sections, seed and
    // final bytes.
    QCOMPARE(image, sim::makeFirmwareImage({{2, 3}, {0, 1}}, 4, QByteArray("WXYZ")));
    // Written out by hand: section 2 at 1024 with 3 blocks, section 0 after it.
    QCOMPARE(image.size(), 1024 + 4 * 2048);
    // These fixed-offset checks do not use the builder, so they would catch a change in the shared
    // layout code that the comparison above cannot see.
    QCOMPARE(image.mid(128, 4), QByteArray("WXYZ"));
    QCOMPARE(image.mid(256 + 20, 6), QByteArray("\x01\x00\x04\x00\x00\x03", 6));
    QCOMPARE(image.mid(256, 6), QByteArray("\x01\x00\x1C\x00\x00\x01", 6));
    QCOMPARE(image.mid(256 + 10, 1), QByteArray(1, '\0'));
    // Bad layouts are refused.
    p.start(bin("kivo-make-image"), {QStringLiteral("--sections"), QStringLiteral("6:1"), QStringLiteral("--out"), out});
    QVERIFY(p.waitForFinished(10000));
    // A refused layout makes the tool exit with 2, not 0.
    QCOMPARE(p.exitCode(), 2);
}

void TestUpgradeTools::programsTogether_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("hwType");
    QTest::addColumn<QStringList>("simArgs");
    // kind goes to the simulator's --kind, hwType names the server subfolder the assistant should
    // report, and simArgs are added to the simulator's command line.
    QTest::newRow("old loader, zen") << "loader-old" << "KIVO_Zen" << QStringList{"--loader-type", "21"};
    QTest::newRow("current loader, one bad block") << "loader" << "KIVO_DuoBX"
                                                   << QStringList{"--loader-type", "41", "--loader-imu", "41",
                                                                  "--loader-variant", "7", "--bad-block", "2"};
}

void TestUpgradeTools::programsTogether()
{
    QFETCH(QString, kind);
    QFETCH(QString, hwType);
    QFETCH(QStringList, simArgs);
    QTemporaryDir dir;
    // The server is pointed at the temporary folder and reads one subfolder per hardware type,
    // holding the image, version.txt and an English note.
    QVERIFY(QDir(dir.path()).mkpath(hwType));
    const QList<sim::ImageSection> sections = {{1, 2}, {5, 1}};
    const QByteArray image = sim::makeFirmwareImage(sections, 21);
    writeFile(dir.filePath(hwType + QStringLiteral("/firmware.bin")), image);
    writeFile(dir.filePath(hwType + QStringLiteral("/version.txt")), "4.5.6\n");
    writeFile(dir.filePath(hwType + QStringLiteral("/note.en.txt")), "What is new.");
    const QString received = dir.filePath(QStringLiteral("received.bin"));

    QProcess server, loader, assistant;
    server.start(bin("kivo-update-server"), {QStringLiteral("--folder"), dir.path()});
    // Server and simulator start together, and their first output lines are read only after both
    // have been launched.
    loader.start(bin("kivo-sim"), QStringList{QStringLiteral("--kind"), kind, QStringLiteral("--loader-out"), received}
                                      + simArgs);
    // The server's first line is its base URL and the simulator's first line is the port the
    // assistant connects to.
    const QString url = firstLine(server);
    const QString port = firstLine(loader);
    QVERIFY(url.startsWith(QLatin1String("http://127.0.0.1:")));
    QVERIFY(!port.isEmpty());
    assistant.start(bin("kivo-assistant"), {QStringLiteral("--upgrade"), QStringLiteral("--port"), port,
                                            QStringLiteral("--channel"), QStringLiteral("stable"),
                                            QStringLiteral("--update-server"), url});
    QVERIFY(assistant.waitForFinished(60000));
    const QString out = QString::fromUtf8(assistant.readAllStandardOutput());
    // Standard error goes into the failure message so the assistant's own error is shown.
    QVERIFY2(assistant.exitCode() == 0, qPrintable(assistant.readAllStandardError()));
    QVERIFY(out.contains(QStringLiteral("Hardware type: ") + hwType));
    QVERIFY(out.contains(QStringLiteral("Newest version: 4.5.6")));
    QVERIFY(out.contains(QStringLiteral("What is new.")));
    // QTRY_VERIFY polls because the simulator may still be writing the received file after the
    // assistant has exited.
    QTRY_VERIFY(QFile::exists(received));
    QFile f(received);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // loaderStream gives the bytes a loader should receive for these sections of this image.
    QCOMPARE(f.readAll(), sim::loaderStream(sections, image));
    // The server and the simulator keep running until killed; waiting afterwards lets them end
    // before the temporary folder is removed.
    server.kill();
    loader.kill();
    server.waitForFinished();
    loader.waitForFinished();
}

// The demo's upgrade from a local file, without any server: kivo-make-image
// writes the file as scripts/run does, kivo-sim plays the loader and
// kivo-assistant --upgrade --firmware carries the file across.
void TestUpgradeTools::localFileProgramsTogether()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("demo-firmware.bin"));
    const QString received = dir.filePath(QStringLiteral("received.bin"));
    QProcess make, loader, assistant;
    make.start(bin("kivo-make-image"), {QStringLiteral("--sections"), QStringLiteral("0:4,1:24,2:6"),
                                        QStringLiteral("--seed"), QStringLiteral("7"), QStringLiteral("--out"), file});
    QVERIFY(make.waitForFinished(10000));
    QCOMPARE(make.exitCode(), 0);
    loader.start(bin("kivo-sim"), {QStringLiteral("--kind"), QStringLiteral("loader-dovad"), QStringLiteral("--loader-out"),
                                   received});
    const QString port = firstLine(loader);
    QVERIFY(!port.isEmpty());
    // --firmware hands the assistant the local file, so no update server or channel is involved.
    assistant.start(bin("kivo-assistant"), {QStringLiteral("--upgrade"), QStringLiteral("--port"), port,
                                            QStringLiteral("--firmware"), file, QStringLiteral("--yes")});
    QVERIFY(assistant.waitForFinished(60000));
    const QString out = QString::fromUtf8(assistant.readAllStandardOutput());
    QVERIFY2(assistant.exitCode() == 0, qPrintable(assistant.readAllStandardError() + out));
    QVERIFY(out.contains(QStringLiteral("Sections: 0: 4 blocks, 1: 24 blocks, 2: 6 blocks")));
    QTRY_VERIFY(QFile::exists(received));
    QFile f(received);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The expected stream is rebuilt from the same sections and seed 7 that were passed to
    // kivo-make-image.
    QCOMPARE(f.readAll(), sim::loaderStream({{0, 4}, {1, 24}, {2, 6}}, sim::makeFirmwareImage({{0, 4}, {1, 24}, {2, 6}}, 7)));
    loader.kill();
    loader.waitForFinished();
}

// QTEST_GUILESS_MAIN runs the test under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestUpgradeTools)
#include "tst_upgradetools.moc"
