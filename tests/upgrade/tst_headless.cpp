// The headless upgrade, run as the program itself against the simulated
// loader and server in this process.

#include "badimages.h"
#include "bootloader.h"
#include "devicesim.h"
#include "firmwareimage.h"
#include "programrun.h"
#include "updateserver.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

// Each slot runs the real program through runProgram and checks its exit code, standard output and
// error text against a simulated device (sim::DeviceSim) and, where a server is needed, a
// sim::UpdateServer in this process; every _data slot feeds rows to the slot of the same name.
class TestHeadless : public QObject
{
    Q_OBJECT
private slots:
    void upgradesEndToEnd();
    void failures_data();
    void failures();
    void moduleLinesAndVersion_data();
    void moduleLinesAndVersion();
    void channelPicksTheFirmware_data();
    void channelPicksTheFirmware();
    void identificationLimitSparesARunningUpgrade();
    void localFileEndToEnd();
    void localFileRefused_data();
    void localFileRefused();
    void localFileNeedsYes();
    void localFileUsage_data();
    void localFileUsage();
};

namespace {
using Run = ProgramRun;

// Fixes the program to the path given at build time in KIVO_ASSISTANT_PROGRAM, so tests pass only
// arguments; the leading :: picks the global runProgram from programrun.h instead of calling this
// wrapper again.
Run runProgram(const QStringList &args)
{
    return ::runProgram(QStringLiteral(KIVO_ASSISTANT_PROGRAM), args);
}
} // namespace

// The full online path with a hand-controller loader: identify the device, ask the server, print
// the note, send three blocks, then check the loader's bytes and the support log.
void TestHeadless::upgradesEndToEnd()
{
    sim::SimConfig cfg;
    cfg.personality = sim::Personality::LoaderDovad;
    // With the Dovad personality and this type, the program reports "Hardware type: Thumb_Zen",
    // the name the firmware is filed under on the server below.
    cfg.loaderType = 0x21;
    // The version is printed as major, minor and patch in groups of a thousand: 3000012 becomes
    // 3.0.12, as the output check requires.
    cfg.loaderVersion = 3000012;
    sim::DeviceSim device(cfg);
    sim::UpdateServer server;
    QVERIFY(device.start() && server.listen());
    // Section 0 has one block and section 3 has two, three blocks in all, so progress steps by a
    // third of the total.
    const QList<sim::ImageSection> sections = {{0, 1}, {3, 2}};
    const QByteArray image = sim::makeFirmwareImage(sections, 5);
    // The note carries a CRLF and an escape sequence, so the output can show how line ends and
    // control characters are printed.
    server.setFirmware(QStringLiteral("Thumb_Zen"),
                       {QStringLiteral("3.1.0"), QStringLiteral("Line one\r\nLine two \x1b[2J"), QString(), image});
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("upgrade.log"));
    // --log makes the program write the support log that is read back at the end.
    const Run r = runProgram({QStringLiteral("--upgrade"), QStringLiteral("--port"), device.portPath(),
                              QStringLiteral("--channel"), QStringLiteral("development"),
                              QStringLiteral("--update-server"), server.baseUrl(), QStringLiteral("--log"), log});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // SkipEmptyParts drops blank lines, so the last two entries are the last two printed lines.
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(lines.contains(QStringLiteral("Hardware type: Thumb_Zen")));
    QVERIFY(lines.contains(QStringLiteral("Current version: 3.0.12")));
    QVERIFY(lines.contains(QStringLiteral("Newest version: 3.1.0")));
    // The note's lines as they stand; a control character that would act on
    // the terminal is printed as '?'.
    QVERIFY2(r.out.contains(QStringLiteral("Line one\nLine two ?[2J\n")), qPrintable(r.out));
    QVERIFY(!r.out.contains(QStringLiteral("Module")));  // the hand controller has no module list
    // Three blocks give four progress lines: 0 % before the first block, then one after each
    // block, with 33 and 66 rounded down.
    QCOMPARE(lines.filter(QStringLiteral("Upgrading: ")),
             (QStringList{"Upgrading: 0 %", "Upgrading: 33 %", "Upgrading: 66 %", "Upgrading: 100 %"}));
    QCOMPARE(lines.mid(lines.size() - 2), (QStringList{"Firmware upgrade complete.", "Installed version: 3.1.0"}));
    // The Dovad personality is played by a sim::BootLoader, whose record of bytes received is
    // compared with the stream expected for these sections and this image.
    auto *loader = static_cast<sim::BootLoader *>(device.personality());
    QVERIFY(loader->complete());
    QCOMPARE(loader->received(), sim::loaderStream(sections, image));
    // The support log has the loader conversation and the server requests.
    QFile f(log);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    QVERIFY(text.contains("kivo.upgrade"));
    QVERIFY(text.contains("kivo.server"));
    // The server request names the hardware type in its ht parameter, so the log shows which
    // firmware was asked for.
    QVERIFY(text.contains("get_md5?ht=Thumb_Zen&info="));
}

