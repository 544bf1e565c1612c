// The first-generation device session without any window, against the
// simulated gimbal on a pseudo-terminal: the opening and closing requests,
// reading the block and the information record, field writes checked against
// requests worked out by hand (and the independent layout in gen1fields.h),
// edits waiting for their slot, refusals, save, defaults and the
// unsaved-changes flag, the selectors, calibrations and profile files, the
// live channels and their values, and the device going away, coming back or
// being replaced by another.

#include "autoturntable.h"
#include "consolerig.h"
#include "eventwait.h"
#include "fakelivesession.h"
#include "gen1fields.h"
#include "paramsession.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QMap>
#include <QSerialPort>
#include <QSignalSpy>

#include <cmath>
#include <limits>

using EditResult = kivo::DeviceSession::EditResult;

namespace {
bool waitUntil(const std::function<bool()> &done, int ms = 5000)
{
    return kivo::waitProcessingEventsUntil(done, ms);
}

// A request as "code:payload" in hex.
QString request(int func, const QByteArray &payload)
{
    return QString::asprintf("%02x:", func) + QString::fromLatin1(payload.toHex());
}

// The requests the device received, in order.
QStringList requestsOf(const sim::DeviceSim &device)
{
    QStringList out;
    for (const auto &f : device.received())
        if (f.kind == quint8(kivo::FrameKind::Request))
            out << request(f.func, f.payload);
    return out;
}

// The opening requests as they go out together, in the worker's slot order:
// read all, the monitor stream on, "console opened".
const QStringList kOpening = {"61:", "76:01", "63:0401"};

struct SessionRig {
    sim::DeviceSim device;
    std::unique_ptr<ParamSession> session;
    quint8 type;

    explicit SessionRig(quint8 deviceType = 0x12, const sim::SimConfig &cfg = ConsoleRig::quietConfig())
        : device(ConsoleRig::withType(cfg, deviceType)), type(deviceType)
    {
        kivo::portScanning = false;
    }
    // Starts the device and opens a session on it; waits until the session
    // holds the device's block and every request is answered.
    bool open()
    {
        if (!device.start())
            return false;
        session = std::make_unique<ParamSession>(device.portPath(), type);
        session->open();
        return waitUntil([this] { return session->block() == device.paramBlock(); }) && waitIdle();
    }
    bool waitIdle(int ms = 3000)
    {
        return waitUntil([this] { return !session->isBusy(); }, ms);
    }
    QStringList requests() const { return requestsOf(device); }
    static const params::FieldDescription *field(const params::ModelTable &table, const char *name)
    {
        const params::FieldDescription *f = table.field(QString::fromLatin1(name));
        if (!f)
            qWarning("no field %s", name);
        return f;
    }
};

// A record of the monitor stream written out byte by byte: int16 and uint16
// little-endian.
struct RecordBytes {
    QByteArray bytes;
    explicit RecordBytes(int size) : bytes(size, '\0') {}
    void put16(int offset, int v)
    {
        bytes[offset] = char(v & 0xFF);
        bytes[offset + 1] = char((v >> 8) & 0xFF);
    }
};
} // namespace

class TestParamSession : public QObject
{
    Q_OBJECT
    // A session open on an idle device, for the rows of a table that must
    // leave both as they were: opened once, at the first row.
    std::unique_ptr<SessionRig> idle_;
    SessionRig *idleRig()
    {
        if (!idle_) {
            idle_ = std::make_unique<SessionRig>();
            if (!idle_->open())
                idle_.reset();
        }
        return idle_.get();
    }

private slots:
    void cleanupTestCase() { idle_.reset(); }

    // One second after open() the port opens and the three opening requests
    // go out together, exactly these frames; answered, they are not resent.
    void openingRequests()
    {
        SessionRig rig;
        QVERIFY(rig.device.start());
        ParamSession session(rig.device.portPath(), 0x12);
        QSignalSpy opened(&session, &kivo::DeviceSession::opened);
        session.open();
        QVERIFY(session.isOpenPending());
        kivo::waitProcessingEvents(800);
        QVERIFY(rig.device.rawReceived().isEmpty());
        QCOMPARE(opened.size(), 0);
        QVERIFY(!session.isLinkUp());
        QVERIFY(waitUntil([&] { return opened.size() == 1; }, 2000));
        QVERIFY(!session.isOpenPending());
        QVERIFY(session.isLinkUp());
        // sync, kind, code, length (big-endian), payload, check byte
        const QByteArray opening = hexBytes("aa556100005b"
                                            "aa55760001011e"
                                            "aa55630002040135");
        QVERIFY(waitUntil([&] { return rig.device.rawReceived().size() >= opening.size(); }));
        QVERIFY(waitUntil([&] { return !session.isBusy(); }));
        kivo::waitProcessingEvents(300);
        QCOMPARE(rig.device.rawReceived().toHex(), opening.toHex());
        QVERIFY(rig.device.monitorOn());
    }

