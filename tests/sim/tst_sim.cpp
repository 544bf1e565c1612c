// The device simulator seen from the assistant's side: every exchange goes
// through a real QSerialPort opened on the simulator's pseudo-terminal.

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cstring>
#include <memory>

#include "devicesim.h"
#include "linkframe.h"
#include "ptyport.h"

#include <fcntl.h>
#include <unistd.h>

using sim::DeviceSim;
using sim::Personality;
using sim::SimConfig;

// Tests the device simulator end to end from the host side. Each test builds a SimConfig, starts a
// DeviceSim through Bench, and talks to it through Host. Host opens a QSerialPort on the
// simulator's port path and decodes the bytes that arrive with a kivo::FrameReceiver. Host keeps
// the raw bytes, the per-read chunks and the decoded frames, and tests poll these with waitFrame,
// count or QTRY macros while events are served. Results are checked against the simulator's own
// accessors, such as paramBlock, nvBlock, infoRecord, received, monitorOn and peerCount. The last
// tests drive PtyPort directly and run the standalone simulator program through QProcess; the
// metatype declaration lets Personality be a QTest data column.
Q_DECLARE_METATYPE(sim::Personality)

namespace {

// Kind byte for requests; frame() casts it to kivo::FrameKind, and Host::count and waitFrame
// compare received kinds against it.
constexpr quint8 kReq = 0x55;
// Kind byte for answers, used the same way as kReq.
constexpr quint8 kAns = 0x5F;

// Keeps only the low eight bits of each value, so 0xFB stays 0xFB and 255 - i wraps for indexes
// above 255.
QByteArray bytes(std::initializer_list<int> list)
{
    QByteArray b;
    for (int v : list)
        b.append(char(quint8(v)));
    return b;
}

// Takes the raw kind byte so tests can pass kReq and kAns directly; the cast to FrameKind happens
// here.
QByteArray frame(quint8 kind, quint8 func, const QByteArray &payload = {})
{
    return kivo::buildFrame(kivo::FrameKind(kind), func, payload);
}

// The float's bits are copied with memcpy rather than through a pointer cast, then stored
// little-endian so they match the parameter block's float fields byte for byte.
QByteArray floatBytes(float v)
{
    QByteArray b(4, '\0');
    quint32 bits;
    std::memcpy(&bits, &v, 4);
    qToLittleEndian(bits, b.data());
    return b;
}

// Reads two little-endian bytes at offset with no bounds check, so the caller must ensure offset +
// 2 does not exceed the size.
qint16 int16At(const QByteArray &b, int offset)
{
    return qFromLittleEndian<qint16>(b.constData() + offset);
}

quint16 uint16At(const QByteArray &b, int offset)
{
    return qFromLittleEndian<quint16>(b.constData() + offset);
}

// The assistant's end of the line: a QSerialPort with the link settings and a
// receive machine that collects every frame the device sends.
class Host : public QObject
{
public:
    // Only the port name is set here; the line settings are applied in open() so that every reopen
    // uses them. Both frame kinds are accepted for every func 0 to 255, so no frame the device
    // sends is dropped by the receiver.
    explicit Host(const QString &path)
    {
        port.setPortName(path);
        rx.acceptRange(kivo::FrameKind::Request, 0, 255);
        rx.acceptRange(kivo::FrameKind::Answer, 0, 255);
        connect(&port, &QSerialPort::readyRead, this, [this] {
            // Each chunk is kept three ways: as one entry in reads, which shows how the bytes were
            // split across reads; appended to raw; and fed byte by byte into rx.
            const QByteArray chunk = port.readAll();
            reads.append(chunk);
            raw.append(chunk);
            for (char c : chunk) {
                // push returns true once a whole frame has been taken in; that frame is then
                // copied out before the next byte is pushed.
                if (rx.push(quint8(c))) {
                    const kivo::ReceivedFrame f = rx.frame();
                    // The last member of DeviceSim::Frame is left default-constructed, because
                    // only kind, func and payload are compared on the host side.
                    frames.append({quint8(f.kind), f.func, f.payloadBytes(), {}});
                    // Answers each calibration report inside the read handler itself, so the
                    // device gets its answer at once and, as the calibration test checks, does not
                    // send the report again.
                    if (autoAnswerReports && f.kind == kivo::FrameKind::Request && f.func == 0x68)
                        send(kAns, 0x68);
                }
            }
        });
    }

    bool open()
    {
        port.setBaudRate(QSerialPort::Baud115200);
        port.setDataBits(QSerialPort::Data8);
        port.setParity(QSerialPort::NoParity);
        port.setStopBits(QSerialPort::OneStop);
        port.setFlowControl(QSerialPort::NoFlowControl);
        // The receiver is reset so that a frame cut off in an earlier session does not absorb the
        // first bytes of this one; survivesCloseAndReopen checks for this.
        rx.reset();
        return port.open(QIODevice::ReadWrite);
    }
    void close() { port.close(); }

    void sendRaw(const QByteArray &b)
    {
        port.write(b);
        // flush pushes the buffered bytes out before the caller starts waiting, so the device sees
        // them without depending on a later event.
        port.flush();
    }
    void send(quint8 kind, quint8 func, const QByteArray &payload = {}) { sendRaw(frame(kind, func, payload)); }
    // The probe is a request with func 0x00 and the single byte 0xF1; what comes back depends on
    // the simulator's personality.
    void probe() { send(kReq, 0x00, bytes({0xF1})); }

    // Drops what has been collected but leaves rx alone, so a frame already half received still
    // completes and is recorded.
    void clear()
    {
        frames.clear();
        reads.clear();
        raw.clear();
    }

    int count(quint8 kind, quint8 func) const
    {
        // Each match adds the bool as 1; other frames add 0.
        int n = 0;
        for (const auto &f : frames)
            n += f.kind == kind && f.func == func;
        return n;
    }

