// The parameter commands without windows (--backup, --compare, --restore),
// run as the program itself against simulated gimbals in this process.

#include "backupfile.h"
#include "devicesim.h"
#include "programrun.h"
#include "sessionfactory.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

ProgramRun run(const QStringList &args, int limitMs = 60000)
{
    // Starts the built program as a separate process and collects its exit code and output, with a
    // 60-second limit by default.
    return runProgram(QStringLiteral(KIVO_ASSISTANT_PROGRAM), args, limitMs);
}

sim::SimConfig gimbal(bool second, quint8 type)
{
    sim::SimConfig cfg;
    cfg.personality = second ? sim::Personality::Gen2Gimbal : sim::Personality::Gen1Gimbal;
    cfg.typeCode = type;
    // Periodic monitor frames are turned off; the recording tests raise the rate to 50.
    cfg.monitorHz = 0;
    return cfg;
}

params::ModelTable tableOf(bool second, quint8 model)
{
    return kivo::lookupModelTable(second ? params::Generation::Second : params::Generation::First, model);
}

// Parameter edits the device received: anything but the probe, read-all,
// save, the opening and closing requests and the periodic ones.
int editsReceived(const sim::DeviceSim &device, bool second)
{
    int edits = 0;
    for (const auto &f : device.received()) {
        // Only frames of kind 0x55 that are not probes are considered; each one counts at most
        // once.
        if (f.kind != 0x55 || sim::isProbe(f))
            continue;
        if (second) {
            const quint8 sub = f.payload.isEmpty() ? 0 : quint8(f.payload.at(0));
            // Second generation: only func 0x9A counts, with a first payload byte below 0x14 or
            // equal to 0x17 or 0x18. An empty payload is read as 0 and so counts.
            edits += (f.func == 0x9A && (sub < 0x14 || sub == 0x17 || sub == 0x18)) ? 1 : 0;
        } else {
            // First generation: every func except 0x61, 0x63 and 0x76 counts as an edit.
            edits += (f.func != 0x61 && f.func != 0x63 && f.func != 0x76) ? 1 : 0;
        }
    }
    return edits;
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    // A short write returns false, not just a failed open.
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // An unreadable file gives an empty array, which the callers' checks then reject.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Two fields moved to other values (their controls' minimum + 1 step or 0).
QByteArray withTwoChanges(const params::ModelTable &table, QByteArray block, QStringList *names)
{
    int changed = 0;
    for (const params::FieldDescription &f : table.fields) {
        // Only one-byte fields are changed, so storeValue stays within the field.
        if (f.encoding != params::Encoding::UInt8 && f.encoding != params::Encoding::Int8)
            continue;
        const auto now = params::fieldValue(f, block);
        // The value becomes the minimum unless it already is the minimum, which gives minimum + 1.
        // With a minimum of 0, a current 5 becomes 0 and a current 0 becomes 1. An unreadable
        // value also becomes the minimum.
        const double other = now && *now == f.minimum ? f.minimum + 1 : f.minimum;
        params::storeValue(f, block, other);
        names->append(f.name);
        // Stops after two changes; names then holds them in table order.
        if (++changed == 2)
            break;
    }
    return block;
}

} // namespace

class TestHeadlessSettings : public QObject
{
    Q_OBJECT
private slots:
    void backupCompareRestore_data();
    void backupCompareRestore();
    void refusedFiles_data();
    void refusedFiles();
    void refusedPaths_data();
    void refusedPaths();
    void deviceRefusesAField();
    void differencesNoneCanTake();
    void notAGimbal_data();
    void notAGimbal();
    void recordsTheLiveData();
    void recordingSurvivesAnUnplug();
    void usage_data();
    void usage();
};

void TestHeadlessSettings::backupCompareRestore_data()
{
    QTest::addColumn<bool>("second");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("caption");
    QTest::newRow("first-generation Fern2") << false << 0x12 << QStringLiteral("KIVO Fern2");
    QTest::newRow("second-generation Zen") << true << 0x21 << QStringLiteral("KIVO Zen");
}

