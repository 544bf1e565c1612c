// The second-generation device session without any window, against the
// simulated gimbal on a pseudo-terminal: the opening and closing requests,
// reading the block, field writes checked against the independent layout in
// gen2fields.h, edits waiting for their slot, refusals, save and the
// unsaved-changes flag, the live channels and their values, the model told
// from the information record, and the device going away, coming back or
// being replaced.

#include "autoturnrig.h"
#include "autoturnsession.h"
#include "eventwait.h"
#include "gen2fields.h"

#include <QSerialPort>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

using EditResult = kivo::DeviceSession::EditResult;

namespace {
QList<QByteArray> commandsOf(const sim::DeviceSim &device)
{
    QList<QByteArray> out;
    for (const auto &f : device.received())
        if (f.kind == 0x55 && f.func == 0x9A)
            out.append(f.payload);
    return out;
}

// The edit request of a field as the device's command set defines it:
// sub-code, the axis byte where the field has one, the value as the block
// holds it.
QByteArray expectedEdit(const gen2test::Field &f, double value)
{
    QByteArray out;
    out.append(char(f.sub));
    if (f.axis >= 0)
        out.append(char(f.axis));
    if (f.kind == gen2test::Kind::F32 || f.kind == gen2test::Kind::WholeF32)
        out.append(floatBytes(float(value)));
    else
        out.append(char(quint8(value)));
    return out;
}

// A value inside the control's range (a switch is flipped from what the
// device holds), and one the control could not hold.
double valueFor(const gen2test::Field &f, const QByteArray &block)
{
    switch (f.kind) {
    case gen2test::Kind::F32: return float((f.minimum + f.maximum) / 2.0);
    case gen2test::Kind::WholeF32: return 17.0;
    case gen2test::Kind::U8: return 37.0;
    case gen2test::Kind::Switch: return block.at(f.offset) == 1 ? 0.0 : 1.0;
    }
    return 0.0;
}
double outsideFor(const gen2test::Field &f)
{
    switch (f.kind) {
    case gen2test::Kind::F32: return f.maximum * 2.0 + 1.0;
    case gen2test::Kind::WholeF32: return 2.5;  // a whole-number box
    case gen2test::Kind::U8: return 101.0;
    case gen2test::Kind::Switch: return 2.0;
    }
    return -1.0;
}

struct SessionRig {
    sim::DeviceSim device;
    std::unique_ptr<AutoturnSession> session;
    quint8 type;

    explicit SessionRig(quint8 deviceType = 0x21, bool orbSpan = false, int monitorHz = 0)
        : device(AutoturnRig::config(deviceType, orbSpan, monitorHz)), type(deviceType)
    {
    }
    // Starts the device and opens a session on it; waits for its block.
    bool open(bool waitForBlock = true)
    {
        if (!device.start())
            return false;
        session.reset(new AutoturnSession(device.portPath(), type));
        session->open();
        return !waitForBlock || waitFor([this] { return session->block() == device.paramBlock(); });
    }
    static bool waitFor(const std::function<bool()> &done, int ms = 5000)
    {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms)
            runFor(5);
        return done();
    }
    bool waitIdle(int ms = 3000)
    {
        return waitFor([this] { return !session->isBusy(); }, ms);
    }
    QList<QByteArray> commands() const { return commandsOf(device); }
};

// The port name stays while the device behind it is unplugged and another is
// plugged in (a symbolic link to the simulator's terminal).
struct SwapPort {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("ttyKIVO2"));
    std::unique_ptr<sim::DeviceSim> device;

    bool plug(const sim::SimConfig &cfg)
    {
        device = std::make_unique<sim::DeviceSim>(cfg);
        return device->start() && device->makeLink(path);
    }
};
} // namespace