    // The block and the information record as the device holds them, bytes
    // no field names included; the model's table before anything arrived.
    void readsTheBlockAndTheInformation_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("caption");
        QTest::newRow("Fern2") << 0x12 << "KIVO Fern2";
        QTest::newRow("Zen") << 0x21 << "KIVO Zen";
        QTest::newRow("Orb") << 0x51 << "KIVO Orb";
        QTest::newRow("0x61, no caption of its own") << 0x61 << "";
    }
    void readsTheBlockAndTheInformation()
    {
        QFETCH(int, type);
        QFETCH(QString, caption);
        SessionRig rig{quint8(type)};
        QByteArray block = sim::DeviceSim::defaultParamBlock();
        block[73] = char(-7);
        block[5] = char(0x3C);     // no field's byte
        block[273] = char(0xEE);   // the last one
        QVERIFY(rig.device.start());
        rig.device.setParamBlock(block);
        rig.device.setInfo(2, 5, 64, 3004005);
        ParamSession session(rig.device.portPath(), quint8(type));
        QSignalSpy read(&session, &kivo::DeviceSession::blockRead);
        QSignalSpy info(&session, &kivo::DeviceSession::infoRead);

        QCOMPARE(session.generation(), params::Generation::First);
        QCOMPARE(int(session.modelCode()), type);
        const params::ModelTable table = session.modelTable();
        QVERIFY(table.isKnown());
        QCOMPARE(table.blockSize, 274);
        QCOMPARE(table.caption, caption);
        QCOMPARE(table.fields.size(), gen1test::fields().size() + 2);  // and the two radio groups
        QVERIFY(!session.hasBlock());
        QVERIFY(!session.firmware());

        session.open();
        QVERIFY(waitUntil([&] { return read.size() == 1 && info.size() >= 1; }));
        QCOMPARE(session.block(), block);
        QCOMPARE(session.paramBlock().toByteArray(), block);
        QCOMPARE(session.firmware(), std::optional<quint32>(3004005));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(session.infoRecord().bytes), 14), rig.device.infoRecord());
        QCOMPARE(int(session.infoRecord().bytes[gen1::InfoRecord::BootDelay]), 5);
        QVERIFY(!session.hasUnsavedChanges());

        // A later read shows what the device holds now.
        block[162] = char(99);
        rig.device.setParamBlock(block);
        QVERIFY(waitUntil([&] { return !session.isBusy(); }));
        session.readAll();
        QVERIFY(waitUntil([&] { return read.size() == 2; }));
        QCOMPARE(session.block(), block);
        QVERIFY(!session.hasUnsavedChanges());
    }

    // A field written with a value its control holds: exactly the request
    // the protocol defines (bytes worked out by hand), exactly that field
    // changed in the device and in the session's block, and the changes
    // count as unsaved.
    void writeFieldSendsTheEditRequest_data()
    {
        QTest::addColumn<QByteArray>("control");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("func");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QByteArray>("payload");
        QTest::newRow("signed power, negative") << QByteArray("spinBox_power_pit") << -42.0 << 0x13 << 73 << hexBytes("d6");
        QTest::newRow("signed power, lowest") << QByteArray("spinBox_power_yaw") << -100.0 << 0x15 << 75 << hexBytes("9c");
        QTest::newRow("signed power, highest") << QByteArray("spinBox_power_rol") << 100.0 << 0x14 << 74 << hexBytes("64");
        QTest::newRow("end point above 127") << QByteArray("spinBox_end_point_yaw_max") << 170.0 << 0x3C << 162
                                             << hexBytes("aa");
        QTest::newRow("end point roll minimum, its code out of order")
            << QByteArray("spinBox_end_point_rol_min") << 0.0 << 0x38 << 159 << hexBytes("00");
        QTest::newRow("thumb deadband") << QByteArray("spinBox_deadband_thumb_rol") << 77.0 << 0x26 << 140
                                        << hexBytes("4d");
        QTest::newRow("real, unaligned") << QByteArray("doubleSpinBox_follow_accel_yaw") << 12.5 << 0x18 << 122
                                         << hexBytes("00004841");
        QTest::newRow("real, negative") << QByteArray("doubleSpinBox_follow_dead_angle_pit") << -3.125 << 0x1C << 96
                                        << hexBytes("000048c0");
        QTest::newRow("real, lowest") << QByteArray("doubleSpinBox_follow_accel_pit") << -1000.0 << 0x16 << 88
                                      << hexBytes("00007ac4");
        QTest::newRow("real at a two-decimal maximum") << QByteArray("doubleSpinBox_angle_offset_rol") << 99.99 << 0x57
                                                       << 204 << hexBytes("e1fac742");
        QTest::newRow("switch off") << QByteArray("checkBox_yaw_enable") << 0.0 << 0x24 << 138 << hexBytes("00");
        QTest::newRow("choice, follow speed fast") << QByteArray("radioButton_follow_speed") << 2.0 << 0x3E << 164
                                                   << hexBytes("02");
        QTest::newRow("choice, control speed slow") << QByteArray("radioButton_ctrl_speed") << 0.0 << 0x48 << 174
                                                    << hexBytes("00");
    }
    void writeFieldSendsTheEditRequest()
    {
        QFETCH(QByteArray, control);
        QFETCH(double, value);
        QFETCH(int, func);
        QFETCH(int, offset);
        QFETCH(QByteArray, payload);
        // The row agrees with the protocol's table written out for the tests.
        for (const gen1test::Field &f : gen1test::fields()) {
            if (control == f.control) {
                QCOMPARE(offset, f.offset);
                QCOMPARE(func, f.code);
                QCOMPARE(payload, gen1test::bytesOf(f.kind, value));
            }
        }
        for (const gen1test::Radio &r : gen1test::radios()) {
            if (QByteArray(r.control).startsWith(control + '_') && r.number == int(value)) {
                QCOMPARE(offset, r.offset);
                QCOMPARE(func, r.code);
            }
        }

        SessionRig rig;
        QVERIFY(rig.open());
        ParamSession &session = *rig.session;
        QSignalSpy unsaved(&session, &kivo::DeviceSession::unsavedChangesChanged);
        const params::ModelTable table = session.modelTable();
        const params::FieldDescription *field = rig.field(table, control.constData());
        QVERIFY(field);
        const QByteArray before = rig.device.paramBlock();
        QVERIFY(before.mid(offset, payload.size()) != payload);  // the edit is a change
        QByteArray after = before;
        after.replace(offset, payload.size(), payload);
        rig.device.clearReceived();

        QCOMPARE(session.writeField(*field, value), EditResult::Sent);
        QCOMPARE(session.block(), after);  // at once
        QVERIFY(waitUntil([&] { return rig.device.paramBlock() == after; }, 2000));
        QVERIFY(rig.waitIdle());
        kivo::waitProcessingEvents(200);
        QCOMPARE(rig.requests(), QStringList{request(func, payload)});  // answered: sent once
        QCOMPARE(session.block(), after);
        QVERIFY(session.hasUnsavedChanges());
        QCOMPARE(unsaved.size(), 1);
        QCOMPARE(unsaved.at(0).at(0).toBool(), true);
    }

    // Values no control of the field could hold are refused: nothing goes
    // out, nothing changes.
    void writeFieldRefusesValuesTheControlCannotHold_data()
    {
        QTest::addColumn<QByteArray>("control");
        QTest::addColumn<double>("value");
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("power above 100") << QByteArray("spinBox_power_pit") << 101.0;
        QTest::newRow("power below -100") << QByteArray("spinBox_power_pit") << -101.0;
        QTest::newRow("power with a fraction") << QByteArray("spinBox_power_rol") << 2.5;
        QTest::newRow("end point above 180") << QByteArray("spinBox_end_point_pit_max") << 181.0;
        QTest::newRow("end point below 0") << QByteArray("spinBox_end_point_pit_min") << -1.0;
        QTest::newRow("deadband above 100") << QByteArray("spinBox_deadband_thumb_yaw") << 101.0;
        QTest::newRow("angle offset above 99.99") << QByteArray("doubleSpinBox_angle_offset_pit") << 100.0;
        QTest::newRow("angle offset negative") << QByteArray("doubleSpinBox_angle_offset_yaw") << -0.5;
        QTest::newRow("follow real above 1000") << QByteArray("doubleSpinBox_follow_smoothing_yaw") << 1000.5;
        QTest::newRow("follow real, not a number")
            << QByteArray("doubleSpinBox_follow_smoothing_pit") << std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("follow real, infinite") << QByteArray("doubleSpinBox_follow_accel_pit") << -inf;
        QTest::newRow("switch 2") << QByteArray("checkBox_pit_enable") << 2.0;
        QTest::newRow("switch -1") << QByteArray("checkBox_pit_enable") << -1.0;
        QTest::newRow("choice past the last button") << QByteArray("radioButton_follow_speed") << 3.0;
        QTest::newRow("choice -1") << QByteArray("radioButton_ctrl_speed") << -1.0;
        QTest::newRow("choice with a fraction") << QByteArray("radioButton_ctrl_speed") << 0.5;
    }
    void writeFieldRefusesValuesTheControlCannotHold()
    {
        QFETCH(QByteArray, control);
        QFETCH(double, value);
        QVERIFY(idleRig());
        SessionRig &rig = *idleRig();
        const params::ModelTable table = rig.session->modelTable();
        const params::FieldDescription *field = rig.field(table, control.constData());
        QVERIFY(field);
        const QByteArray before = rig.session->block();
        rig.device.clearReceived();
        QCOMPARE(rig.session->writeField(*field, value), EditResult::Refused);
        QVERIFY(!rig.session->isBusy());
        kivo::waitProcessingEvents(300);
        QCOMPARE(rig.requests(), QStringList());
        QCOMPARE(rig.session->block(), before);
        QCOMPARE(rig.session->block(), rig.device.paramBlock());
        QVERIFY(!rig.session->hasUnsavedChanges());
    }

    // Only a field of this model's table, as the table describes it: the
    // second generation's box of the same name, a name the table lacks, or
    // this table's field with another place, code or encoding are refused.
    void writeFieldRefusesAFieldOfAnotherTable()
    {
        QVERIFY(idleRig());
        SessionRig &rig = *idleRig();
        const params::ModelTable own = rig.session->modelTable();
        const params::ModelTable zen2 = gen2::modelTable(0x21);
        const params::ModelTable orb2 = gen2::modelTable(0x51);
        const params::FieldDescription *power = rig.field(own, "spinBox_power_rol");
        const params::FieldDescription *samename = rig.field(zen2, "spinBox_power_rol");
        const params::FieldDescription *inception = rig.field(orb2, "doubleSpinBox_inception_speed");
        QVERIFY(power && samename && inception);
        QVERIFY(!own.field(inception->name));
        QList<params::FieldDescription> foreign{*samename, *inception, *power, *power, *power};
        foreign[2].offset = 75;
        foreign[3].code = 0x15;
        foreign[4].encoding = params::Encoding::UInt8;
        rig.device.clearReceived();
        for (const params::FieldDescription &f : foreign)
            QCOMPARE(rig.session->writeField(f, 20.0), EditResult::Refused);
        kivo::waitProcessingEvents(300);
        QCOMPARE(rig.requests(), QStringList());
        QCOMPARE(rig.session->block(), rig.device.paramBlock());
        QVERIFY(!rig.session->hasUnsavedChanges());
    }

    // A session for a type code the console does not know has no fields:
    // not even the known models' fields are written.
    void unknownModelWritesNothing()
    {
        SessionRig rig(0x13);
        QVERIFY(rig.open());
        QVERIFY(!rig.session->modelTable().isKnown());
        const params::ModelTable fern2 = gen1::modelTable(0x12);
        rig.device.clearReceived();
        QCOMPARE(rig.session->writeField(*rig.field(fern2, "spinBox_power_pit"), 20.0), EditResult::Refused);
        kivo::waitProcessingEvents(300);
        QCOMPARE(rig.requests(), QStringList());
    }

    // While a field's request waits for its answer, a later value of the
    // same field waits for the slot (the latest replaces the one waiting);
    // another field goes out at once. The session shows the latest value.
    void editWaitsForItsSlot()
    {
        SessionRig rig;
        QVERIFY(rig.open());
        ParamSession &session = *rig.session;
        const params::ModelTable table = session.modelTable();
        const params::FieldDescription *pitch = rig.field(table, "spinBox_power_pit");
        const params::FieldDescription *roll = rig.field(table, "spinBox_power_rol");
        rig.device.setIgnoredCodes({0x13});  // the first edit stays unanswered
        QCOMPARE(session.writeField(*pitch, 10), EditResult::Sent);
        QCOMPARE(session.writeField(*pitch, 20), EditResult::Waiting);
        QCOMPARE(session.writeField(*pitch, 30), EditResult::Waiting);
        QCOMPARE(session.writeField(*roll, 5), EditResult::Sent);
        QCOMPARE(int(quint8(session.block().at(73))), 30);
        QVERIFY(session.isBusy());
        kivo::waitProcessingEvents(150);
        QVERIFY(session.isBusy());
        QCOMPARE(rig.requests().count("13:1e"), 0);
        rig.device.setIgnoredCodes({});
        QVERIFY(rig.waitIdle());
        kivo::waitProcessingEvents(100);
        const QStringList sent = rig.requests();
        QVERIFY2(sent.count("13:0a") >= 2, qPrintable(sent.join(' ')));  // sent again while unanswered
        QCOMPARE(sent.count("13:14"), 0);
        QCOMPARE(sent.count("13:1e"), 1);
        QVERIFY(sent.lastIndexOf("13:0a") < sent.indexOf("13:1e"));
        QCOMPARE(sent.count("14:05"), 1);
        QCOMPARE(int(quint8(rig.device.paramBlock().at(73))), 30);
        QCOMPARE(int(quint8(rig.device.paramBlock().at(74))), 5);
        QCOMPARE(session.block(), rig.device.paramBlock());
    }

    // Before the port opened nothing is written, saved or restored.
    void nothingGoesOutBeforeThePortOpened()
    {
        SessionRig rig;
        QVERIFY(rig.device.start());
        ParamSession session(rig.device.portPath(), 0x12);
        const params::ModelTable table = session.modelTable();
        const params::FieldDescription *power = rig.field(table, "spinBox_power_yaw");
        QCOMPARE(session.writeField(*power, 9), EditResult::Refused);
        session.open();
        QCOMPARE(session.writeField(*power, 9), EditResult::Refused);
        session.save();
        session.restoreDefaults();
        QVERIFY(!session.hasUnsavedChanges());
        QVERIFY(waitUntil([&] { return session.isLinkUp(); }, 2000));
        QVERIFY(waitUntil([&] { return !session.isBusy(); }));
        kivo::waitProcessingEvents(500);
        QCOMPARE(rig.requests(), kOpening);
        QCOMPARE(session.block(), rig.device.paramBlock());
        QVERIFY(!session.hasUnsavedChanges());
    }

    // Save keeps the edits in the device's non-volatile memory and clears
    // the flag; the motor switch, the selectors and reading change no
    // parameter a save keeps; defaults set the flag again and are read
    // 300 ms later.
    void saveAndDefaults()
    {
        SessionRig rig;
        QVERIFY(rig.open());
        ParamSession &session = *rig.session;
        QSignalSpy unsaved(&session, &kivo::DeviceSession::unsavedChangesChanged);
        QSignalSpy read(&session, &kivo::DeviceSession::blockRead);
        const params::ModelTable table = session.modelTable();
        QCOMPARE(session.writeField(*rig.field(table, "spinBox_deadband_thumb_yaw"), 9), EditResult::Sent);
        QCOMPARE(unsaved.size(), 1);
        QVERIFY(rig.waitIdle());
        QCOMPARE(int(rig.device.paramBlock().at(141)), 9);
        QCOMPARE(int(rig.device.nvBlock().at(141)), 10);  // not kept yet
        rig.device.clearReceived();
        session.save();
        QVERIFY(!session.hasUnsavedChanges());
        QCOMPARE(unsaved.size(), 2);
        QCOMPARE(unsaved.at(1).at(0).toBool(), false);
        QVERIFY(waitUntil([&] { return rig.device.nvBlock() == rig.device.paramBlock(); }, 2000));
        QCOMPARE(int(rig.device.nvBlock().at(141)), 9);
        QVERIFY(rig.waitIdle());
        QCOMPARE(rig.requests(), QStringList{"63:0200"});

        QVERIFY(session.setMotors(false));
        QVERIFY(session.selectCamera(4));
        QVERIFY(session.selectProfile(2));
        QVERIFY(session.setBootDelay(7));
        QVERIFY(rig.waitIdle());
        session.readAll();
        QVERIFY(rig.waitIdle());
        QCOMPARE(unsaved.size(), 2);
        QCOMPARE(rig.device.paramBlock().at(240), char(1));  // motors off
        QCOMPARE(session.block(), rig.device.paramBlock());

        QElapsedTimer clock;
        clock.start();
        QMap<QString, qint64> seen;
        connect(&rig.device, &sim::DeviceSim::frameReceived, this, [&](quint8, quint8 func, const QByteArray &p) {
            seen.insert(request(func, p), clock.elapsed());
        });
        const int reads = read.size();
        session.restoreDefaults();
        QVERIFY(session.hasUnsavedChanges());
        QCOMPARE(unsaved.size(), 3);
        QVERIFY(waitUntil([&] { return read.size() > reads; }, 2000));
        QVERIFY(seen.contains("63:0100") && seen.contains("61:"));
        const qint64 gap = seen.value("61:") - seen.value("63:0100");
        QVERIFY2(gap >= 280 && gap < 1500, qPrintable(QString::number(gap)));
        // The factory values, the motors as they were; the saved copy stays.
        QByteArray factory = sim::DeviceSim::defaultParamBlock();
        factory[240] = char(1);
        QCOMPARE(session.block(), factory);
        QCOMPARE(int(rig.device.nvBlock().at(141)), 9);
        QVERIFY(session.hasUnsavedChanges());
    }

    // Camera, profile slot and boot delay go out only when they differ from
    // what the device last reported or was last told.
    void selectorsSendOnlyAChange()
    {
        SessionRig rig;
        QVERIFY(rig.open());
        ParamSession &session = *rig.session;
        QSignalSpy info(&session, &kivo::DeviceSession::infoRead);
        // The device reports camera 0 and a 3 s boot delay; its block slot 0.
        rig.device.clearReceived();
        QVERIFY(!session.selectCamera(0));
        QVERIFY(!session.setBootDelay(3));
        QVERIFY(!session.selectProfile(0));
        QVERIFY(session.selectCamera(3));
        QVERIFY(!session.selectCamera(3));
        QVERIFY(session.setBootDelay(8));
        QVERIFY(session.selectProfile(1));
        QVERIFY(!session.selectProfile(1));
        QVERIFY(rig.waitIdle());
        QCOMPARE(rig.requests(), (QStringList{"59:01", "74:03", "75:08"}));
        // The device's own report says the same.
        QVERIFY(waitUntil([&] { return info.size() >= 2; }));
        QCOMPARE(int(session.infoRecord().bytes[gen1::InfoRecord::Camera]), 3);
        QCOMPARE(int(session.infoRecord().bytes[gen1::InfoRecord::BootDelay]), 8);
        QCOMPARE(int(rig.device.paramBlock().at(212)), 1);
        QVERIFY(!session.hasUnsavedChanges());
    }

    // The simple calibrations: the request, and the device's verdict (the
    // sensor is only still with the motors off).
    void calibrationResults_data()
    {
        QTest::addColumn<bool>("gyro");
        QTest::addColumn<bool>("motorsOff");
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("result");
        QTest::newRow("gyroscope, motors off") << true << true << "62:04" << 9;
        QTest::newRow("gyroscope, motors on") << true << false << "62:04" << 7;
        QTest::newRow("accelerometer, motors off") << false << true << "62:03" << 6;
        QTest::newRow("accelerometer, motors on") << false << false << "62:03" << 4;
    }
    void calibrationResults()
    {
        QFETCH(bool, gyro);
        QFETCH(bool, motorsOff);
        QFETCH(QString, start);
        QFETCH(int, result);
        SessionRig rig;
        QVERIFY(rig.open());
        ParamSession &session = *rig.session;
        QSignalSpy results(&session, &ParamSession::calibrationResult);
        rig.device.clearReceived();
        if (motorsOff) {
            QVERIFY(session.setMotors(false));
            QVERIFY(waitUntil([&] { return rig.device.paramBlock().at(240) == 1; }, 2000));
        }
        QVERIFY(gyro ? session.startGyroCalibration() : session.startAccelerometerCalibration());
        QVERIFY(waitUntil([&] { return results.size() == 1; }, 3000));
        QCOMPARE(int(results.at(0).at(0).value<quint8>()), result);
        kivo::waitProcessingEvents(300);
        QCOMPARE(results.size(), 1);  // answered: the device does not report again
        QStringList expected{start};
        if (motorsOff)
            expected.prepend("5e:01");
        QCOMPARE(rig.requests(), expected);
    }

    // A profile file goes to the device's working memory as one block with
    // the chosen slot; a file shorter than a block is not sent.
    void profileFile()
    {
        SessionRig rig;
        QVERIFY(rig.open());
        ParamSession &session = *rig.session;
        QByteArray image = sim::DeviceSim::defaultParamBlock();
        image[73] = char(-9);
        image[0] = char(0x11);
        image[212] = char(5);
        QBuffer file(&image);
        QVERIFY(file.open(QIODevice::ReadOnly));
        rig.device.clearReceived();
        QVERIFY(session.writeProfile(file, 2));
        QByteArray expected = image;
        expected[212] = char(2);
        QVERIFY(waitUntil([&] { return rig.device.paramBlock() == expected; }, 2000));
        QVERIFY(rig.waitIdle());
        QCOMPARE(rig.requests(), QStringList{request(0x60, expected)});
        QCOMPARE(session.block(), expected);
        QVERIFY(session.hasUnsavedChanges());

        // A short file of other values: nothing sent, and the session's block
        // still says what the device holds.
        QByteArray shortImage(273, char(0x33));
        QBuffer shortFile(&shortImage);
        QVERIFY(shortFile.open(QIODevice::ReadOnly));
        rig.device.clearReceived();
        QVERIFY(!session.writeProfile(shortFile, 1));
        kivo::waitProcessingEvents(300);
        QCOMPARE(rig.requests(), QStringList());
        QCOMPARE(rig.device.paramBlock(), expected);
        QCOMPARE(session.block(), expected);
    }

    // Closing sends the monitor stream off, then "console closing", exactly
    // these frames, and waits for them to go out; nothing follows, and the
    // closed session takes no edit.
    void closingRequests()
    {
        SessionRig rig(0x12, [] {
            sim::SimConfig cfg = ConsoleRig::quietConfig();
            cfg.monitorHz = 20;
            return cfg;
        }());
        QVERIFY(rig.open());
        ParamSession &session = *rig.session;
        QVERIFY(rig.device.monitorOn());
        rig.device.clearReceived();
        QElapsedTimer t;
        t.start();
        session.close();
        QVERIFY2(t.elapsed() >= 190, "the closing requests were given no time to go out");
        QVERIFY(!session.isClosing());
        const QByteArray closing = hexBytes("aa5576000100a9"
                                            "aa556300020501ff");
        QCOMPARE(rig.device.rawReceived().toHex(), closing.toHex());
        QVERIFY(!rig.device.monitorOn());
        QVERIFY(!session.isLinkUp());
        const params::ModelTable table = session.modelTable();
        QCOMPARE(session.writeField(*rig.field(table, "spinBox_power_pit"), 12), EditResult::Refused);
        session.save();
        session.restoreDefaults();
        session.readAll();
        session.close();  // once only
        kivo::waitProcessingEvents(1000);
        QCOMPARE(rig.requests(), (QStringList{"76:00", "63:0501"}));
        QVERIFY(!session.hasUnsavedChanges());
    }

    // Closed while the device was away: when it comes back it is identified
    // (the probe), and nothing of the closed conversation reaches it.
    void nothingAfterClosingWhileTheDeviceWasAway()
    {
        SwapPort port;
        QVERIFY(port.device);
        ParamSession session(port.path, 0x12);
        QSignalSpy lost(&session, &kivo::DeviceSession::linkLost);
        session.open();
        QVERIFY(waitUntil([&] { return session.block() == port.device->paramBlock() && !session.isBusy(); }));
        port.unplug();
        QVERIFY(waitUntil([&] { return lost.size() == 1; }, 2000));
        session.close();
        QVERIFY(port.plug());
        QVERIFY(waitUntil([&] { return !port.device->received().isEmpty(); }, 4000));
        kivo::waitProcessingEvents(1000);
        QVERIFY(!session.isLinkUp());
        for (const auto &f : port.device->received())
            QVERIFY2(sim::isProbe(f), qPrintable(request(f.func, f.payload)));
    }

    // Closed within the opening delay: the port never opens, nothing at all
    // is sent, and the session does not open later.
    void closedBeforeThePortOpened()
    {
        SessionRig rig;
        QVERIFY(rig.device.start());
        ParamSession session(rig.device.portPath(), 0x12);
        QSignalSpy opened(&session, &kivo::DeviceSession::opened);
        session.open();
        kivo::waitProcessingEvents(300);
        QElapsedTimer t;
        t.start();
        session.close();
        QVERIFY(t.elapsed() < 150);
        QVERIFY(!session.isOpenPending());
        session.open();
        kivo::waitProcessingEvents(1500);
        QCOMPARE(opened.size(), 0);
        QVERIFY(rig.device.rawReceived().isEmpty());
        QVERIFY(!session.worker()->serialPort()->isOpen());
    }

    // An opening request still waiting for its answer would drop the closing
    // one of the same code: it is withdrawn, and the closing requests go out.
    // Edits waiting for their slot are given up.
    void closingWithdrawsWhatIsStillWaiting()
    {
        sim::SimConfig cfg = ConsoleRig::quietConfig();
        cfg.ignoredCodes = {0x76};
        cfg.ignoredSystemSubCodes = {4};
        SessionRig rig(0x12, cfg);
        QVERIFY(rig.device.start());
        rig.session = std::make_unique<ParamSession>(rig.device.portPath(), 0x12);
        ParamSession &session = *rig.session;
        session.open();
        QVERIFY(waitUntil([&] { return session.hasBlock(); }));
        const params::ModelTable table = session.modelTable();
        rig.device.setIgnoredCodes({0x76, 0x13});
        QCOMPARE(session.writeField(*rig.field(table, "spinBox_power_pit"), 11), EditResult::Sent);
        QCOMPARE(session.writeField(*rig.field(table, "spinBox_power_pit"), 22), EditResult::Waiting);
        QVERIFY(!session.worker()->pendingSlot(0x76).isFree());
        QVERIFY(!session.worker()->subSlot(4).isFree());
        session.close();
        rig.device.setIgnoredCodes({});
        kivo::waitProcessingEvents(800);
        const QStringList sent = rig.requests();
        QVERIFY2(sent.contains("76:00") && sent.contains("63:0501"), qPrintable(sent.join(' ')));
        QVERIFY(sent.lastIndexOf("76:01") < sent.indexOf("76:00"));
        QVERIFY(sent.lastIndexOf("63:0401") < sent.indexOf("63:0501"));
        QCOMPARE(sent.count("13:16"), 0);  // the waiting edit never went out
        QVERIFY(rig.device.paramBlock().at(73) != 22);
    }

    // Defaults asked for just before closing: the read-all 300 ms later
    // does not follow, the session being closed by then.
    void noDefaultsReadAfterClosing()
    {
        SessionRig rig;
        QVERIFY(rig.open());
        rig.device.clearReceived();
        rig.session->restoreDefaults();
        rig.session->close();
        kivo::waitProcessingEvents(800);
        QStringList sent = rig.requests();
        sent.sort();
        QCOMPARE(sent, (QStringList{"63:0100", "63:0501", "76:00"}));
    }

    // The channels as a plot or a recording names them (the list the
    // plot's and the recorder's tests play a first-generation session with).
    void liveChannels()
    {
        ParamSession session(QString(), 0x12);
        const QVector<kivo::LiveChannel> expected = firstGenerationChannels();
        const QVector<kivo::LiveChannel> channels = session.liveChannels();
        QCOMPARE(channels.size(), expected.size());
        for (int i = 0; i < channels.size(); ++i) {
            QCOMPARE(QByteArray(channels[i].name), QByteArray(expected[i].name));
            QCOMPARE(QByteArray(channels[i].quantity), QByteArray(expected[i].quantity));
            QCOMPARE(QByteArray(channels[i].axis), QByteArray(expected[i].axis));
            QCOMPARE(QByteArray(channels[i].unit), QByteArray(expected[i].unit));
            QCOMPARE(channels[i].decimals, expected[i].decimals);
        }
    }

    // A record's values as received, scaled as the console shows them and
    // not clamped to its bars, in the order of liveChannels(); the bytes are
    // written out by hand. The short record carries every channel too; a
    // record of another length is none.
    void liveRecordValues()
    {
        SessionRig rig;
        QVERIFY(rig.open());
        ParamSession &session = *rig.session;
        QSignalSpy live(&session, &kivo::DeviceSession::liveRecord);
        QSignalSpy records(&session, &ParamSession::monitorRecordRead);
        RecordBytes r(73);
        r.put16(0, -12345);  // attitude
        r.put16(2, 18500);   // beyond the console's ±180.00
        r.put16(4, 1);
        r.put16(6, 31000);   // gyroscope, beyond the console's ±300.00
        r.put16(8, -250);
        r.put16(10, -32768);
        r.bytes[24] = char(-5);  // power
        r.bytes[25] = char(100);
        r.bytes[26] = char(-128);
        r.put16(27, 150);  // machine angle
        r.put16(29, -80);
        r.put16(31, 32767);
        r.put16(33, 3512);  // IMU temperature
        r.put16(35, 900);   // joystick, below the console's 1000
        r.put16(37, 1500);
        r.put16(39, 65535);
        r.bytes[72] = char(0x7F);
        rig.device.sendFrame(0x55, 0x6A, r.bytes);
        QVERIFY(waitUntil([&] { return live.size() == 1; }, 2000));
        const QVector<kivo::LiveChannel> channels = session.liveChannels();
        const auto check = [&](const QVector<double> &values, const QStringList &expected) {
            QCOMPARE(values.size(), expected.size());
            for (int i = 0; i < values.size(); ++i) {
                QVERIFY2(QString::number(values[i], 'f', channels[i].decimals) == expected[i],
                         qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(channels[i].name)).arg(values[i], 0, 'g', 10)));
                QVERIFY2(std::fabs(values[i] - expected[i].toDouble()) < 1e-4, channels[i].name);
            }
        };
        check(live.at(0).at(0).value<QVector<double>>(),
              {"-123.45", "185.00", "0.01", "310.00", "-2.50", "-327.68", "-5", "100", "-128", "1.50", "-0.80",
               "327.67", "35.12", "900", "1500", "65535"});
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(records.size(), 1);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(session.monitorRecord().bytes), 73), r.bytes);  // not clamped

        RecordBytes shortRecord(67);
        shortRecord.put16(0, 4500);
        shortRecord.put16(33, -1234);
        shortRecord.put16(35, 2000);
        rig.device.sendFrame(0x55, 0x6A, shortRecord.bytes);
        QVERIFY(waitUntil([&] { return live.size() == 2; }, 2000));
        check(live.at(1).at(0).value<QVector<double>>(),
              {"45.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0", "0", "0", "0.00", "0.00", "0.00", "-12.34", "2000",
               "0", "0"});
        if (QTest::currentTestFailed())
            return;

        rig.device.sendFrame(0x55, 0x6A, r.bytes.left(70));
        rig.device.sendFrame(0x55, 0x6A, r.bytes + '\0');
        kivo::waitProcessingEvents(300);
        QCOMPARE(live.size(), 2);
    }

    // The simulated gimbal's own stream arrives as live records whose
    // values lie where the swaying gimbal puts them.
    void liveRecordsFromTheStream()
    {
        sim::SimConfig cfg = ConsoleRig::quietConfig();
        cfg.monitorHz = 20;
        SessionRig rig(0x12, cfg);
        QVERIFY(rig.device.start());
        ParamSession session(rig.device.portPath(), 0x12);
        QSignalSpy live(&session, &kivo::DeviceSession::liveRecord);
        session.open();
        QVERIFY(waitUntil([&] { return live.size() >= 3; }, 4000));
        for (const QList<QVariant> &args : live) {
            const QVector<double> v = args.at(0).value<QVector<double>>();
            QCOMPARE(v.size(), 16);
            QVERIFY2(std::fabs(v[0]) <= 5.0 && std::fabs(v[2]) <= 30.0, "attitude");
            QVERIFY2(v[12] >= 34.7 && v[12] <= 35.53, "IMU temperature");
            for (int i = 13; i < 16; ++i)
                QVERIFY2(v[i] >= 1420 && v[i] <= 1580, "joystick");
        }
    }

    // The gimbal unplugged and plugged in again on the same port: the loss
    // says how many changes the device had not confirmed, nothing is taken
    // meanwhile, what comes back is identified before a word of this
    // conversation reaches it, then read again; nothing asked of the device
    // that went away reaches the one that came back.
    void unplugAndReturn_data()
    {
        QTest::addColumn<QString>("pending");
        QTest::addColumn<int>("unconfirmed");
        QTest::addColumn<bool>("unsavedAfter");
        QTest::newRow("idle link") << "nothing" << 0 << false;
        QTest::newRow("an edit unanswered and one waiting") << "edits" << 2 << true;
        QTest::newRow("a save never confirmed") << "save" << 1 << true;
        // Housekeeping is no change of the user's: not counted.
        QTest::newRow("a read-all never answered") << "read" << 0 << false;
    }
    void unplugAndReturn()
    {
        QFETCH(QString, pending);
        QFETCH(int, unconfirmed);
        QFETCH(bool, unsavedAfter);
        SwapPort port(false);
        sim::SimConfig cfg = ConsoleRig::quietConfig();
        if (pending == "save")
            cfg.ignoredSystemSubCodes = {2};
        QVERIFY(port.plug(cfg));
        std::unique_ptr<sim::DeviceSim> &device = port.device;
        ParamSession session(port.path, 0x12);
        QStringList events;
        connect(&session, &kivo::DeviceSession::linkLost, this, [&](int n) { events << QStringLiteral("lost %1").arg(n); });
        connect(&session, &kivo::DeviceSession::identifying, this, [&] { events << "identifying"; });
        connect(&session, &kivo::DeviceSession::linkRestored, this, [&] { events << "restored"; });
        connect(&session, &kivo::DeviceSession::blockRead, this, [&] { events << "block"; });
        connect(&session, &ParamSession::linkResumed, this, [&] { events << "resumed"; });
        connect(&session, &kivo::DeviceSession::replaced, this, [&] { events << "replaced"; });
        session.open();
        QVERIFY(waitUntil([&] { return session.block() == device->paramBlock() && !session.isBusy(); }));
        const params::ModelTable table = session.modelTable();
        const params::FieldDescription *power = table.field(QStringLiteral("spinBox_power_pit"));
        if (pending == "edits") {
            device->setIgnoredCodes({0x13});
            QCOMPARE(session.writeField(*power, 10), EditResult::Sent);
            QCOMPARE(session.writeField(*power, 20), EditResult::Waiting);
        } else if (pending == "save") {
            QCOMPARE(session.writeField(*table.field(QStringLiteral("spinBox_deadband_thumb_pit")), 9), EditResult::Sent);
            QVERIFY(waitUntil([&] { return !session.isBusy(); }));
            session.save();
            QVERIFY(!session.hasUnsavedChanges());
        } else if (pending == "read") {
            device->setIgnoredCodes({0x61});
            session.readAll();
        }
        kivo::waitProcessingEvents(30);

        port.unplug();
        QVERIFY(waitUntil([&] { return events.size() == 2; }, 2000));
        QCOMPARE(events, (QStringList{"block", QStringLiteral("lost %1").arg(unconfirmed)}));
        QCOMPARE(session.hasUnsavedChanges(), unsavedAfter);
        QVERIFY(!session.isLinkUp());
        QVERIFY(!session.isBusy());
        QVERIFY(!session.worker()->serialPort()->isOpen());
        QCOMPARE(session.writeField(*power, 12), EditResult::Refused);
        kivo::waitProcessingEvents(700);

        QByteArray changed = sim::DeviceSim::defaultParamBlock();
        changed[73] = char(-33);
        QVERIFY(port.plug(ConsoleRig::quietConfig(), changed));  // plugged in again
        QVERIFY(waitUntil([&] { return events.size() >= 6; }, 6000));
        QCOMPARE(events.mid(2), (QStringList{"identifying", "restored", "block", "resumed"}));
        QCOMPARE(session.block(), changed);
        QVERIFY(session.isLinkUp());
        QCOMPARE(session.hasUnsavedChanges(), unsavedAfter);
        QVERIFY(waitUntil([&] { return !session.isBusy(); }));
        const QList<sim::DeviceSim::Frame> frames = device->received();
        QVERIFY(!frames.isEmpty());
        QVERIFY(sim::isProbe(frames.first()));
        QStringList sent = requestsOf(*device);
        sent.removeAll("00:f1");
        QCOMPARE(sent, kOpening);
        device->clearReceived();
        QCOMPARE(session.writeField(*power, 12), EditResult::Sent);
        QVERIFY(waitUntil([&] { return device->paramBlock().at(73) == 12; }, 2000));
        kivo::waitProcessingEvents(200);
        QCOMPARE(requestsOf(*device), QStringList{"13:0c"});
        QCOMPARE(events.count("replaced"), 0);
    }

    // Whatever else answers on the port after the unplug is reported as a
    // replacement, never as the device restored; nothing of this
    // conversation reaches it beyond the probe that identified it, closing
    // included.
    void anotherDeviceReplacesTheSession_data() { addOtherDeviceRows(); }
    void anotherDeviceReplacesTheSession()
    {
        QFETCH(int, response);
        QFETCH(bool, secondGeneration);
        SwapPort port;
        QVERIFY(port.device);
        ParamSession session(port.path, 0x12);
        QSignalSpy lost(&session, &kivo::DeviceSession::linkLost);
        QSignalSpy identifying(&session, &kivo::DeviceSession::identifying);
        QSignalSpy restored(&session, &kivo::DeviceSession::linkRestored);
        QSignalSpy read(&session, &kivo::DeviceSession::blockRead);
        QSignalSpy replaced(&session, &kivo::DeviceSession::replaced);
        session.open();
        QVERIFY(waitUntil([&] { return read.size() == 1 && !session.isBusy(); }));
        port.unplug();
        QVERIFY(waitUntil([&] { return lost.size() == 1; }, 2000));
        QVERIFY(port.plug(otherDeviceConfig()));
        QVERIFY(waitUntil([&] { return replaced.size() == 1; }, 6000));
        QCOMPARE(replaced.at(0).at(0).toString(), port.path);
        QCOMPARE(int(replaced.at(0).at(1).value<quint8>()), response);
        QCOMPARE(replaced.at(0).at(2).toBool(), secondGeneration);
        QCOMPARE(identifying.size(), 1);
        QCOMPARE(restored.size(), 0);
        QVERIFY(session.isReplaced());
        QVERIFY(!session.isLinkUp());
        QVERIFY(!session.worker()->serialPort()->isOpen());
        const params::ModelTable table = session.modelTable();
        QCOMPARE(session.writeField(*table.field(QStringLiteral("spinBox_power_rol")), 20), EditResult::Refused);
        session.save();
        session.readAll();
        QElapsedTimer t;
        t.start();
        session.close();
        QVERIFY(t.elapsed() < 150);  // nothing to wait for
        kivo::waitProcessingEvents(1000);
        QCOMPARE(restored.size(), 0);
        QCOMPARE(read.size(), 1);
        for (const auto &f : port.device->received())
            QVERIFY2(sim::isProbe(f), qPrintable(request(f.func, f.payload)));
    }

    // The port missing when the session opens counts as a device that went
    // away: the loss is told at once; the device plugged in is identified,
    // then opened as if it had been there.
    void portMissingWhenOpened()
    {
        SwapPort port(false);
        ParamSession session(port.path, 0x12);
        QSignalSpy lost(&session, &kivo::DeviceSession::linkLost);
        QSignalSpy identifying(&session, &kivo::DeviceSession::identifying);
        QSignalSpy opened(&session, &kivo::DeviceSession::opened);
        QSignalSpy read(&session, &kivo::DeviceSession::blockRead);
        session.open();
        QVERIFY(waitUntil([&] { return lost.size() == 1; }, 2000));
        QCOMPARE(lost.at(0).at(0).toInt(), 0);
        QCOMPARE(opened.size(), 0);
        QVERIFY(!session.isLinkUp());
        kivo::waitProcessingEvents(600);

        QByteArray changed = sim::DeviceSim::defaultParamBlock();
        changed[73] = char(-21);
        QVERIFY(port.plug(ConsoleRig::quietConfig(), changed));
        QVERIFY(waitUntil([&] { return read.size() == 1; }, 6000));
        QCOMPARE(identifying.size(), 1);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(session.block(), changed);
        QVERIFY(session.isLinkUp());
        QVERIFY(sim::isProbe(port.device->received().first()));
    }
};

QTEST_GUILESS_MAIN(TestParamSession)
#include "tst_paramsession.moc"