    // Waits, serving events, until a frame of that kind and func is there;
    // returns it, or a frame with kind 0 on timeout.
    DeviceSim::Frame waitFrame(quint8 kind, quint8 func, int timeoutMs = 1000)
    {
        QElapsedTimer t;
        t.start();
        for (;;) {
            // Scans in arrival order and returns the first match, so an older frame with the same
            // kind and func wins. Tests call clear() first when they need a newer one.
            for (const auto &f : frames)
                if (f.kind == kind && f.func == func)
                    return f;
            // On timeout the returned kind is 0, which is why QVERIFY(waitFrame(...).kind) works
            // as a check that the frame arrived.
            if (t.elapsed() > timeoutMs)
                return {0, 0, {}, {}};
            // qWait serves events, which is what lets readyRead run and fill frames while this
            // loop spins.
            QTest::qWait(2);
        }
    }

    QSerialPort port;
    kivo::FrameReceiver rx;
    // Decoded frames in arrival order; waitFrame and count search this list.
    QList<DeviceSim::Frame> frames;
    // One entry per readyRead; the paced and old-loader tests use it to check how the output was
    // split.
    QList<QByteArray> reads;
    // Every byte received since the last clear(), noise included.
    QByteArray raw;
    // When set, each request with func 0x68 is answered from the read handler.
    bool autoAnswerReports = false;
};

// A started simulator with a host connected to it.
struct Bench {
    // The host is created even if the simulator fails to start, so host is never null; opened
    // stays false in that case, and ok() reports the failure to the test.
    explicit Bench(const SimConfig &cfg = {})
        : device(cfg)
    {
        QString error;
        started = device.start(&error);
        if (!started)
            qWarning("cannot start the simulator: %s", qPrintable(error));
        host = std::make_unique<Host>(device.portPath());
        opened = started && host->open();
    }
    bool ok() const { return started && opened; }

    DeviceSim device;
    std::unique_ptr<Host> host;
    bool started = false;
    bool opened = false;
};

} // namespace

// Slots with a matching _data slot are run once for each row that slot adds.
class TestDeviceSim : public QObject
{
    Q_OBJECT

private slots:
    void probeAnswers_data();
    void probeAnswers();
    void probeFaults_data();
    void probeFaults();

    void writeCodes_data();
    void writeCodes();
    void readAllReturnsTheLiveBlock();
    void wholeBlockWrite_data();
    void wholeBlockWrite();
    void saveAndPowerUp();
    void nvFileOfWrongSizeGivesDefaults();
    void restoreDefaultsKeepsMotorState();
    void infoRecordReports_data();
    void infoRecordReports();
    void unknownCodeIsNotAnswered();

    void monitorStream();
    void calibration_data();
    void calibration();
    void calibrationResultResentUntilAnswered_data();
    void calibrationResultResentUntilAnswered();

    void survivesCloseAndReopen();
    void noiseAndBrokenFramesDoNotStopIt();
    void lineRatePacesOutput();
    void lastBytesBeforeACloseBelongToTheSession();

    void program_data();
    void program();
    void programRejectsBadOptions_data();
    void programRejectsBadOptions();
};

// ---------------------------------------------------------------- probe

void TestDeviceSim::probeAnswers_data()
{
    // lineRate turns on the simulator's pacing of output at the line speed.
    QTest::addColumn<Personality>("personality");
    QTest::addColumn<int>("typeCode");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<bool>("lineRate");

    struct Row {
        const char *name;
        Personality p;
        int code;
        QByteArray answer;
    };
    // Each gen1 row answers with func 0x00 and echoes the type code. Each gen2 row answers with
    // func 0x9A and the bytes 0x00 and the code. The newer loaders answer with a fixed byte
    // whatever the code. The old loader answers with four bare bytes instead of a frame.
    const Row rows[] = {
        {"gen1 fern2", Personality::Gen1Gimbal, 0x12, frame(kAns, 0x00, bytes({0x12}))},
        {"gen1 zen", Personality::Gen1Gimbal, 0x21, frame(kAns, 0x00, bytes({0x21}))},
        {"gen1 duoa", Personality::Gen1Gimbal, 0x31, frame(kAns, 0x00, bytes({0x31}))},
        {"gen1 duob", Personality::Gen1Gimbal, 0x41, frame(kAns, 0x00, bytes({0x41}))},
        {"gen1 orb", Personality::Gen1Gimbal, 0x51, frame(kAns, 0x00, bytes({0x51}))},
        {"gen1 0x61", Personality::Gen1Gimbal, 0x61, frame(kAns, 0x00, bytes({0x61}))},
        {"gen1 0x71", Personality::Gen1Gimbal, 0x71, frame(kAns, 0x00, bytes({0x71}))},
        {"gen2 fern2", Personality::Gen2Gimbal, 0x12, frame(kAns, 0x9A, bytes({0x00, 0x12}))},
        {"gen2 zen", Personality::Gen2Gimbal, 0x21, frame(kAns, 0x9A, bytes({0x00, 0x21}))},
        {"gen2 orb", Personality::Gen2Gimbal, 0x51, frame(kAns, 0x9A, bytes({0x00, 0x51}))},
        {"loader", Personality::LoaderCurrent, 0x12, frame(kAns, 0x00, bytes({0xB1}))},
        {"loader dovad", Personality::LoaderDovad, 0x12, frame(kAns, 0x00, bytes({0xC1}))},
        {"loader old", Personality::LoaderOld, 0x12, bytes({0x5A, 0xA5, 0xBB, 0x01})},
    };
    for (const Row &r : rows)
        QTest::newRow(r.name) << r.p << r.code << r.answer << false;
    // Two rows are repeated with pacing on, so a paced answer must match the unpaced one byte for
    // byte.
    QTest::newRow("gen1 orb, paced") << Personality::Gen1Gimbal << 0x51 << frame(kAns, 0x00, bytes({0x51})) << true;
    QTest::newRow("loader old, paced") << Personality::LoaderOld << 0x12 << bytes({0x5A, 0xA5, 0xBB, 0x01}) << true;
}