// code is the expected exit status: 1 when the server refuses the MD5 request, 3 when the device
// on the port answers as something other than a boot loader.
void TestHeadless::failures_data()
{
    QTest::addColumn<int>("personality");
    QTest::addColumn<int>("fault");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("md5 refused") << int(sim::Personality::LoaderCurrent) << int(sim::UpdateServer::Fault::NotFound) << 1
                                 << "Error_CannotGetMd5: Can not connect to the server(3).";
    QTest::newRow("not a boot loader") << int(sim::Personality::Gen1Gimbal) << int(sim::UpdateServer::Fault::None) << 3
                                       << "is not in its boot loader (it answered 0x12)";
}

void TestHeadless::failures()
{
    QFETCH(int, personality);
    QFETCH(int, fault);
    QFETCH(int, code);
    QFETCH(QString, message);
    sim::SimConfig cfg;
    cfg.personality = sim::Personality(personality);
    sim::DeviceSim device(cfg);
    sim::UpdateServer server;
    server.setDemo(true);
    QVERIFY(device.start() && server.listen());
    // The fault applies only to get_md5 requests; the Fault::None row leaves the server answering
    // normally.
    server.setFault(sim::UpdateServer::Fault(fault), QStringLiteral("get_md5"));
    const Run r = runProgram({QStringLiteral("--upgrade"), QStringLiteral("--port"), device.portPath(),
                              QStringLiteral("--channel"), QStringLiteral("stable"), QStringLiteral("--update-server"),
                              server.baseUrl()});
    QCOMPARE(r.code, code);
    // The check is contains, not equality, so the error may carry more text around the expected
    // message.
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
}

// Each module line comes from its own bit; a version of 0 is shown as the
// window shows it.
void TestHeadless::moduleLinesAndVersion_data()
{
    QTest::addColumn<int>("modules");
    QTest::addColumn<quint32>("version");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("current");
    // 0x2A is binary 101010, so bits 1, 3 and 5 are set: Camera, Pitch and Yaw are Online, and Imu
    // and Rol are Offline*. Signal is Online in both rows although bit 0 is clear in both.
    QTest::newRow("camera, pitch, yaw") << 0x2A << quint32(2004001)
                                        << QStringList{"Signal Module : Online", "Camera Module : Online",
                                                       "Imu    Module : Offline*", "Pitch  Module : Online",
                                                       "Rol    Module : Offline*", "Yaw    Module : Online"}
                                        << "2.4.1";
    // 0x14 is binary 010100, so bits 2 and 4 give Imu and Rol Online; a version of 0 is printed as
    // "- - -" rather than 0.0.0.
    QTest::newRow("imu, roll; version 0") << 0x14 << quint32(0)
                                          << QStringList{"Signal Module : Online", "Camera Module : Offline*",
                                                         "Imu    Module : Online", "Pitch  Module : Offline*",
                                                         "Rol    Module : Online", "Yaw    Module : Offline*"}
                                          << "- - -";
}

void TestHeadless::moduleLinesAndVersion()
{
    QFETCH(int, modules);
    QFETCH(quint32, version);
    QFETCH(QStringList, lines);
    QFETCH(QString, current);
    sim::SimConfig cfg;
    cfg.personality = sim::Personality::LoaderCurrent;
    cfg.loaderModules = quint8(modules);
    cfg.loaderVersion = version;
    sim::DeviceSim device(cfg);
    sim::UpdateServer server;
    server.setDemo(true);
    QVERIFY(device.start() && server.listen());
    server.setFault(sim::UpdateServer::Fault::NotFound, QStringLiteral("get_md5"));  // no need to go further
    const Run r = runProgram({QStringLiteral("--upgrade"), QStringLiteral("--port"), device.portPath(),
                              QStringLiteral("--channel"), QStringLiteral("stable"), QStringLiteral("--update-server"),
                              server.baseUrl()});
    // Exit 1 is the refused MD5 request, the same outcome as the "md5 refused" row of failures.
    QCOMPARE(r.code, 1);
    const QStringList out = r.out.split(QLatin1Char('\n'));
    // The index must be above 0, so at least one line is printed before the module block.
    const int first = out.indexOf(QStringLiteral("Signal Module : Online"));
    QVERIFY2(first > 0, qPrintable(r.out));
    // Seven lines: the six module lines, then the row of asterisks that closes the block.
    QCOMPARE(out.mid(first, 7), lines + QStringList{"***********************"});
    QVERIFY(out.contains(QStringLiteral("Current version: ") + current));
}