class TestAutoturnSession : public QObject
{
    Q_OBJECT
private slots:
    // One second after open() the port opens; console attached, live data
    // on and read all go out, served in sub-code order.
    void openingRequests()
    {
        SessionRig rig(0x21);
        QVERIFY(rig.device.start());
        AutoturnSession session(rig.device.portPath(), 0x21);
        QSignalSpy opened(&session, &kivo::DeviceSession::opened);
        QVERIFY(!session.isLinkUp());
        session.open();
        runFor(700);
        QVERIFY(rig.commands().isEmpty());
        QCOMPARE(opened.size(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, 2000);
        QVERIFY(session.isLinkUp());
        QVERIFY(SessionRig::waitFor([&] { return rig.commands().size() >= 3; }));
        QCOMPARE(rig.commands().mid(0, 3), (QList<QByteArray>{hexBytes("15"), hexBytes("1F01"), hexBytes("2101")}));
        runFor(300);
        QCOMPARE(rig.commands().size(), 3);
        QVERIFY(rig.device.monitorOn());
    }

    void readAllFillsTheBlock_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("Fern2 (short block)") << 0x12;
        QTest::newRow("Zen") << 0x21;
        QTest::newRow("Orb") << 0x51;
    }
    void readAllFillsTheBlock()
    {
        QFETCH(int, type);
        SessionRig rig{quint8(type)};
        QVERIFY(rig.device.start());
        AutoturnSession session(rig.device.portPath(), quint8(type));
        QSignalSpy read(&session, &kivo::DeviceSession::blockRead);
        QVERIFY(!session.hasBlock());
        session.open();
        QTRY_COMPARE_WITH_TIMEOUT(read.size(), 1, 3000);
        QCOMPARE(session.block(), rig.device.paramBlock());
        QCOMPARE(session.block().size(), type == 0x12 ? 189 : 204);
        // A later read all shows what the device holds now.
        QByteArray changed = rig.device.paramBlock();
        changed[113] = char(12);
        rig.device.setParamBlock(changed);
        QVERIFY(SessionRig::waitFor([&] { return !session.isBusy(); }));
        session.readAll();
        QTRY_COMPARE_WITH_TIMEOUT(read.size(), 2, 3000);
        QCOMPARE(session.block(), changed);
        QVERIFY(!session.hasUnsavedChanges());
    }