void TestHeadlessSettings::backupCompareRestore()
{
    QFETCH(bool, second);
    QFETCH(int, type);
    QFETCH(QString, caption);
    sim::DeviceSim device(gimbal(second, quint8(type)));
    QVERIFY(device.start());
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("zen.json"));
    const QString port = device.portPath();

    // The same port and file carry through backup, compare, dry-run restore and real restore, each
    // in a fresh program run.
    ProgramRun r = run({QStringLiteral("--port"), port, QStringLiteral("--backup"), file});
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    QVERIFY(r.out.contains(QStringLiteral("Gimbal found: %1").arg(caption)));
    QVERIFY(r.out.contains(QStringLiteral("Backup written to %1").arg(file)));
    const params::ModelTable table = tableOf(second, quint8(type));
    const params::BackupReadResult read = params::BackupFile::read(readFile(file), kivo::lookupModelTable);
    QVERIFY2(read.ok(), qPrintable(read.message));
    const QByteArray saved = device.paramBlock();
    // Compares only the first saved.size() bytes, so the file's block may be longer than the
    // device's.
    QCOMPARE(read.backup.block.left(saved.size()), saved);

    r = run({QStringLiteral("--port"), port, QStringLiteral("--compare"), file});
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    QVERIFY(r.out.contains(QLatin1String("No differences")));

    // Two fields change on the device: compare and a restore without --yes
    // name them and write nothing.
    QStringList names;
    device.setParamBlock(withTwoChanges(table, saved, &names));
    const QByteArray changed = device.paramBlock();
    for (const QString &command : {QStringLiteral("--compare"), QStringLiteral("--restore")}) {
        // Cleared before each run, so editsReceived counts that run alone.
        device.clearReceived();
        r = run({QStringLiteral("--port"), port, command, file});
        // Exit code 4 means differences were found, for compare and for a restore without --yes
        // alike.
        QVERIFY2(r.code == 4, qPrintable(command + r.out + r.err));
        QCOMPARE(r.out.count(QStringLiteral("Differs: ")), 2);
        for (const QString &name : names)
            QVERIFY(r.out.contains(table.field(name)->caption()));
        QCOMPARE(editsReceived(device, second), 0);
        QCOMPARE(device.paramBlock(), changed);
    }
    // r is the last loop run, the dry-run restore.
    QVERIFY(r.out.contains(QLatin1String("Nothing was written")));

    device.clearReceived();
    r = run({QStringLiteral("--port"), port, QStringLiteral("--restore"), file, QStringLiteral("--yes")});
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    QVERIFY(r.out.contains(QLatin1String("Restored: 2 fields written")));
    QCOMPARE(editsReceived(device, second), 2);
    QCOMPARE(device.paramBlock(), saved);
    // The stored copy must also match, which shows the restore saved as well as wrote.
    QCOMPARE(device.nvBlock(), saved);
}

void TestHeadlessSettings::refusedFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("portTouched");
    QTest::addColumn<QString>("message");

    const params::ModelTable zen = tableOf(true, 0x21);
    const params::ModelTable orb = tableOf(true, 0x51);
    params::BackupInfo info;
    info.programVersion = QStringLiteral("1.0.0");
    info.date = QDateTime(QDate(2026, 12, 1), QTime(10, 0), Qt::UTC);
    // A valid Zen backup with an all-zero block; the rows below start from it.
    const QByteArray good = params::BackupFile::write(zen, QByteArray(zen.blockSize, '\0'), info);
    QJsonObject root = QJsonDocument::fromJson(good).object();
    // Copies root for each call, so every edited row differs from the good file in one key only.
    const auto edited = [&root](const QString &key, const QJsonValue &value) {
        QJsonObject o = root;
        o.insert(key, value);
        return QJsonDocument(o).toJson();
    };
    QTest::newRow("not a backup") << QByteArray("PK\x03\x04 a zip file") << 5 << false << "not a backup";
    QTest::newRow("damaged block") << edited(QStringLiteral("block"), QStringLiteral("zz")) << 5 << false
                                   << "damaged";
    // Half of the JSON text no longer parses, so it counts as no backup rather than a damaged one.
    QTest::newRow("cut short") << good.left(good.size() / 2) << 5 << false << "not a backup";
    QTest::newRow("block too short") << edited(QStringLiteral("block"), QStringLiteral("00ff")) << 5 << false
                                     << "incomplete";
    QTest::newRow("newer format") << edited(QStringLiteral("formatVersion"), 7) << 5 << false << "newer version";
    // The only row with a sound file: the program must open the port to learn the device is a Zen,
    // so portTouched is true and the exit code is 3.
    QTest::newRow("another model") << params::BackupFile::write(orb, QByteArray(orb.blockSize, '\0'), info) << 3
                                   << true << "cannot be used with a KIVO Zen";
    // Appends kMaxFileBytes spaces to a valid file, so the size alone is over the limit.
    QTest::newRow("larger than any backup") << good + QByteArray(int(params::BackupFile::kMaxFileBytes), ' ') << 5
                                            << false << "too large to be a backup";
    // The file's name for its model reaches the terminal without the
    // control characters that would act on it.
    QJsonObject unknown = root;
    unknown.insert(QStringLiteral("model"), 0x77);
    unknown.insert(QStringLiteral("modelCaption"), QStringLiteral("\u001b]0;owned\u0007\u001b[2J\rZen"));
    QTest::newRow("unknown model named with terminal controls")
        << QJsonDocument(unknown).toJson() << 3 << false << "?]0;owned??[2J?Zen";
}