void TestDeviceSim::probeAnswers()
{
    QFETCH(Personality, personality);
    QFETCH(int, typeCode);
    QFETCH(QByteArray, expected);
    QFETCH(bool, lineRate);

    SimConfig cfg;
    cfg.personality = personality;
    cfg.typeCode = quint8(typeCode);
    cfg.lineRate = lineRate;
    Bench b(cfg);
    QVERIFY(b.ok());

    b.host->probe();
    // Waits until raw reaches the expected length, then waits a little longer so that any extra
    // bytes would show up in the exact comparison.
    QTRY_COMPARE_WITH_TIMEOUT(b.host->raw.size(), expected.size(), 1000);
    QTest::qWait(50);  // nothing more follows
    QCOMPARE(b.host->raw, expected);
    // The old loader's signature is recognised only as one read of exactly
    // four bytes, so it must travel as one piece.
    if (personality == Personality::LoaderOld)
        QVERIFY(b.host->reads.contains(expected));

    // The device sees the probe as it was sent.
    QCOMPARE(b.device.received().size(), 1);
    QVERIFY(sim::isProbe(b.device.received().first()));
    // The seven bytes the host sent for a one-byte payload, as the simulator recorded them.
    QCOMPARE(b.device.received().first().raw, bytes({0xAA, 0x55, 0x00, 0x00, 0x01, 0xF1, 0x51}));
}

void TestDeviceSim::probeFaults_data()
{
    QTest::addColumn<Personality>("personality");
    QTest::addColumn<bool>("silent");
    // -1 leaves the type code alone; any other value, 0 included, replaces it in the answer.
    QTest::addColumn<int>("wrongResponse");
    QTest::addColumn<QByteArray>("garbage");
    QTest::addColumn<QByteArray>("expected");

    // The noise ends in 0xAA, yet the host's raw bytes must still equal the noise followed by the
    // answer frame.
    const QByteArray noise = bytes({0x01, 0x02, 0xAA});
    QTest::newRow("silent gimbal") << Personality::Gen1Gimbal << true << -1 << QByteArray() << QByteArray();
    QTest::newRow("silent loader old") << Personality::LoaderOld << true << -1 << QByteArray() << QByteArray();
    QTest::newRow("wrong byte gen1")
        << Personality::Gen1Gimbal << false << 0x13 << QByteArray() << frame(kAns, 0x00, bytes({0x13}));
    QTest::newRow("wrong byte gen2")
        << Personality::Gen2Gimbal << false << 0x22 << QByteArray() << frame(kAns, 0x9A, bytes({0x00, 0x22}));
    QTest::newRow("wrong byte loader")
        << Personality::LoaderCurrent << false << 0xB2 << QByteArray() << frame(kAns, 0x00, bytes({0xB2}));
    QTest::newRow("wrong byte loader old")
        << Personality::LoaderOld << false << 0xBC << QByteArray() << bytes({0x5A, 0xA5, 0xBC, 0x01});
    // With no wrong response set, the default type code 0x12 is answered after the garbage.
    QTest::newRow("garbage gen1")
        << Personality::Gen1Gimbal << false << -1 << noise << noise + frame(kAns, 0x00, bytes({0x12}));
    // A wrong response of 0 is applied as a real value and is not read as "none".
    QTest::newRow("garbage and wrong byte")
        << Personality::Gen1Gimbal << false << 0x00 << noise << noise + frame(kAns, 0x00, bytes({0x00}));
}

void TestDeviceSim::probeFaults()
{
    QFETCH(Personality, personality);
    QFETCH(bool, silent);
    QFETCH(int, wrongResponse);
    QFETCH(QByteArray, garbage);
    QFETCH(QByteArray, expected);

    SimConfig cfg;
    cfg.personality = personality;
    cfg.silent = silent;
    cfg.wrongResponse = wrongResponse;
    cfg.garbageBefore = garbage;
    Bench b(cfg);
    QVERIFY(b.ok());

    // Twice: the faults apply to every probe, not just the first.
    for (int round = 0; round < 2; ++round) {
        b.host->clear();
        b.host->probe();
        // When nothing should come back there is no length to wait for, so a fixed 300 ms stands
        // in for the wait before raw is checked to be empty.
        if (expected.isEmpty()) {
            QTest::qWait(300);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(b.host->raw.size(), expected.size(), 1000);
            QTest::qWait(30);
        }
        QCOMPARE(b.host->raw, expected);
    }
    // A silent device still hears everything.
    QCOMPARE(b.device.received().size(), 2);
}

// ------------------------------------------------------- parameter block