    // Every field of the model's table, written with a value its control
    // holds: exactly the request the device's command set defines for it,
    // and the device's memory and the session's block hold the value.
    // Values the control could not hold are refused, and nothing goes out.
    void writeFieldSendsTheEditRequest_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("Zen") << 0x21;
        QTest::newRow("Orb") << 0x51;
    }
    void writeFieldSendsTheEditRequest()
    {
        QFETCH(int, type);
        SessionRig rig{quint8(type)};
        QVERIFY(rig.open());
        QVERIFY(rig.waitIdle());
        AutoturnSession &session = *rig.session;
        QSignalSpy unsaved(&session, &kivo::DeviceSession::unsavedChangesChanged);
        const params::ModelTable table = session.modelTable();
        const QByteArray before = rig.device.paramBlock();
        const int sentBefore = rig.commands().size();
        QList<QByteArray> expected;
        QList<QPair<gen2test::Field, double>> written;
        for (const gen2test::Field &f : gen2test::fields()) {
            if (!gen2test::shownOn(f.on, type))
                continue;
            const params::FieldDescription *d = table.field(f.control);
            QVERIFY2(d, qPrintable(f.control));
            QCOMPARE(session.writeField(*d, outsideFor(f)), EditResult::Refused);
            const double v = valueFor(f, before);
            const EditResult r = session.writeField(*d, v);
            QVERIFY2(r == EditResult::Sent || r == EditResult::Waiting, qPrintable(f.control));
            expected.append(expectedEdit(f, v));
            written.append({f, v});
        }
        QVERIFY(session.isBusy());
        QVERIFY(rig.waitIdle(10000));
        runFor(50);
        QList<QByteArray> sent = rig.commands().mid(sentBefore);
        std::sort(sent.begin(), sent.end());
        std::sort(expected.begin(), expected.end());
        QCOMPARE(sent, expected);
        const QByteArray device = rig.device.paramBlock();
        for (const auto &[f, v] : written) {
            const QByteArray held = expectedEdit(f, v).mid(f.axis >= 0 ? 2 : 1);
            QVERIFY2(device.mid(f.offset, held.size()) == held, qPrintable(f.control));
        }
        QCOMPARE(session.block(), device);
        QVERIFY(session.hasUnsavedChanges());
        QCOMPARE(unsaved.size(), 1);
    }

    // A field of another model, or of the other generation, is refused.
    void writeFieldRefusesAnotherModelsField()
    {
        SessionRig rig(0x21);
        QVERIFY(rig.open());
        const params::ModelTable orb = gen2::modelTable(0x51);
        const params::FieldDescription *inception = orb.field(QStringLiteral("doubleSpinBox_inception_speed"));
        QVERIFY(inception);
        QCOMPARE(rig.session->writeField(*inception, 90.0), EditResult::Refused);
        params::FieldDescription firstGeneration = *rig.session->modelTable().field(QStringLiteral("spinBox_power_rol"));
        firstGeneration.code = 0x61;
        firstGeneration.sub = -1;
        QCOMPARE(rig.session->writeField(firstGeneration, 20.0), EditResult::Refused);
        runFor(300);
        QCOMPARE(rig.commands().size(), 3);
        QVERIFY(!rig.session->hasUnsavedChanges());
    }

    // While a sub-code is pending, an edit of it waits; a later value for the
    // same axis replaces the waiting one; it goes out once the slot frees.
    void waitingEditGoesOutWhenTheSlotFrees()
    {
        SessionRig rig(0x21);
        QVERIFY(rig.open());
        QVERIFY(rig.waitIdle());
        AutoturnSession &session = *rig.session;
        const params::ModelTable table = session.modelTable();
        rig.device.setIgnoredCodes({0x0B});  // the first edit stays unanswered
        QCOMPARE(session.writeField(*table.field(QStringLiteral("spinBox_power_rol")), 11), EditResult::Sent);
        QCOMPARE(session.writeField(*table.field(QStringLiteral("spinBox_power_pit")), 22), EditResult::Waiting);
        QCOMPARE(session.writeField(*table.field(QStringLiteral("spinBox_power_pit")), 33), EditResult::Waiting);
        QVERIFY(session.isBusy());
        runFor(150);
        QVERIFY(session.isBusy());
        QCOMPARE(rig.commands().count(hexBytes("0B0121")), 0);
        rig.device.setIgnoredCodes({});
        QVERIFY(rig.waitIdle());
        runFor(50);
        QVERIFY(rig.commands().count(hexBytes("0B000B")) >= 2);  // sent again while unanswered
        QCOMPARE(rig.commands().count(hexBytes("0B0121")), 1);
        QCOMPARE(rig.commands().count(hexBytes("0B0116")), 0);
        QCOMPARE(int(quint8(rig.device.paramBlock().at(113))), 33);
    }

    // Nothing is written before the port opened.
    void refusedBeforeThePortOpened()
    {
        SessionRig rig(0x21);
        QVERIFY(rig.device.start());
        AutoturnSession session(rig.device.portPath(), 0x21);
        const params::ModelTable table = session.modelTable();
        const params::FieldDescription *power = table.field(QStringLiteral("spinBox_power_yaw"));
        QCOMPARE(session.writeField(*power, 9), EditResult::Refused);
        session.open();
        QCOMPARE(session.writeField(*power, 9), EditResult::Refused);
        QTRY_VERIFY_WITH_TIMEOUT(session.isLinkUp(), 2000);
        runFor(300);
        QCOMPARE(rig.commands().count(hexBytes("0B0209")), 0);
        QVERIFY(!session.hasUnsavedChanges());
    }

    // Save keeps the edit in the device's memory and clears the flag;
    // defaults set it again. The selectors, the motor switch and reading
    // change no parameter the save keeps.
    void saveAndTheUnsavedChangesFlag()
    {
        SessionRig rig(0x21);
        QVERIFY(rig.open());
        AutoturnSession &session = *rig.session;
        QSignalSpy read(&session, &kivo::DeviceSession::blockRead);
        const params::ModelTable table = session.modelTable();
        const params::FieldDescription *power = table.field(QStringLiteral("spinBox_power_yaw"));
        QCOMPARE(session.writeField(*power, 9), EditResult::Sent);
        QVERIFY(session.hasUnsavedChanges());
        QVERIFY(rig.waitIdle());
        QCOMPARE(int(quint8(rig.device.nvBlock().at(114))), 70);  // not kept yet
        session.save();
        QVERIFY(!session.hasUnsavedChanges());
        QTRY_COMPARE_WITH_TIMEOUT(int(quint8(rig.device.nvBlock().at(114))), 9, 2000);

        session.switchMotors(false);
        session.selectCamera(5);
        session.selectProfile(2);
        session.selectBootDelay(7);
        session.readAll();
        QVERIFY(rig.waitIdle());
        QVERIFY(!session.hasUnsavedChanges());
        for (const char *c : {"1400", "2205", "1702", "2307"})
            QCOMPARE(rig.commands().count(hexBytes(c)), 1);

        const int reads = read.size();
        session.restoreDefaults();
        QVERIFY(session.hasUnsavedChanges());
        QTRY_VERIFY_WITH_TIMEOUT(read.size() > reads, 2000);
        QCOMPARE(int(quint8(session.block().at(114))), 70);
        QCOMPARE(int(quint8(rig.device.nvBlock().at(114))), 9);
    }

    // Closing withdraws the opening requests and leaves the device detached
    // with its live data off; closed before the port opened, the session
    // sends nothing at all.
    void closingRequests_data()
    {
        QTest::addColumn<bool>("waitForOpen");
        QTest::newRow("once open") << true;
        QTest::newRow("before the opening delay ran out") << false;
    }
    void closingRequests()
    {
        QFETCH(bool, waitForOpen);
        SessionRig rig(0x21, false, 20);
        QVERIFY(rig.open(waitForOpen));
        if (waitForOpen)
            QTRY_VERIFY_WITH_TIMEOUT(rig.device.monitorOn(), 2000);
        else
            runFor(300);
        QElapsedTimer t;
        t.start();
        rig.session->close();
        if (waitForOpen)
            QVERIFY2(t.elapsed() >= 190, "the closing requests were given no time to go out");
        runFor(1500);
        const QList<QByteArray> cmds = rig.commands();
        if (!waitForOpen) {
            QCOMPARE(cmds, QList<QByteArray>());
            return;
        }
        QCOMPARE(cmds.count(hexBytes("2100")), 1);
        QCOMPARE(cmds.count(hexBytes("1F00")), 1);
        QVERIFY(cmds.lastIndexOf(hexBytes("2101")) < cmds.indexOf(hexBytes("2100")));
        QVERIFY(cmds.lastIndexOf(hexBytes("1F01")) < cmds.indexOf(hexBytes("1F00")));
        QVERIFY(!rig.device.monitorOn());
        // The device was told the console is closing: a read-all asked for
        // afterwards does not go out.
        rig.device.clearReceived();
        rig.session->readAll();
        runFor(500);
        QCOMPARE(rig.commands(), QList<QByteArray>());
    }

    // Closed while the device was away: the device that comes back is
    // identified by the link watch and hears nothing else.
    void nothingAfterClosingWhileTheDeviceWasAway()
    {
        SwapPort port;
        QVERIFY(port.plug(AutoturnRig::config(0x21, false, 0)));
        AutoturnSession session(port.path, 0x21);
        QSignalSpy read(&session, &kivo::DeviceSession::blockRead);
        QSignalSpy lost(&session, &kivo::DeviceSession::linkLost);
        QSignalSpy restored(&session, &kivo::DeviceSession::linkRestored);
        session.open();
        QTRY_COMPARE_WITH_TIMEOUT(read.size(), 1, 3000);
        QVERIFY(SessionRig::waitFor([&] { return !session.isBusy(); }));
        port.device.reset();
        QTRY_COMPARE_WITH_TIMEOUT(lost.size(), 1, 2000);
        session.close();
        QVERIFY(port.plug(AutoturnRig::config(0x21, false, 0)));
        runFor(3000);
        QCOMPARE(restored.size(), 0);
        QVERIFY(!session.isLinkUp());
        for (const auto &f : port.device->received())
            QVERIFY2(f.kind == 0x55 && f.func == 0 && f.payload == hexBytes("F1"),
                     qPrintable(QString::fromLatin1(f.payload.toHex())));
    }

    // The channels as a plot or a recording names them.
    void liveChannels()
    {
        AutoturnSession session(QString(), 0x21);
        struct Expected {
            QByteArray name, quantity, axis, unit;
        };
        QList<Expected> expected{{"imu_temperature", "IMU temperature", "", "degC"}};
        const QList<Expected> triples = {
            {"acc", "Accelerometer", "", ""},           {"gyro", "Gyroscope", "", ""},
            {"acc_bias", "Accelerometer bias", "", ""}, {"gyro_bias", "Gyroscope bias", "", ""},
            {"euler", "Euler angle", "", "deg"},        {"mec_angle", "Mechanical angle", "", "deg"},
            {"torque", "Motor torque", "", ""},         {"joystick", "Joystick", "", ""},
        };
        for (const Expected &t : triples)
            for (const QByteArray axis : {"Roll", "Pitch", "Yaw"})
                expected.append({t.name + '_' + axis.toLower(), t.quantity, axis, t.unit});
        const QVector<kivo::LiveChannel> channels = session.liveChannels();
        QCOMPARE(channels.size(), 25);
        for (int i = 0; i < channels.size(); ++i) {
            QCOMPARE(QByteArray(channels[i].name), expected[i].name);
            QCOMPARE(QByteArray(channels[i].quantity), expected[i].quantity);
            QCOMPARE(QByteArray(channels[i].axis), expected[i].axis);
            QCOMPARE(QByteArray(channels[i].unit), expected[i].unit);
            QCOMPARE(channels[i].decimals, -1);
        }
    }

    // A record's values as received, not clamped to the console's bars:
    // the bytes are written out by hand.
    void liveRecordValues()
    {
        SessionRig rig(0x21);
        QVERIFY(rig.open());
        QSignalSpy live(rig.session.get(), &kivo::DeviceSession::liveRecord);
        QByteArray record(112, '\0');
        const auto put = [&record](int offset, const char *hex) { record.replace(offset, 4, QByteArray::fromHex(hex)); };
        put(8, "00001242");    // 36.5
        put(12, "0000C03F");   // 1.5
        put(16, "000040C1");   // -12 (the console shows -10)
        put(20, "CDCCCC3D");   // 0.1 in single precision
        put(60, "00004843");   // 200 (the console shows 180)
        put(88, "00504347");   // 50000
        put(100, "000016C4");  // -600
        record[108] = char(0x0F);
        rig.device.sendFrame(0x55, 0x9A, hexBytes("1E") + record);
        QTRY_COMPARE_WITH_TIMEOUT(live.size(), 1, 2000);
        const QVector<double> v = live.at(0).at(0).value<QVector<double>>();
        QVector<double> expected(25, 0.0);
        expected[0] = 36.5;
        expected[1] = 1.5;
        expected[2] = -12.0;
        expected[3] = 0.100000001490116119384765625;
        expected[13] = 200.0;    // Euler roll
        expected[20] = 50000.0;  // torque pitch
        expected[23] = -600.0;   // joystick pitch
        QCOMPARE(v, expected);
        // A record of another length is not one.
        rig.device.sendFrame(0x55, 0x9A, hexBytes("1E") + record.left(111));
        runFor(300);
        QCOMPARE(live.size(), 1);
    }

    // The model as the information record tells it, and the firmware.
    void modelAndFirmwareFromTheInformationRecord_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("orbSpan");
        QTest::addColumn<int>("model");
        QTest::newRow("Zen") << 0x21 << false << 0x21;
        QTest::newRow("Orb") << 0x51 << false << 0x51;
        QTest::newRow("OrbSpan") << 0x51 << true << 0x81;
    }
    void modelAndFirmwareFromTheInformationRecord()
    {
        QFETCH(int, type);
        QFETCH(bool, orbSpan);
        QFETCH(int, model);
        SessionRig rig(quint8(type), orbSpan);
        QVERIFY(rig.device.start());
        AutoturnSession session(rig.device.portPath(), quint8(type));
        QSignalSpy info(&session, &kivo::DeviceSession::infoRead);
        QCOMPARE(session.modelKnown(), type != 0x51);
        QCOMPARE(int(session.modelCode()), type);
        QVERIFY(!session.firmware());
        QCOMPARE(session.generation(), params::Generation::Second);
        session.open();
        QTRY_COMPARE_WITH_TIMEOUT(info.size(), 1, 3000);
        QVERIFY(session.modelKnown());
        QCOMPARE(int(session.modelCode()), model);
        QCOMPARE(int(session.modelTable().model), model);
        QVERIFY(session.modelTable().isKnown());
        QCOMPARE(session.firmware(), std::optional<quint32>(2001005));
    }

    // Unplugged with an edit unanswered and one waiting: the loss says two
    // changes; nothing is taken meanwhile; the same device back is read
    // again, asked for the live data as last wanted, and takes edits.
    void unplugAndReturn()
    {
        SwapPort port;
        QVERIFY(port.plug(AutoturnRig::config(0x21, false, 0)));
        AutoturnSession session(port.path, 0x21);
        QSignalSpy lost(&session, &kivo::DeviceSession::linkLost);
        QSignalSpy identifying(&session, &kivo::DeviceSession::identifying);
        QSignalSpy restored(&session, &kivo::DeviceSession::linkRestored);
        QSignalSpy read(&session, &kivo::DeviceSession::blockRead);
        QSignalSpy replaced(&session, &kivo::DeviceSession::replaced);
        session.open();
        QTRY_COMPARE_WITH_TIMEOUT(read.size(), 1, 3000);
        session.setLiveDataWanted(false);
        QVERIFY(SessionRig::waitFor([&] { return !session.isBusy(); }));
        const params::ModelTable table = session.modelTable();
        const params::FieldDescription *deadband = table.field(QStringLiteral("spinBox_deadband_pit"));
        port.device->setIgnoredCodes({0x2A});
        QCOMPARE(session.writeField(*deadband, 5), EditResult::Sent);
        QCOMPARE(session.writeField(*deadband, 6), EditResult::Waiting);

        port.device.reset();
        QTRY_COMPARE_WITH_TIMEOUT(lost.size(), 1, 2000);
        QCOMPARE(lost.at(0).at(0).toInt(), 2);
        QVERIFY(!session.isLinkUp());
        QVERIFY(!session.isBusy());
        QCOMPARE(session.writeField(*deadband, 7), EditResult::Refused);

        QVERIFY(port.plug(AutoturnRig::config(0x21, false, 0)));
        QTRY_COMPARE_WITH_TIMEOUT(restored.size(), 1, 5000);
        QCOMPARE(identifying.size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(read.size(), 2, 3000);
        QVERIFY(session.isLinkUp());
        QCOMPARE(session.writeField(*deadband, 8), EditResult::Sent);
        QTRY_COMPARE_WITH_TIMEOUT(port.device->paramBlock().mid(124, 4), floatBytes(8.0f), 2000);
        QCOMPARE(replaced.size(), 0);
        const QList<QByteArray> cmds = commandsOf(*port.device);
        QVERIFY(cmds.contains(hexBytes("2101")) && cmds.contains(hexBytes("15")));
        QCOMPARE(cmds.count(hexBytes("1F00")), 1);
        QCOMPARE(cmds.count(hexBytes("1F01")), 0);
        for (const auto &f : port.device->received())
            QVERIFY2(!(f.func == 0x9A && (f.payload == hexBytes("2A010000A040") || f.payload == hexBytes("2A010000C040")
                                          || f.payload == hexBytes("2A010000E040"))),
                     "an edit of the device that went away reached the one that came back");
    }

    // Saved, but unplugged before the device confirmed the save: the save
    // may not have happened, so the changes count as unsaved again. A save
    // the device confirmed stays saved through the loss.
    void saveUnconfirmedAtTheLoss_data()
    {
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("save never confirmed") << false;
        QTest::newRow("save confirmed") << true;
    }
    void saveUnconfirmedAtTheLoss()
    {
        QFETCH(bool, confirmed);
        SwapPort port;
        QVERIFY(port.plug(AutoturnRig::config(0x21, false, 0)));
        AutoturnSession session(port.path, 0x21);
        QSignalSpy lost(&session, &kivo::DeviceSession::linkLost);
        QSignalSpy read(&session, &kivo::DeviceSession::blockRead);
        session.open();
        QTRY_COMPARE_WITH_TIMEOUT(read.size(), 1, 3000);
        QVERIFY(SessionRig::waitFor([&] { return !session.isBusy(); }));
        const params::ModelTable table = session.modelTable();
        const params::FieldDescription *deadband = table.field(QStringLiteral("spinBox_deadband_pit"));
        QCOMPARE(session.writeField(*deadband, 5), EditResult::Sent);
        QVERIFY(SessionRig::waitFor([&] { return !session.isBusy(); }));
        QVERIFY(session.hasUnsavedChanges());
        if (!confirmed)
            port.device->setIgnoredCodes({0x19});
        session.save();
        QVERIFY(!session.hasUnsavedChanges());
        if (confirmed)
            QVERIFY(SessionRig::waitFor([&] { return !session.isBusy(); }));
        else
            kivo::waitProcessingEvents(30);
        port.device.reset();
        QTRY_COMPARE_WITH_TIMEOUT(lost.size(), 1, 2000);
        QCOMPARE(session.hasUnsavedChanges(), !confirmed);
    }

    // Another device on the port after the unplug: told apart by the probe,
    // or (Orb and OrbSpan) by the information record. Nothing of this
    // conversation reaches it beyond what identified it, closing included.
    void anotherDeviceReplacesTheSession_data()
    {
        QTest::addColumn<int>("openedAs");
        QTest::addColumn<bool>("openedOrbSpan");
        QTest::addColumn<int>("other");
        QTest::addColumn<bool>("otherOrbSpan");
        QTest::newRow("Zen, then an Orb") << 0x21 << false << 0x51 << false;
        QTest::newRow("Orb, then an OrbSpan") << 0x51 << false << 0x51 << true;
    }
    void anotherDeviceReplacesTheSession()
    {
        QFETCH(int, openedAs);
        QFETCH(bool, openedOrbSpan);
        QFETCH(int, other);
        QFETCH(bool, otherOrbSpan);
        SwapPort port;
        QVERIFY(port.plug(AutoturnRig::config(quint8(openedAs), openedOrbSpan, 0)));
        AutoturnSession session(port.path, quint8(openedAs));
        QSignalSpy info(&session, &kivo::DeviceSession::infoRead);
        QSignalSpy lost(&session, &kivo::DeviceSession::linkLost);
        QSignalSpy replaced(&session, &kivo::DeviceSession::replaced);
        session.open();
        QTRY_COMPARE_WITH_TIMEOUT(info.size(), 1, 3000);
        QVERIFY(SessionRig::waitFor([&] { return !session.isBusy(); }));
        port.device.reset();
        QTRY_COMPARE_WITH_TIMEOUT(lost.size(), 1, 2000);
        QVERIFY(port.plug(AutoturnRig::config(quint8(other), otherOrbSpan, 20)));
        QTRY_COMPARE_WITH_TIMEOUT(replaced.size(), 1, 5000);
        QCOMPARE(replaced.at(0).at(0).toString(), port.path);
        QCOMPARE(int(replaced.at(0).at(1).value<quint8>()), other);
        QVERIFY(replaced.at(0).at(2).toBool());
        QVERIFY(!session.isLinkUp());
        QVERIFY(!session.worker()->serialPort()->isOpen());
        const params::ModelTable table = session.modelTable();
        const params::FieldDescription *power = table.field(QStringLiteral("spinBox_power_rol"));
        QCOMPARE(session.writeField(*power, 20), EditResult::Refused);
        session.close();
        runFor(500);
        const bool sameProbe = openedAs == other;
        for (const auto &f : port.device->received()) {
            const bool probe = f.kind == 0x55 && f.func == 0 && f.payload == hexBytes("F1");
            const bool opening = sameProbe && (f.payload == hexBytes("2101") || f.payload == hexBytes("1F01")
                                               || f.payload == hexBytes("15"));
            QVERIFY2(probe || opening, qPrintable(QString::fromLatin1(f.payload.toHex())));
        }
    }
};

QTEST_GUILESS_MAIN(TestAutoturnSession)
#include "tst_autoturnsession.moc"