// What is no regular file is never read from: a device file would not end,
// a folder or a missing file has nothing to read. The port is not touched.
void TestHeadlessSettings::refusedPaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("device file") << QStringLiteral("/dev/zero");
    QTest::newRow("folder") << QDir::tempPath();
    QTest::newRow("missing") << QStringLiteral("/nonexistent/zen.json");
}

void TestHeadlessSettings::refusedPaths()
{
    QFETCH(QString, path);
    sim::DeviceSim device(gimbal(true, 0x21));
    QVERIFY(device.start());
    const ProgramRun r = run({QStringLiteral("--port"), device.portPath(), QStringLiteral("--compare"), path});
    QVERIFY2(r.code == 5, qPrintable(r.out + r.err));
    QVERIFY2(r.err.contains(QLatin1String("is not a file")), qPrintable(r.err));
    QVERIFY(device.received().isEmpty());
}

// A file the device cannot take ends the run before a single edit; one that
// is no sound backup at all, before the port is even opened.
void TestHeadlessSettings::refusedFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(int, code);
    QFETCH(bool, portTouched);
    QFETCH(QString, message);
    sim::DeviceSim device(gimbal(true, 0x21));
    QVERIFY(device.start());
    const QByteArray before = device.paramBlock();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bad.json"));
    QVERIFY(writeFile(file, content));
    // Each file is tried both as a forced restore and as a compare, and both must fail the same
    // way.
    for (const QStringList &extra : {QStringList{QStringLiteral("--restore"), file, QStringLiteral("--yes")},
                                     QStringList{QStringLiteral("--compare"), file}}) {
        device.clearReceived();
        const ProgramRun r = run(QStringList{QStringLiteral("--port"), device.portPath()} + extra);
        QVERIFY2(r.code == code, qPrintable(r.out + r.err));
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY(!r.err.contains(QChar(0x1b)) && !r.out.contains(QChar(0x1b)));
        QCOMPARE(editsReceived(device, true), 0);
        // A file refused on its contents alone must end the run before any frame is sent.
        QCOMPARE(!device.received().isEmpty(), portTouched);
        QCOMPARE(device.paramBlock(), before);
    }
}

void TestHeadlessSettings::deviceRefusesAField()
{
    // A first-generation simulator, so edits are counted with the first-generation rules.
    sim::DeviceSim device(gimbal(false, 0x21));
    QVERIFY(device.start());
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("zen.json"));
    ProgramRun r = run({QStringLiteral("--port"), device.portPath(), QStringLiteral("--backup"), file});
    QCOMPARE(r.code, 0);
    const params::ModelTable table = tableOf(false, 0x21);
    QStringList names;
    device.setParamBlock(withTwoChanges(table, device.paramBlock(), &names));
    const params::FieldDescription *refused = table.field(names.first());
    // The device drops only the first changed field. The second is taken, so the error names
    // exactly one caption.
    device.setUnstoredCodes({refused->code});
    r = run({QStringLiteral("--port"), device.portPath(), QStringLiteral("--restore"), file, QStringLiteral("--yes")});
    // Exit code 6 for a restore that the device did not fully take.
    QVERIFY2(r.code == 6, qPrintable(r.out + r.err));
    QVERIFY(r.err.contains(QLatin1String("did not take 1 field")));
    QVERIFY(r.err.contains(refused->caption()));
    QVERIFY(!r.err.contains(table.field(names.last())->caption()));
}