// --channel in any letter case; the stable and the development channel reach
// different firmware, and each installs its own.
void TestHeadless::channelPicksTheFirmware_data()
{
    QTest::addColumn<QString>("channel");
    QTest::addColumn<QString>("version");
    QTest::newRow("Stable") << "Stable" << "5.0.0";
    QTest::newRow("DEVELOPMENT") << "DEVELOPMENT" << "5.1.0-dev";
    QTest::newRow("development") << "development" << "5.1.0-dev";
}

void TestHeadless::channelPicksTheFirmware()
{
    QFETCH(QString, channel);
    QFETCH(QString, version);
    sim::SimConfig cfg;
    cfg.personality = sim::Personality::LoaderCurrent;
    sim::DeviceSim device(cfg);
    sim::UpdateServer server;
    QVERIFY(device.start() && server.listen());
    // One section of two blocks. The two images differ only in the last argument to
    // makeFirmwareImage, and the final comparison checks the loader stream against the image for
    // the expected channel.
    const QList<sim::ImageSection> sections = {{1, 2}};
    const QByteArray stable = sim::makeFirmwareImage(sections, 1);
    const QByteArray development = sim::makeFirmwareImage(sections, 2);
    // The channel argument files each image under its own channel for the same hardware type.
    server.setFirmware(QStringLiteral("KIVO_Fern2"), {QStringLiteral("5.0.0"), QString(), QString(), stable},
                       QStringLiteral("stable"));
    server.setFirmware(QStringLiteral("KIVO_Fern2"),
                       {QStringLiteral("5.1.0-dev"), QString(), QString(), development}, QStringLiteral("development"));
    const Run r = runProgram({QStringLiteral("--upgrade"), QStringLiteral("--port"), device.portPath(),
                              QStringLiteral("--channel"), channel, QStringLiteral("--update-server"),
                              server.baseUrl()});
    QVERIFY2(r.code == 0, qPrintable(r.err + r.out));
    QVERIFY(r.out.contains(QStringLiteral("Newest version: ") + version));
    QVERIFY(r.out.contains(QStringLiteral("Installed version: ") + version));
    // The expected channel comes from the version: only the development firmware ends in -dev. The
    // printed channel is lower case whatever case was typed.
    const bool dev = version.endsWith(QLatin1String("-dev"));
    QVERIFY(r.out.contains(dev ? QStringLiteral("Channel: development") : QStringLiteral("Channel: stable")));
    auto *loader = static_cast<sim::BootLoader *>(device.personality());
    QCOMPARE(loader->received(), sim::loaderStream(sections, dev ? development : stable));
}

// The device must be identified within ten seconds; an upgrade that is
// running by then (here a loader committing its flash for 11 s) goes on.
void TestHeadless::identificationLimitSparesARunningUpgrade()
{
    sim::SimConfig cfg;
    cfg.personality = sim::Personality::LoaderCurrent;
    // The loader holds back its last answer for 11 s, one second past the ten-second
    // identification limit.
    cfg.loaderEndDelayMs = 11000;
    sim::DeviceSim device(cfg);
    sim::UpdateServer server;
    server.setDemo(true);
    QVERIFY(device.start() && server.listen());
    QElapsedTimer t;
    t.start();
    const Run r = runProgram({QStringLiteral("--upgrade"), QStringLiteral("--port"), device.portPath(),
                              QStringLiteral("--channel"), QStringLiteral("stable"), QStringLiteral("--update-server"),
                              server.baseUrl()});
    QVERIFY2(r.code == 0, qPrintable(r.err + r.out));
    // More than 11 s elapsed shows the program waited for the commit instead of quitting at the
    // identification limit.
    QVERIFY(t.elapsed() > 11000);
    // The wait notices start at the third second of silence.
    QVERIFY(r.out.contains(QStringLiteral("The device may still be writing the firmware: waiting, 3 s so far.")));
    QVERIFY(r.out.contains(QStringLiteral("Firmware upgrade complete.")));
}