void TestDeviceSim::writeCodes_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("payload");
    // The offset is where the payload must land in the block; the codes 0x13 and 0x15 map to 73
    // and 75, and 0x14 writes at 74, which readAllReturnsTheLiveBlock relies on.
    QTest::addColumn<int>("offset");  // -1: the block must not change

    // 0xFB is the byte a signed value of -5 gives.
    QTest::newRow("power pitch, negative") << 0x13 << bytes({0xFB}) << 73;
    QTest::newRow("power yaw") << 0x15 << bytes({100}) << 75;
    QTest::newRow("follow accel pitch") << 0x16 << floatBytes(-12.5f) << 88;
    // A float at offset 122 is not four-byte aligned, so the write must be done bytewise.
    QTest::newRow("follow accel yaw, unaligned float") << 0x18 << floatBytes(1.5f) << 122;
    QTest::newRow("follow dead angle yaw") << 0x1E << floatBytes(7.25f) << 130;
    QTest::newRow("follow smoothing pitch") << 0x1F << floatBytes(0.125f) << 100;
    QTest::newRow("follow enabled pitch") << 0x22 << bytes({0}) << 104;
    QTest::newRow("follow enabled yaw") << 0x24 << bytes({0}) << 138;
    QTest::newRow("thumb deadband yaw") << 0x27 << bytes({33}) << 141;
    QTest::newRow("thumb max speed roll") << 0x2C << bytes({77}) << 146;
    QTest::newRow("thumb smoothing pitch") << 0x31 << bytes({5}) << 151;
    QTest::newRow("end point pitch min") << 0x37 << bytes({11}) << 157;
    QTest::newRow("end point pitch max") << 0x3A << bytes({171}) << 158;
    QTest::newRow("end point roll min") << 0x38 << bytes({12}) << 159;
    QTest::newRow("end point yaw max") << 0x3C << bytes({179}) << 162;
    QTest::newRow("follow speed selection") << 0x3E << bytes({2}) << 164;
    QTest::newRow("follow speed slow yaw") << 0x47 << bytes({9}) << 173;
    QTest::newRow("control speed selection") << 0x48 << bytes({0}) << 174;
    QTest::newRow("control speed fast pitch") << 0x49 << bytes({99}) << 175;
    QTest::newRow("control speed slow yaw") << 0x51 << bytes({8}) << 183;
    QTest::newRow("angle offset roll") << 0x57 << floatBytes(3.5f) << 204;
    QTest::newRow("angle offset yaw") << 0x58 << floatBytes(-1.0f) << 208;
    QTest::newRow("profile slot") << 0x59 << bytes({3}) << 212;
    QTest::newRow("motors off") << 0x5E << bytes({1}) << 240;
    // The last three rows are still answered, but the block stays unchanged: a float code given
    // two bytes, a byte code given nothing, and a code this row says the console never sends.
    QTest::newRow("float code, short payload") << 0x16 << bytes({1, 2}) << -1;
    QTest::newRow("byte code, no payload") << 0x13 << QByteArray() << -1;
    QTest::newRow("roll code the console never sends") << 0x17 << floatBytes(9.0f) << -1;
}

void TestDeviceSim::writeCodes()
{
    QFETCH(int, code);
    QFETCH(QByteArray, payload);
    QFETCH(int, offset);

    Bench b;
    QVERIFY(b.ok());
    const QByteArray before = b.device.paramBlock();
    QCOMPARE(before, DeviceSim::defaultParamBlock());

    b.host->send(kReq, quint8(code), payload);
    // Every row, rejected ones included, must get an answer with an empty payload.
    const DeviceSim::Frame answer = b.host->waitFrame(kAns, quint8(code));
    QCOMPARE(answer.kind, kAns);
    QVERIFY(answer.payload.isEmpty());

    QByteArray expected = before;
    if (offset >= 0) {
        // This requires each row's value to differ from the default at that offset; otherwise a
        // write that did nothing would pass.
        QVERIFY(before.mid(offset, payload.size()) != payload);  // the row really changes something
        expected.replace(offset, payload.size(), payload);
    }
    QCOMPARE(b.device.paramBlock(), expected);
}

void TestDeviceSim::readAllReturnsTheLiveBlock()
{
    Bench b;
    QVERIFY(b.ok());
    // The block is kParamBlockSize long, which wholeBlockWrite shows is 274 bytes.
    QByteArray block(DeviceSim::kParamBlockSize, '\0');
    // The pattern i * 7 + 3 wraps at 256; for example i = 74 gives 521, which is stored as 9.
    for (int i = 0; i < block.size(); ++i)
        block[i] = char(quint8(i * 7 + 3));
    b.device.setParamBlock(block);

    b.host->send(kReq, 0x61);
    QCOMPARE(b.host->waitFrame(kAns, 0x61).payload, block);

    // A field write shows in the next read-all.
    b.host->clear();
    b.host->send(kReq, 0x14, bytes({0x80}));
    QVERIFY(b.host->waitFrame(kAns, 0x14).kind);
    b.host->send(kReq, 0x61);
    // Code 0x14 writes offset 74, so only that byte is expected to change, from 9 to 0x80.
    block[74] = char(0x80);
    QCOMPARE(b.host->waitFrame(kAns, 0x61).payload, block);
}

void TestDeviceSim::wholeBlockWrite_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("applied");
    // Only a payload of exactly the block size replaces the block; one byte short or one byte over
    // leaves the defaults.
    QTest::newRow("274 bytes") << 274 << true;
    QTest::newRow("273 bytes") << 273 << false;
    QTest::newRow("275 bytes") << 275 << false;
}

void TestDeviceSim::wholeBlockWrite()
{
    QFETCH(int, size);
    QFETCH(bool, applied);

    Bench b;
    QVERIFY(b.ok());
    QByteArray block(size, '\0');
    for (int i = 0; i < size; ++i)
        block[i] = char(quint8(255 - i));

    b.host->send(kReq, 0x60, block);
    // A wrong-sized block is still acknowledged with an empty answer, so the host cannot tell from
    // the answer alone whether it was applied.
    QVERIFY(b.host->waitFrame(kAns, 0x60).payload.isEmpty());
    QCOMPARE(b.device.paramBlock(), applied ? block : DeviceSim::defaultParamBlock());

    // Either way, the read-all answer must agree with the device's own block.
    b.host->send(kReq, 0x61);
    QCOMPARE(b.host->waitFrame(kAns, 0x61).payload, b.device.paramBlock());
}