// The only difference is a switch value no control holds: the dry run says
// a restore would write nothing, and --yes writes and saves nothing and
// exits as for differences found, not as for a restore done.
void TestHeadlessSettings::differencesNoneCanTake()
{
    sim::DeviceSim device(gimbal(false, 0x21));
    QVERIFY(device.start());
    const params::ModelTable table = tableOf(false, 0x21);
    QByteArray block = device.paramBlock();
    // The byte is written straight into the block, bypassing the field's encoding, so the value
    // can lie outside what the control offers.
    block[table.field(QStringLiteral("checkBox_pit_enable"))->offset] = char(7);
    params::BackupInfo info;
    info.programVersion = QStringLiteral("1.0.0");
    info.date = QDateTime(QDate(2026, 12, 1), QTime(10, 0), Qt::UTC);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("zen.json"));
    QVERIFY(writeFile(file, params::BackupFile::write(table, block, info)));
    const QByteArray nv = device.nvBlock();

    ProgramRun r = run({QStringLiteral("--port"), device.portPath(), QStringLiteral("--restore"), file});
    // The dry run still reports the difference and exits 4, but it does not suggest --yes.
    QVERIFY2(r.code == 4, qPrintable(r.out + r.err));
    QCOMPARE(r.out.count(QStringLiteral("Differs: ")), 1);
    QVERIFY2(r.out.contains(QLatin1String("a restore would write nothing either")), qPrintable(r.out));
    QVERIFY(!r.out.contains(QLatin1String("Run again with --yes")));

    device.clearReceived();
    r = run({QStringLiteral("--port"), device.portPath(), QStringLiteral("--restore"), file, QStringLiteral("--yes")});
    QVERIFY2(r.code == 4, qPrintable(r.out + r.err));
    QVERIFY2(r.out.contains(QLatin1String("Nothing written")), qPrintable(r.out));
    QVERIFY(!r.out.contains(QLatin1String("Restored")));
    QCOMPARE(editsReceived(device, false), 0);
    for (const auto &f : device.received())
        QVERIFY2(!(f.func == 0x63 && f.payload.startsWith('\x02')), "a save went out");
    QCOMPARE(device.nvBlock(), nv);
}

void TestHeadlessSettings::notAGimbal_data()
{
    QTest::addColumn<int>("personality");
    QTest::addColumn<QString>("message");
    QTest::newRow("boot loader") << int(sim::Personality::LoaderCurrent) << "no gimbal whose parameters";
    QTest::newRow("nothing answers") << -1 << "No device answered";
}

void TestHeadlessSettings::notAGimbal()
{
    QFETCH(int, personality);
    QFETCH(QString, message);
    sim::SimConfig cfg;
    // -1 stands for a silent first-generation simulator, which never answers the probe.
    cfg.personality = personality < 0 ? sim::Personality::Gen1Gimbal : sim::Personality(personality);
    cfg.silent = personality < 0;
    sim::DeviceSim device(cfg);
    QVERIFY(device.start());
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("x.json"));
    const ProgramRun r = run({QStringLiteral("--port"), device.portPath(), QStringLiteral("--backup"), file});
    QVERIFY2(r.code == 3, qPrintable(r.out + r.err));
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY(!QFile::exists(file));
}

void TestHeadlessSettings::recordsTheLiveData()
{
    sim::SimConfig cfg = gimbal(true, 0x21);
    cfg.monitorHz = 50;
    sim::DeviceSim device(cfg);
    QVERIFY(device.start());
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("zen.csv"));
    const ProgramRun r = run({QStringLiteral("--port"), device.portPath(), QStringLiteral("--record"), file,
                              QStringLiteral("--seconds"), QStringLiteral("3")});
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    // A progress line a second.
    QVERIFY2(r.out.contains(QLatin1String("\n1 s: ")) && r.out.contains(QLatin1String("\n2 s: ")), qPrintable(r.out));
    const QList<QByteArray> lines = readFile(file).split('\n');
    // At least a header, one row and the empty piece after the final newline.
    QVERIFY(lines.size() > 2);
    QVERIFY(lines.first().startsWith("time [s],imu_temperature [degC],acc_roll,acc_pitch,acc_yaw,"));
    QVERIFY(lines.first().contains("euler_roll [deg]"));
    QCOMPARE(lines.last(), QByteArray());  // the last row is whole
    // About three seconds at 50 records a second (generous: real time).
    const int rows = lines.size() - 2;
    QVERIFY2(rows > 60 && rows < 200, qPrintable(QString::number(rows)));
    QVERIFY(r.out.contains(QStringLiteral("Recorded %1 records").arg(rows)));
    // Every row has as many commas as the header, so no row is cut short or shifted.
    for (int i = 1; i <= rows; ++i)
        QCOMPARE(lines.at(i).count(','), lines.first().count(','));
}