// No update server at all: the file is checked and shown, the device
// identified, and with --yes the file goes to the loader as a download would.
void TestHeadless::localFileEndToEnd()
{
    sim::SimConfig cfg;
    cfg.personality = sim::Personality::LoaderDovad;
    cfg.loaderType = 0x21;
    sim::DeviceSim device(cfg);
    QVERIFY(device.start());
    QTemporaryDir dir;
    const QList<sim::ImageSection> sections = {{0, 1}, {3, 2}};
    const QByteArray image = sim::makeFirmwareImage(sections, 5);
    const QString file = dir.filePath(QStringLiteral("thumb.bin"));
    // writeFile comes from an included helper and returns false if the file could not be written.
    QVERIFY(writeFile(file, image));
    const QString log = dir.filePath(QStringLiteral("upgrade.log"));
    const Run r = runProgram({QStringLiteral("--upgrade"), QStringLiteral("--port"), device.portPath(),
                              QStringLiteral("--firmware"), file, QStringLiteral("--yes"), QStringLiteral("--log"), log});
    QVERIFY2(r.code == 0, qPrintable(r.err + r.out));
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // 7168 is 1024 bytes ahead of the first block plus three blocks of 2048 bytes: 1024 + 3 ×
    // 2048.
    QVERIFY(lines.contains(QStringLiteral("Size: 7168 bytes")));
    QVERIFY(lines.contains(QStringLiteral("Sections: 0: 1 block, 3: 2 blocks")));
    QVERIFY(lines.contains(QStringLiteral("MD5: ddc94b0fd99b9ba251526c1d818951bb")));
    QVERIFY(lines.contains(QStringLiteral("Hardware type: Thumb_Zen")));
    // A local file carries no hardware type the program can match, so it warns instead of
    // refusing.
    QVERIFY2(r.out.contains(QStringLiteral("cannot check that the firmware file was made for this device (Thumb_Zen)")),
             qPrintable(r.out));
    // No server was used, so no channel is printed.
    QVERIFY(!r.out.contains(QStringLiteral("Channel:")));
    QCOMPARE(lines.filter(QStringLiteral("Upgrading: ")),
             (QStringList{"Upgrading: 0 %", "Upgrading: 33 %", "Upgrading: 66 %", "Upgrading: 100 %"}));
    QCOMPARE(lines.mid(lines.size() - 2),
             (QStringList{"Firmware upgrade complete.",
                          "Installed: the firmware file with MD5 ddc94b0fd99b9ba251526c1d818951bb"}));
    auto *loader = static_cast<sim::BootLoader *>(device.personality());
    QVERIFY(loader->complete());
    QCOMPARE(loader->received(), sim::loaderStream(sections, image));
    // No server was asked for anything.
    QFile f(log);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    QVERIFY(text.contains("kivo.upgrade"));
    // The upgrade part still logs, but no server category appears, because no request was made.
    QVERIFY(!text.contains("kivo.server"));
}

// A file that cannot be sent is refused before the port is touched: the
// device hears nothing at all, not even the scan's probe.
void TestHeadless::localFileRefused_data()
{
    // The name column chooses how the path is made: "bad.bin" is written with the row's bytes, an
    // empty name gives a path never created, "." is the temporary folder itself, an absolute name
    // is used as it stands, and a .fifo name is created as a named pipe.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("key");
    for (const BadImage &b : badImages())
        QTest::newRow(b.name) << QStringLiteral("bad.bin") << b.bytes << QString::fromLatin1(b.key);
    // The missing file and the three rows below carry no bytes; only their kind of path is under
    // test.
    QTest::newRow("no such file") << QString() << QByteArray() << "Error_CannotReadImage";
    QTest::newRow("a folder") << QStringLiteral(".") << QByteArray() << "Error_CannotReadImage";
    // What is no regular file is never opened: a device node may never end,
    // a named pipe blocks the open until a writer comes.
    QTest::newRow("device node") << QStringLiteral("/dev/zero") << QByteArray() << "Error_CannotReadImage";
    QTest::newRow("named pipe") << QStringLiteral("image.fifo") << QByteArray() << "Error_CannotReadImage";
}