void TestDeviceSim::saveAndPowerUp()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    SimConfig cfg;
    // The simulator's non-volatile copy is kept in a file in a fresh temporary directory, so no
    // earlier run affects this test.
    cfg.nvFile = dir.filePath(QStringLiteral("nv.bin"));

    QByteArray saved;
    {
        Bench b(cfg);
        QVERIFY(b.ok());
        QCOMPARE(b.device.paramBlock(), DeviceSim::defaultParamBlock());
        b.host->send(kReq, 0x13, bytes({0xF6}));
        QVERIFY(b.host->waitFrame(kAns, 0x13).kind);
        QVERIFY(!QFile::exists(cfg.nvFile));  // an edit alone is not saved
        QCOMPARE(b.device.nvBlock(), DeviceSim::defaultParamBlock());

        // Command 0x63 with the first byte 2 saves the live block; the answer echoes that first
        // byte, and the block then appears in nvBlock and in the file.
        b.host->send(kReq, 0x63, bytes({2, 0}));
        QCOMPARE(b.host->waitFrame(kAns, 0x63).payload, bytes({2}));
        saved = b.device.paramBlock();
        QCOMPARE(quint8(saved[73]), quint8(0xF6));
        QCOMPARE(b.device.nvBlock(), saved);

        QFile f(cfg.nvFile);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), saved);

        // Later edits stay out of the saved copy.
        b.host->send(kReq, 0x14, bytes({1}));
        QVERIFY(b.host->waitFrame(kAns, 0x14).kind);
    }

    // The next power-up starts from the saved copy.
    DeviceSim again(cfg);
    // A new simulator on the same file must start from the saved block, and not from the defaults
    // or from the later edit.
    QVERIFY(again.start());
    QCOMPARE(again.paramBlock(), saved);
    QCOMPARE(again.nvBlock(), saved);
}

void TestDeviceSim::nvFileOfWrongSizeGivesDefaults()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    SimConfig cfg;
    cfg.nvFile = dir.filePath(QStringLiteral("nv.bin"));
    // Each size other than 274 is written in turn, truncating the file each time, and the block
    // must come out as the defaults. The block is read without calling start().
    for (int size : {0, 100, 273, 275}) {
        QFile f(cfg.nvFile);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray(size, '\x11'));
        f.close();
        DeviceSim device(cfg);
        QCOMPARE(device.paramBlock(), DeviceSim::defaultParamBlock());
    }
}

void TestDeviceSim::restoreDefaultsKeepsMotorState()
{
    Bench b;
    QVERIFY(b.ok());
    // Three writes are sent without waiting; the test waits only for the answer to the last one.
    b.host->send(kReq, 0x5E, bytes({1}));  // motors off
    b.host->send(kReq, 0x15, bytes({0x7F}));
    b.host->send(kReq, 0x59, bytes({2}));
    QTRY_COMPARE(b.host->count(kAns, 0x59), 1);
    QVERIFY(b.device.paramBlock() != DeviceSim::defaultParamBlock());

    // The first byte 1 restores the defaults; the answer echoes 1.
    b.host->send(kReq, 0x63, bytes({1, 0}));
    QCOMPARE(b.host->waitFrame(kAns, 0x63).payload, bytes({1}));
    QByteArray expected = DeviceSim::defaultParamBlock();
    // Offset 240 holds the motors-off byte, which must keep the value 1 written above while every
    // other byte returns to its default.
    expected[240] = 1;
    QCOMPARE(b.device.paramBlock(), expected);
}

void TestDeviceSim::infoRecordReports_data()
{
    QTest::addColumn<int>("func");
    QTest::addColumn<QByteArray>("payload");
    // -1 means the answer has an empty payload; any other value is the single byte the answer
    // carries.
    QTest::addColumn<int>("answerPayload");  // -1: empty answer
    QTest::addColumn<int>("index");          // -1: record unchanged
    QTest::addColumn<int>("value");

    // Console opened, 0x63 with 4 and 1, is answered with 4 and reports the record unchanged. The
    // other two rows set byte 0 or byte 2 of the record.
    QTest::newRow("console opened") << 0x63 << bytes({4, 1}) << 4 << -1 << 0;
    QTest::newRow("camera preset") << 0x74 << bytes({5}) << -1 << 0 << 5;
    QTest::newRow("boot delay") << 0x75 << bytes({42}) << -1 << 2 << 42;
}

void TestDeviceSim::infoRecordReports()
{
    QFETCH(int, func);
    QFETCH(QByteArray, payload);
    QFETCH(int, answerPayload);
    QFETCH(int, index);
    QFETCH(int, value);

    Bench b;
    QVERIFY(b.ok());
    b.device.setInfo(1, 7, 55, 10020003);
    QByteArray expected = DeviceSim::makeInfoRecord(1, 7, 55, 10020003);
    QCOMPARE(b.device.infoRecord(), expected);
    // The last argument of setInfo is stored little-endian at offset 6 of the record.
    QCOMPARE(qFromLittleEndian<quint32>(expected.constData() + 6), quint32(10020003));
    if (index >= 0)
        expected[index] = char(value);

    b.host->send(kReq, quint8(func), payload);
    const DeviceSim::Frame answer = b.host->waitFrame(kAns, quint8(func));
    QCOMPARE(answer.payload, answerPayload < 0 ? QByteArray() : bytes({answerPayload}));
    // After the answer, the device sends the record unasked as a request with func 0x71.
    const DeviceSim::Frame report = b.host->waitFrame(kReq, 0x71);
    QCOMPARE(report.payload, expected);
    QCOMPARE(b.device.infoRecord(), expected);
}

void TestDeviceSim::unknownCodeIsNotAnswered()
{
    Bench b;
    QVERIFY(b.ok());
    // Codes outside the command set, the console-closing command and the
    // gen2 command code are heard, and only the known ones are acknowledged.
    b.host->send(kReq, 0x05, bytes({1}));
    b.host->send(kReq, 0x9A, bytes({0x15}));
    b.host->send(kReq, 0x63, bytes({5, 1}));
    // After waiting for the one expected answer and 100 ms more, only that one frame may have
    // arrived. So 0x05 and 0x9A got nothing, and closing the console, unlike opening it, sends no
    // 0x71 report.
    QCOMPARE(b.host->waitFrame(kAns, 0x63).payload, bytes({5}));
    QTest::qWait(100);
    QCOMPARE(b.host->frames.size(), 1);
    // All three frames are recorded on the device side, in the order they were sent.
    QCOMPARE(b.device.received().size(), 3);
    QCOMPARE(b.device.received().at(1).func, quint8(0x9A));
}