void TestHeadlessSettings::recordingSurvivesAnUnplug()
{
    sim::SimConfig cfg = gimbal(false, 0x21);
    cfg.monitorHz = 50;
    auto device = std::make_unique<sim::DeviceSim>(cfg);
    QVERIFY(device->start());
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("zen.csv"));
    // Uses QProcess directly, because the device must be removed while the program is still
    // running.
    QProcess p;
    p.start(QStringLiteral(KIVO_ASSISTANT_PROGRAM), {QStringLiteral("--port"), device->portPath(),
                                                      QStringLiteral("--record"), file,
                                                      QStringLiteral("--seconds"), QStringLiteral("30")});
    QVERIFY(p.waitForStarted(5000));
    // Unplugged once rows are being written.
    QTRY_VERIFY_WITH_TIMEOUT(readFile(file).count('\n') > 20, 15000);
    // Destroying the simulator removes its port during the 30-second recording.
    device.reset();
    QTRY_COMPARE_WITH_TIMEOUT(p.state(), QProcess::NotRunning, 10000);
    // Exit code 1 for a recording cut short.
    QCOMPARE(p.exitCode(), 1);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QVERIFY2(err.contains(QLatin1String("went away")), qPrintable(err));
    const QByteArray content = readFile(file);
    QVERIFY(content.startsWith("time [s],attitude_pitch [deg],"));
    QVERIFY(content.endsWith('\n'));
    // The record count in the message is the number of newlines minus the header line.
    QVERIFY(err.contains(QStringLiteral("keeps the %1 records").arg(content.count('\n') - 1)));
}

void TestHeadlessSettings::usage_data()
{
    QTest::addColumn<QStringList>("args");
    // Each row breaks one usage rule: no --port, two commands, --yes without --restore, --record
    // without --seconds, zero seconds, and --seconds without --record.
    QTest::newRow("no port") << QStringList{QStringLiteral("--backup"), QStringLiteral("f.json")};
    QTest::newRow("two commands") << QStringList{QStringLiteral("--port"), QStringLiteral("/dev/null"),
                                                 QStringLiteral("--backup"), QStringLiteral("a"),
                                                 QStringLiteral("--compare"), QStringLiteral("b")};
    QTest::newRow("yes without restore") << QStringList{QStringLiteral("--port"), QStringLiteral("/dev/null"),
                                                        QStringLiteral("--compare"), QStringLiteral("b"),
                                                        QStringLiteral("--yes")};
    QTest::newRow("record without seconds") << QStringList{QStringLiteral("--port"), QStringLiteral("/dev/null"),
                                                           QStringLiteral("--record"), QStringLiteral("r.csv")};
    QTest::newRow("zero seconds") << QStringList{QStringLiteral("--port"), QStringLiteral("/dev/null"),
                                                 QStringLiteral("--record"), QStringLiteral("r.csv"),
                                                 QStringLiteral("--seconds"), QStringLiteral("0")};
    QTest::newRow("seconds without record") << QStringList{QStringLiteral("--port"), QStringLiteral("/dev/null"),
                                                           QStringLiteral("--backup"), QStringLiteral("a"),
                                                           QStringLiteral("--seconds"), QStringLiteral("5")};
}

void TestHeadlessSettings::usage()
{
    QFETCH(QStringList, args);
    // No display is needed, not even to say what is wrong.
    qunsetenv("DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");
    qunsetenv("QT_QPA_PLATFORM");
    const ProgramRun r = run(args);
    // Exit code 2 for bad usage, with the usage text on standard error.
    QCOMPARE(r.code, 2);
    QVERIFY(r.err.contains(QLatin1String("usage:")));
}

QTEST_MAIN(TestHeadlessSettings)
#include "tst_headlesssettings.moc"