void TestHeadless::localFileRefused()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, key);
    sim::SimConfig cfg;
    cfg.personality = sim::Personality::LoaderCurrent;
    sim::DeviceSim device(cfg);
    QVERIFY(device.start());
    QTemporaryDir dir;
    // An empty name becomes missing.bin in the temporary folder, which nothing creates, so the
    // program finds no file.
    QString file = dir.filePath(name.isEmpty() ? QStringLiteral("missing.bin") : name);
    if (name == QLatin1String("bad.bin"))
        QVERIFY(writeFile(file, bytes));
    else if (name.endsWith(QLatin1String(".fifo")))
        QCOMPARE(mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    else if (name.startsWith(QLatin1Char('/')))
        file = name;
    const Run r = runProgram({QStringLiteral("--upgrade"), QStringLiteral("--port"), device.portPath(),
                              QStringLiteral("--firmware"), file, QStringLiteral("--yes")});
    QCOMPARE(r.code, 1);
    // The error must start with the key and ": ", so the key leads the message rather than just
    // appearing somewhere in it.
    QVERIFY2(r.err.startsWith(key + QStringLiteral(": ")), qPrintable(r.err));
    QVERIFY(r.err.contains(QStringLiteral("Nothing was sent to the device.")));
    QVERIFY(!r.out.contains(QStringLiteral("Boot loader found")));
    QVERIFY(!r.out.contains(QStringLiteral("MD5")));
    // The 200 ms pause lets any stray byte reach the simulator before checking that it received
    // nothing.
    QTest::qWait(200);
    QCOMPARE(device.rawReceived(), QByteArray());
}

// Without --yes the device and the file are shown side by side and nothing
// goes to the loader after the board-information query.
void TestHeadless::localFileNeedsYes()
{
    sim::SimConfig cfg;
    cfg.personality = sim::Personality::LoaderCurrent;
    // With this type the program reports the hardware type KIVO_Orb, as checked below.
    cfg.loaderType = 0x51;
    sim::DeviceSim device(cfg);
    QVERIFY(device.start());
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("orb.bin"));
    // One section of three blocks, written as the local file.
    QVERIFY(writeFile(file, sim::makeFirmwareImage({{1, 3}}, 11)));
    const Run r = runProgram({QStringLiteral("--upgrade"), QStringLiteral("--port"), device.portPath(),
                              QStringLiteral("--firmware"), file});
    // Exit code 4 is the refusal to go on without --yes, after both the file and the device were
    // shown.
    QCOMPARE(r.code, 4);
    QVERIFY(r.out.contains(QStringLiteral("MD5: 9351a10b6556c6436abf194ca93b979d")));
    QVERIFY(r.out.contains(QStringLiteral("Hardware type: KIVO_Orb")));
    QVERIFY(r.out.contains(QStringLiteral("made for this device (KIVO_Orb)")));
    QVERIFY2(r.err.contains(QStringLiteral("Nothing was sent")) && r.err.contains(QStringLiteral("--yes")),
             qPrintable(r.err));
    // After a pause for late bytes, the loader has no transfer bytes, and the last raw byte is
    // 0x06, the query sent when the port is opened.
    QTest::qWait(300);
    auto *loader = static_cast<sim::BootLoader *>(device.personality());
    QVERIFY(loader->received().isEmpty());
    QVERIFY(device.rawReceived().endsWith(char(0x06)));
}

// A local file and a server channel exclude each other; --yes confirms a
// local file only.
void TestHeadless::localFileUsage_data()
{
    // Each row breaks one usage rule, so the program stops with exit 2 and the usage line for
    // --firmware; /dev/null only fills the port argument.
    QTest::addColumn<QStringList>("args");
    QTest::newRow("file and channel") << QStringList{"--port", "/dev/null", "--firmware", "f.bin", "--channel", "stable"};
    QTest::newRow("file and server") << QStringList{"--port", "/dev/null", "--firmware", "f.bin", "--update-server",
                                                    "http://127.0.0.1:1/"};
    QTest::newRow("--yes for the server") << QStringList{"--port", "/dev/null", "--channel", "stable", "--yes"};
    // A local file needs --port, since there is no scan for the device.
    QTest::newRow("file without a port") << QStringList{"--firmware", "f.bin", "--yes"};
}

void TestHeadless::localFileUsage()
{
    QFETCH(QStringList, args);
    // --upgrade is put in front of every row so that only the rest of the arguments break the
    // rule.
    const Run r = runProgram(QStringList{QStringLiteral("--upgrade")} + args);
    QCOMPARE(r.code, 2);
    QVERIFY2(r.err.contains(QStringLiteral("--firmware FILE [--yes]")), qPrintable(r.err));
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestHeadless)
#include "tst_headless.moc"