// ----------------------------------------------------- monitor, calibration

void TestDeviceSim::monitorStream()
{
    SimConfig cfg;
    // At 50 records a second, the 30 to 70 range below allows for timer jitter on both sides.
    cfg.monitorHz = 50;
    Bench b(cfg);
    QVERIFY(b.ok());
    QVERIFY(!b.device.monitorOn());

    b.host->send(kReq, 0x76, bytes({1}));
    QVERIFY(b.host->waitFrame(kAns, 0x76).kind);
    QVERIFY(b.device.monitorOn());
    // Cleared after the answer, so the count covers only records from the one second that follows.
    b.host->clear();
    QTest::qWait(1000);
    const int n = b.host->count(kReq, 0x6A);
    QVERIFY2(n >= 30 && n <= 70, qPrintable(QStringLiteral("%1 records in one second").arg(n)));

    // Plausible, smoothly moving values.
    QList<QByteArray> records;
    for (const auto &f : qAsConst(b.host->frames))
        if (f.func == 0x6A)
            records.append(f.payload);
    for (int i = 0; i < records.size(); ++i) {
        const QByteArray &r = records[i];
        // Each record is 73 bytes; the checks read int16 fields at 0, 2 and 4 and at 27, 29 and
        // 31, uint16 fields at 35, 37 and 39, signed bytes at 24 to 26, and an int16 at 33.
        QCOMPARE(r.size(), 73);
        for (int axis = 0; axis < 3; ++axis) {
            QVERIFY(qAbs(int(int16At(r, 2 * axis))) <= 18000);
            QVERIFY(qAbs(int(int16At(r, 27 + 2 * axis))) <= 18000);
            const int joy = uint16At(r, 35 + 2 * axis);
            QVERIFY2(joy >= 1300 && joy <= 1700, qPrintable(QString::number(joy)));
            QVERIFY(qAbs(int(qint8(r[24 + axis]))) <= 100);
        }
        const int temp = int16At(r, 33);
        QVERIFY(temp > 2000 && temp < 5000);
        // The int16 at offset 0 must change by less than 200 from one record to the next.
        if (i > 0) {
            const int step = qAbs(int16At(r, 0) - int16At(records[i - 1], 0));
            QVERIFY2(step < 200, qPrintable(QStringLiteral("pitch jumped by %1").arg(step)));
        }
    }
    // The stream must not simply repeat one record.
    QVERIFY(records.first() != records.last());

    b.host->send(kReq, 0x76, bytes({0}));
    // QTRY_VERIFY is used because the answer to the stop command is not waited for.
    QTRY_VERIFY(!b.device.monitorOn());
    // Records already in flight when the stream stops may still arrive, so they are waited out
    // before the count starts.
    QTest::qWait(50);
    b.host->clear();
    QTest::qWait(200);
    QCOMPARE(b.host->count(kReq, 0x6A), 0);
}

void TestDeviceSim::calibration_data()
{
    QTest::addColumn<int>("motorByte");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("result");

    // The results differ by calibration kind and by the motor state set with 0x5E; a motor byte of
    // 7 gives the same result as 0.
    QTest::newRow("gyro, motors off") << 1 << 4 << 9;
    QTest::newRow("accel, motors off") << 1 << 3 << 6;
    QTest::newRow("gyro, motors on") << 0 << 4 << 7;
    QTest::newRow("accel, motors on") << 0 << 3 << 4;
    QTest::newRow("gyro, motor byte 7 is on") << 7 << 4 << 7;
}

void TestDeviceSim::calibration()
{
    QFETCH(int, motorByte);
    QFETCH(int, kind);
    QFETCH(int, result);

    SimConfig cfg;
    // The result is delayed 150 ms; the check below allows 100 ms as a margin.
    cfg.calibrationDelayMs = 150;
    Bench b(cfg);
    QVERIFY(b.ok());
    // With automatic answering, the single report is answered as it arrives.
    b.host->autoAnswerReports = true;
    b.host->send(kReq, 0x5E, bytes({motorByte}));
    QVERIFY(b.host->waitFrame(kAns, 0x5E).kind);

    QElapsedTimer t;
    t.start();
    b.host->send(kReq, 0x62, bytes({kind}));
    QVERIFY(b.host->waitFrame(kAns, 0x62).kind);
    const DeviceSim::Frame report = b.host->waitFrame(kReq, 0x68, 2000);
    // Elapsed time is measured from the calibration request, so a report that came at once would
    // fail here.
    QVERIFY(t.elapsed() >= 100);
    QCOMPARE(report.payload, bytes({result}));

    // Answered at once: the report is not repeated.
    QTest::qWait(400);
    QCOMPARE(b.host->count(kReq, 0x68), 1);
}

void TestDeviceSim::calibrationResultResentUntilAnswered_data()
{
    // Counts how many reports the host has seen before it sends its one answer.
    QTest::addColumn<int>("answerAfter");  // reports seen before the host answers; 0: never
    QTest::addColumn<int>("expected");
    // Left unanswered, the device sends four reports within the second, which at 100 ms apart is
    // fewer than the time allows, so the resending stops at four.
    QTest::newRow("never answered") << 0 << 4;
    QTest::newRow("answered after the second") << 2 << 2;
    QTest::newRow("answered after the fourth") << 4 << 4;
}

