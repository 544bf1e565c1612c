// The simulated second-generation gimbal, driven through the console's own
// link worker on its pseudo-terminal: every command of the console is
// answered and acted on.

#include "autoturnworker.h"
#include "devicesim.h"
#include "gen2gimbal.h"

#include <QSerialPort>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>
#include <QtTest>

using sim::DeviceSim;
using sim::SimConfig;

namespace {
QByteArray hex(const char *h) { return QByteArray::fromHex(h); }
// Reads a little-endian 32-bit float at the given byte offset; the caller has to keep offset+4
// within the array.
float realAt(const QByteArray &b, int offset) { return qFromLittleEndian<float>(b.constData() + offset); }

// Joins the simulator and a real worker in one process; the 1 ms timer drives the worker's passes,
// so nothing moves unless a test spins the event loop.
struct Host {
    DeviceSim device;
    AutoturnWorker worker;
    QTimer poller;
    QList<QByteArray> reports;       // 0x9A deliveries, sub-code first
    QList<QPair<quint8, QByteArray>> oldType;

    explicit Host(SimConfig cfg) : device(cfg)
    {
        // Each announcement is taken off the queue at once, so reports holds one payload per
        // delivery, in the order they arrived.
        QObject::connect(&worker, &AutoturnWorker::autoturnWorkRebackData, [this](quint8, quint16 n) {
            reports.append(worker.rxPayload().take(n));
        });
        QObject::connect(&worker, &AutoturnWorker::autoturnWorkRebackOldTypeData,
                         [this](quint8 f, const QByteArray &a) { oldType.append({f, a}); });
        QObject::connect(&poller, &QTimer::timeout, [this] { worker.poll(); });
    }
    // The simulator must be started before its port path is used, and the port must be open before
    // the timer starts.
    bool start()
    {
        if (!device.start())
            return false;
        worker.setLinkPort(device.portPath());
        if (!worker.serialPort()->open(QIODevice::ReadWrite))
            return false;
        poller.start(1);
        return true;
    }
    void send(const QByteArray &payload)
    {
        worker.sendRequest(0x9A, quint16(payload.size()), reinterpret_cast<const quint8 *>(payload.constData()));
    }
    void sendOld(quint8 func, const QByteArray &payload)
    {
        worker.sendRequest(func, quint16(payload.size()), reinterpret_cast<const quint8 *>(payload.constData()));
    }
    // Waits for a report with this sub-code (and optional length).
    QByteArray waitReport(quint8 sub, int length = -1, int ms = 3000)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            for (int i = 0; i < reports.size(); ++i)
                if (quint8(reports[i].at(0)) == sub && (length < 0 || reports[i].size() == length))
                    return reports.takeAt(i);
            QTest::qWait(5);
        }
        return {};
    }
    // Waits for the worker to free the sub-code slot, which happens after an answer or after the
    // resends run out.
    bool slotFreed(quint8 sub, int ms = 1000)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            if (worker.subSlot(sub).isFree())
                return true;
            QTest::qWait(2);
        }
        return false;
    }
};

// A 50 ms calibration delay keeps calibration answers well inside waitReport's 3 s limit.
SimConfig config(quint8 type, int hz = 0)
{
    SimConfig cfg;
    cfg.personality = sim::Personality::Gen2Gimbal;
    cfg.typeCode = type;
    cfg.monitorHz = hz;
    cfg.calibrationDelayMs = 50;
    return cfg;
}
} // namespace