void TestDeviceSim::calibrationResultResentUntilAnswered()
{
    QFETCH(int, answerAfter);
    QFETCH(int, expected);

    SimConfig cfg;
    cfg.calibrationDelayMs = 10;
    Bench b(cfg);
    QVERIFY(b.ok());
    // Motors off with kind 4 gives result 9, which is checked against every report below. Neither
    // request's answer is waited for.
    b.host->send(kReq, 0x5E, bytes({1}));
    b.host->send(kReq, 0x62, bytes({4}));

    QList<qint64> times;
    QElapsedTimer t;
    t.start();
    bool answered = false;
    while (t.elapsed() < 1000) {
        QTest::qWait(2);
        // Records a time for each report that is new since the last pass, polling every 2 ms.
        while (times.size() < b.host->count(kReq, 0x68))
            times.append(t.elapsed());
        if (!answered && answerAfter > 0 && times.size() >= answerAfter) {
            b.host->send(kAns, 0x68);
            answered = true;
        }
    }
    QCOMPARE(times.size(), expected);
    // 100 ms apart on the wire; the host may see the first one late, so only the
    // whole spread is checked, generously.
    const qint64 spread = times.last() - times.first();
    // The check asks for at least 60 ms per gap; for example, four reports need a spread of at
    // least 180 ms.
    QVERIFY2(spread >= 60 * (expected - 1), qPrintable(QStringLiteral("%1 reports within %2 ms").arg(expected).arg(spread)));
    for (const auto &f : qAsConst(b.host->frames))
        if (f.func == 0x68)
            QCOMPARE(f.payload, bytes({9}));
}

// ------------------------------------------------------------ the line

void TestDeviceSim::survivesCloseAndReopen()
{
    Bench b;
    QVERIFY(b.ok());
    // The stream stays on across the closes: the device does not know the host left.
    b.host->send(kReq, 0x76, bytes({1}));
    QVERIFY(b.host->waitFrame(kAns, 0x76).kind);

    for (int cycle = 0; cycle < 12; ++cycle) {
        // Some sessions end in the middle of a frame.
        if (cycle % 3 == 1)
            b.host->sendRaw(bytes({0xAA, 0x55, 0x61, 0x00, 0x20, 1, 2, 3}));
        b.host->close();
        // Waits until the device has noticed that the host left before sending into the closed
        // line.
        QTRY_COMPARE(b.device.peerCount(), 0);
        // What the device sends while nobody listens is lost, as on a closed USB port.
        b.device.sendFrame(kReq, 0x6B, bytes({cycle}));
        if (cycle % 2)
            QTest::qWait(60);  // monitor records fall on the closed line meanwhile

        b.host->clear();
        QVERIFY2(b.host->open(), qPrintable(b.host->port.errorString()));
        b.host->probe();
        QCOMPARE(b.host->waitFrame(kAns, 0x00).payload, bytes({0x12}));
        // Nothing left over from the last session: the first byte starts a frame
        // and every byte belongs to a whole frame.
        QVERIFY(b.host->raw.startsWith(char(0xAA)));
        // State 0 is the receiver's idle state between frames, so no partial frame is pending.
        QTRY_COMPARE(b.host->rx.state(), 0);
        QCOMPARE(b.host->count(kReq, 0x6B), 0);
        // Every frame must be either a monitor record or the one probe answer.
        QCOMPARE(b.host->count(kReq, 0x6A) + 1, b.host->frames.size());
    }
    // After twelve closes and reopens the device counts exactly one peer.
    QCOMPARE(b.device.peerCount(), 1);
}

void TestDeviceSim::noiseAndBrokenFramesDoNotStopIt()
{
    Bench b;
    QVERIFY(b.ok());
    // The fixed seed makes the noise the same on every run.
    QRandomGenerator rng(1234);
    QByteArray noise(3000, '\0');
    for (char &c : noise) {
        c = char(rng.bounded(256));
        // 0xAA bytes are replaced so that the noise never contains the byte every frame starts
        // with.
        if (quint8(c) == 0xAA)
            c = 0;
    }
    b.host->sendRaw(noise);
    // A length the receiver cannot hold, then a frame whose check byte is wrong.
    b.host->sendRaw(bytes({0xAA, 0x55, 0x61, 0xFF, 0xFF, 1, 2, 3}));
    QByteArray badCheck = frame(kReq, 0x61);
    // XOR with 0x5A always changes the check byte, so this frame is always rejected.
    badCheck[badCheck.size() - 1] = char(badCheck.at(badCheck.size() - 1) ^ 0x5A);
    b.host->sendRaw(badCheck);
    // The device must still answer a read-all with the full 274-byte block after this input.
    QCOMPARE(b.host->waitFrame(kAns, 0x61).payload.size(), 274);

    b.host->probe();
    QCOMPARE(b.host->waitFrame(kAns, 0x00).payload, bytes({0x12}));
    // The device's raw log must begin with exactly the noise, showing that every noise byte was
    // taken in.
    QVERIFY(b.device.rawReceived().startsWith(noise));
}

// A program that writes its last bytes and closes the port at once (a
// firmware upgrade that exits on completion): the bytes are delivered before
// the close resets the line, so the device still sees them.
void TestDeviceSim::lastBytesBeforeACloseBelongToTheSession()
{
    sim::PtyPort port;
    QVERIFY(port.open());
    QStringList events;
    connect(&port, &sim::PtyPort::peerOpened, this, [&] { events << QStringLiteral("opened"); });
    connect(&port, &sim::PtyPort::bytesReceived, this,
            [&](const QByteArray &b) { events << QString::fromLatin1(b); });
    connect(&port, &sim::PtyPort::peerClosed, this, [&] { events << QStringLiteral("closed"); });
    // The pseudo-terminal is opened raw with O_NOCTTY, so it does not become this process's
    // controlling terminal.
    const int fd = ::open(QFile::encodeName(port.slavePath()).constData(), O_RDWR | O_NOCTTY);
    QVERIFY(fd >= 0);
    // The bytes are written and the descriptor is closed at once, with no pause between the two.
    QCOMPARE(::write(fd, "ABCD", 4), ssize_t(4));
    ::close(fd);
    QTRY_VERIFY(events.contains(QStringLiteral("closed")));
    // All four bytes must come in one bytesReceived, after peerOpened and before peerClosed.
    QCOMPARE(events.join(QLatin1Char(' ')), QStringLiteral("opened ABCD closed"));
}

void TestDeviceSim::lineRatePacesOutput()
{
    SimConfig cfg;
    cfg.lineRate = true;
    Bench b(cfg);
    QVERIFY(b.ok());
    QElapsedTimer t;
    t.start();
    b.host->send(kReq, 0x61);
    QCOMPARE(b.host->waitFrame(kAns, 0x61, 2000).payload.size(), 274);
    // 280 bytes at 11520 bytes per second take 24.3 ms on the wire.
    QVERIFY2(t.elapsed() >= 20, qPrintable(QStringLiteral("%1 ms").arg(t.elapsed())));
    // Paced output reaches the host in more than one read.
    QVERIFY(b.host->reads.size() > 1);
}

// ---------------------------------------------------------- the program

void TestDeviceSim::program_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("expected");

    // With no arguments, the program answers as the gen1 type code 0x12.
    QTest::newRow("default is fern2") << QStringList() << frame(kAns, 0x00, bytes({0x12}));
    QTest::newRow("zen") << QStringList{"--kind", "zen"} << frame(kAns, 0x00, bytes({0x21}));
    QTest::newRow("gen1 0x71") << QStringList{"--kind", "gen1-0x71"} << frame(kAns, 0x00, bytes({0x71}));
    QTest::newRow("gen2 orb") << QStringList{"--kind", "gen2-orb"} << frame(kAns, 0x9A, bytes({0x00, 0x51}));
    QTest::newRow("loader dovad") << QStringList{"--kind", "loader-dovad"} << frame(kAns, 0x00, bytes({0xC1}));
    QTest::newRow("loader old, paced")
        << QStringList{"--kind", "loader-old", "--line-rate"} << bytes({0x5A, 0xA5, 0xBB, 0x01});
    QTest::newRow("wrong response") << QStringList{"--wrong-response", "0x13"} << frame(kAns, 0x00, bytes({0x13}));
    // The garbage option is given as hex text, and those bytes arrive before the answer.
    QTest::newRow("garbage") << QStringList{"--kind", "orb", "--garbage", "01ff"}
                             << bytes({0x01, 0xFF}) + frame(kAns, 0x00, bytes({0x51}));
    QTest::newRow("silent") << QStringList{"--silent"} << QByteArray();
}

void TestDeviceSim::program()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The program is asked to create a symlink here that points at its pseudo-terminal.
    const QString link = dir.filePath(QStringLiteral("ttyKIVO"));

    QProcess proc;
    // KIVO_SIM_PROGRAM is a macro that must hold the path of the simulator program.
    proc.setProgram(QStringLiteral(KIVO_SIM_PROGRAM));
    proc.setArguments(args + QStringList{QStringLiteral("--link"), link});
    proc.start();
    QVERIFY(proc.waitForStarted());
    // The program's first line on standard output names its pseudo-terminal; nothing else is read
    // from it.
    QTRY_VERIFY_WITH_TIMEOUT(proc.canReadLine(), 5000);
    const QString port = QString::fromLocal8Bit(proc.readLine()).trimmed();
    QVERIFY2(port.startsWith(QLatin1String("/dev/pts/")), qPrintable(port));
    QCOMPARE(QFileInfo(link).symLinkTarget(), port);

    // The host opens the port through the symlink, which shows that the link works as a port name.
    Host host(link);
    QVERIFY(host.open());
    host.probe();
    if (expected.isEmpty())
        QTest::qWait(300);
    else
        QTRY_COMPARE_WITH_TIMEOUT(host.raw.size(), expected.size(), 2000);
    QCOMPARE(host.raw, expected);
    host.close();

    // The program must exit normally with code 0 on SIGTERM and remove its symlink.
    proc.terminate();  // SIGTERM
    QVERIFY(proc.waitForFinished(5000));
    QCOMPARE(proc.exitStatus(), QProcess::NormalExit);
    QCOMPARE(proc.exitCode(), 0);
    QVERIFY(!QFileInfo(link).isSymLink());
}

void TestDeviceSim::programRejectsBadOptions_data()
{
    QTest::addColumn<QStringList>("args");
    // Each row has one bad value: an unknown name, text that is not a number or not valid hex, an
    // odd-length hex string, or a negative delay or rate.
    QTest::newRow("unknown kind") << QStringList{"--kind", "fern3"};
    QTest::newRow("wrong response not hex") << QStringList{"--wrong-response", "zz"};
    QTest::newRow("wrong response too big") << QStringList{"--wrong-response", "1ff"};
    QTest::newRow("odd garbage") << QStringList{"--garbage", "abc"};
    QTest::newRow("negative rate") << QStringList{"--monitor-hz", "-3"};
    QTest::newRow("unknown hostile order") << QStringList{"--kind", "loader", "--hostile", "backwards"};
    QTest::newRow("negative commit delay") << QStringList{"--kind", "loader", "--commit-delay", "-5"};
    QTest::newRow("erase delay not a number") << QStringList{"--kind", "loader", "--erase-delay", "soon"};
}

void TestDeviceSim::programRejectsBadOptions()
{
    QFETCH(QStringList, args);
    QProcess proc;
    proc.start(QStringLiteral(KIVO_SIM_PROGRAM), args);
    // Each bad option must make the program exit on its own within five seconds.
    QVERIFY(proc.waitForFinished(5000));
    QVERIFY(proc.exitCode() != 0);
    // A rejected option prints nothing on standard output and an error on standard error.
    QVERIFY(proc.readAllStandardOutput().isEmpty());
    QVERIFY(!proc.readAllStandardError().isEmpty());
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, which provides the event loop the
// serial and pseudo-terminal signals need.
QTEST_GUILESS_MAIN(TestDeviceSim)
#include "tst_sim.moc"