class TestGen2Sim : public QObject
{
    Q_OBJECT
private slots:
    // The block length depends on the type code: 190 bytes for 0x12 and 205 for 0x21 and 0x51,
    // sub-code included.
    void readAllReportsTheModelsBlock_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("length");
        QTest::newRow("Fern2, short form") << 0x12 << 190;
        QTest::newRow("Zen") << 0x21 << 205;
        QTest::newRow("Orb") << 0x51 << 205;
    }
    void readAllReportsTheModelsBlock()
    {
        QFETCH(int, type);
        QFETCH(int, length);
        Host h(config(quint8(type)));
        QVERIFY(h.start());
        h.send(hex("15"));
        const QByteArray block = h.waitReport(0x16);
        QCOMPARE(block.size(), length);
        QVERIFY(h.slotFreed(0x15));
        // Only one read-all went out: the report stopped the resending.
        QTest::qWait(600);
        int readAlls = 0;
        for (const auto &f : h.device.received())
            readAlls += f.func == 0x9A && f.payload == hex("15");
        QCOMPARE(readAlls, 1);
    }

    // Each row gives an edit payload, the byte offset in the simulator's parameter block, and the
    // bytes expected there afterwards.
    void editsAreAppliedAndAnswered_data()
    {
        QTest::addColumn<QByteArray>("edit");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("angle P roll 1.5") << hex("06000000C03F") << 52 << hex("0000C03F");
        QTest::newRow("speed D yaw") << hex("03020000803F") << 36 << hex("0000803F");
        QTest::newRow("power pitch 33") << hex("0B0121") << 113 << hex("21");
        QTest::newRow("deadband yaw 5") << hex("2A020000A040") << 128 << hex("0000A040");
        QTest::newRow("Cp K 0.5") << hex("120000003F") << 168 << hex("0000003F");
        QTest::newRow("manual pos enable yaw") << hex("370201") << 190 << hex("01");
        QTest::newRow("inception 90") << hex("39020000B442") << 144 << hex("0000B442");
        QTest::newRow("profile 3") << hex("1702") << 0 << hex("02");
    }
    void editsAreAppliedAndAnswered()
    {
        QFETCH(QByteArray, edit);
        QFETCH(int, offset);
        QFETCH(QByteArray, stored);
        Host h(config(0x51));
        QVERIFY(h.start());
        h.send(edit);
        // The first byte of the edit is its sub-code; its slot is freed once the simulator
        // answers.
        QVERIFY(h.slotFreed(quint8(edit.at(0))));
        // Compared as hex text, so a failure prints readable bytes.
        QCOMPARE(h.device.paramBlock().mid(offset, stored.size()).toHex(), stored.toHex());
    }

    // For example, sub-code 0x0D with 0x3C (60) must store 60/100/2500 at offset 140, and 0x0F
    // with 0x32 (50) must store 50/100/5000 at offset 164.
    void speedsDeriveTheirSmoothing()
    {
        Host h(config(0x21));
        QVERIFY(h.start());
        h.send(hex("0D3C"));
        h.send(hex("0F32"));
        QVERIFY(h.slotFreed(0x0D) && h.slotFreed(0x0F));
        QCOMPARE(realAt(h.device.paramBlock(), 140), 60.0f / 100.0f / 2500.0f);
        QCOMPARE(realAt(h.device.paramBlock(), 164), 50.0f / 100.0f / 5000.0f);
    }

    void defaultsSaveAndFactoryReset()
    {
        QTemporaryDir dir;
        SimConfig cfg = config(0x21);
        // The saved copy goes to a temporary directory, which is removed when the test ends.
        cfg.nvFile = dir.filePath(QStringLiteral("gen2.nv"));
        Host h(cfg);
        QVERIFY(h.start());
        // Snapshot of the factory block, taken before any edit.
        const QByteArray factory = h.device.paramBlock();
        // The same edit as the "power pitch" row above, but with index 2, which lands at byte 114
        // with the value 9.
        h.send(hex("0B0209"));
        QVERIFY(h.slotFreed(0x0B));
        h.send(hex("19"));
        QVERIFY(h.slotFreed(0x19));
        QFile nv(cfg.nvFile);
        QVERIFY(nv.open(QIODevice::ReadOnly));
        // Once the save request 0x19 has been answered, the file holds the edited byte.
        QCOMPARE(int(quint8(nv.readAll().at(114))), 9);
        // Defaults: live block back to factory values, reported at once.
        h.send(hex("18"));
        // The block report after its sub-code byte equals the factory snapshot, while the saved
        // copy still holds 9.
        QCOMPARE(h.waitReport(0x16).mid(1), factory);
        QCOMPARE(int(quint8(h.device.nvBlock().at(114))), 9);
        // Factory reset: the saved copy too.
        h.send(hex("35"));
        QVERIFY(!h.waitReport(0x16).isEmpty());
        // After a factory reset, the saved copy equals the factory snapshot as well.
        QCOMPARE(h.device.nvBlock(), factory);
    }

    void liveDataOnAndOffWithMotorState()
    {
        // A monitor rate of 50 is set here, unlike the other tests, which pass 0.
        Host h(config(0x12, 50));
        QVERIFY(h.start());
        h.send(hex("1F01"));
        // Live-data records are 113 bytes: the sub-code plus 112 bytes of data.
        QByteArray rec = h.waitReport(0x1E, 113);
        QVERIFY(!rec.isEmpty());
        // Indexes are given as 1 plus the offset within the data, which skips the sub-code byte.
        QCOMPARE(int(quint8(rec.at(1 + 108))) & 0x08, 0x08);  // motors on
        h.send(hex("1400"));
        QVERIFY(h.slotFreed(0x14));
        h.reports.clear();
        rec = h.waitReport(0x1E, 113);
        QCOMPARE(int(quint8(rec.at(1 + 108))) & 0x08, 0);
        const float temp = realAt(rec, 1 + 8);
        QVERIFY(temp > 30 && temp < 45);
        h.send(hex("1F00"));
        QVERIFY(h.slotFreed(0x1F));
        // The 60 ms wait lets records already in flight arrive before the list is cleared, so the
        // next 200 ms window must see none.
        QTest::qWait(60);
        h.reports.clear();
        QTest::qWait(200);
        QCOMPARE(h.reports.size(), 0);
    }

    void informationReport_data()
    {
        QTest::addColumn<bool>("orbSpan");
        QTest::newRow("Orb") << false;
        QTest::newRow("OrbSpan") << true;
    }
    void informationReport()
    {
        QFETCH(bool, orbSpan);
        SimConfig cfg = config(0x51);
        cfg.orbSpan = orbSpan;
        Host h(cfg);
        QVERIFY(h.start());
        h.send(hex("2101"));
        QByteArray info = h.waitReport(0x20, 15);
        QVERIFY(!info.isEmpty());
        // The third byte of the 15-byte information record follows the orbSpan setting.
        QCOMPARE(int(info.at(2)), orbSpan ? 1 : 0);
        h.send(hex("2205"));
        info = h.waitReport(0x20, 15);
        // Each setting request is answered with a fresh information record that carries the value
        // sent.
        QCOMPARE(int(info.at(1)), 5);
        h.send(hex("2307"));
        info = h.waitReport(0x20, 15);
        QCOMPARE(int(info.at(3)), 7);
    }

    void calibrations()
    {
        Host h(config(0x21));
        QVERIFY(h.start());
        // Motors on: the gyroscope calibration fails, the hexahedral one does not.
        h.send(hex("1C03"));
        // The last byte of the answer is the outcome: 00 for failure and 01 for success.
        QCOMPARE(h.waitReport(0x1C), hex("1C0300"));
        h.send(hex("1C01"));
        QCOMPARE(h.waitReport(0x1C), hex("1C0101"));
        h.send(hex("1400"));
        QVERIFY(h.slotFreed(0x14));
        h.send(hex("1C02"));
        QCOMPARE(h.waitReport(0x1C), hex("1C0201"));
        // An angle calibration is answered once with an old-type frame,
        // however often the request is repeated.
        h.sendOld(0x7A, hex("03"));
        // Waits up to 2 s for the first old-type answer.
        QTRY_COMPARE_WITH_TIMEOUT(h.oldType.size(), 1, 2000);
        QCOMPARE(h.oldType.at(0).first, quint8(0x7A));
        QCOMPARE(h.oldType.at(0).second, hex("0301"));
        // 500 ms spans several 100 ms resends of the old-type request, and none of them may bring
        // a second answer.
        QTest::qWait(500);
        QCOMPARE(h.oldType.size(), 1);
    }

    void fillerBytesAndUnknownCommands()
    {
        Host h(config(0x21));
        QVERIFY(h.start());
        // A hundred passes of 0x00 bytes (qWait sleeps between its rounds of
        // events; a real loop lets the 1 ms timer run).
        QEventLoop loop;
        QTimer::singleShot(100, &loop, &QEventLoop::quit);
        loop.exec();
        QTest::qWait(20);
        QVERIFY(h.device.rawReceived().count(char(0)) >= 50);
        // Filler bytes alone are never parsed as frames.
        QCOMPARE(h.device.received().size(), 0);
        h.send(hex("3F"));  // no such command: no answer, resent and dropped
        QTest::qWait(500);
        int sent = 0;
        for (const auto &f : h.device.received())
            sent += f.payload == hex("3F");
        // Exactly four copies arrive, the same count of transmissions as for any other 0x9A
        // sub-code.
        QCOMPARE(sent, 4);
    }
};

QTEST_MAIN(TestGen2Sim)
#include "tst_gen2sim.moc"
