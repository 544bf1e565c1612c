// The simulated boot loader and update server as real as the devices: a
// loader that takes its time at each slow step, keeps its state across the
// PC's close and open, and misbehaves on demand; a server that serves each
// channel its own firmware and trickles, drops its length, sends huge or
// HTML texts, or stalls half-way. Driven through a real QSerialPort and a
// real TCP connection.

#include <QElapsedTimer>
#include <QSerialPort>
#include <QTcpSocket>
#include <QtTest>

#include "devicesim.h"
#include "firmwareimage.h"
#include "linkframe.h"
#include "updateserver.h"

using sim::DeviceSim;
using sim::SimConfig;
using sim::UpdateServer;

namespace {

QByteArray bytes(std::initializer_list<int> list)
{
    QByteArray b;
    for (int v : list)
        b.append(char(quint8(v)));
    return b;
}

// A 2048-byte block and its check byte.
QByteArray block(char fill)
{
    QByteArray b(2048, fill);
    b.append(char(linkChecksum(reinterpret_cast<const quint8 *>(b.constData()), 2048) & 0xFF));
    return b;
}

// The PC's end of the loader's line.
struct Line {
    QSerialPort port;
    QByteArray in;
    explicit Line(const QString &path)
    {
        port.setPortName(path);
        port.setBaudRate(QSerialPort::Baud115200);
    }
    bool open()
    {
        in.clear();
        return port.open(QIODevice::ReadWrite);
    }
    void send(const QByteArray &b)
    {
        port.write(b);
        port.flush();
    }
    // Sends and waits for n answer bytes; returns them and how long they took.
    QByteArray ask(const QByteArray &b, int n, qint64 *ms = nullptr, int timeoutMs = 3000)
    {
        in.clear();
        QElapsedTimer t;
        t.start();
        send(b);
        // The simulator lives in this thread: serve it while waiting.
        while (in.size() < n && t.elapsed() < timeoutMs) {
            QTest::qWait(1);
            in += port.readAll();
        }
        if (ms)
            *ms = t.elapsed();
        return in;
    }
};

// Opens the loader's line and reads its record: the loader is then in its
// transfer, waiting for a section number.
bool startLoader(Line &line)
{
    return line.open() && line.ask(bytes({0x06}), 101).size() == 101;
}

// An HTTP GET on a raw socket: the whole response as the server sent it, and
// when its bytes came.
struct Response {
    QByteArray head;
    QByteArray body;
    QList<qint64> arrivals;  // ms after the request, one per read
};

Response get(const UpdateServer &server, const QString &target, int waitMs = 3000)
{
    QTcpSocket s;
    Response r;
    s.connectToHost(QStringLiteral("127.0.0.1"), server.port());
    if (!s.waitForConnected(2000))
        return r;
    QElapsedTimer t;
    t.start();
    s.write("GET /" + target.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    QByteArray all;
    while (s.state() == QAbstractSocket::ConnectedState && t.elapsed() < waitMs) {
        QTest::qWait(5);
        const QByteArray chunk = s.readAll();
        if (!chunk.isEmpty()) {
            all += chunk;
            r.arrivals << t.elapsed();
        }
    }
    all += s.readAll();
    const int end = all.indexOf("\r\n\r\n");
    r.head = all.left(end);
    r.body = end < 0 ? QByteArray() : all.mid(end + 4);
    return r;
}

} // namespace

class TestUpgradeSim : public QObject
{
    Q_OBJECT
private slots:
    void loaderTakesItsTime_data();
    void loaderTakesItsTime();
    void loaderKeepsItsState_data();
    void loaderKeepsItsState();
    void hostileLoader_data();
    void hostileLoader();
    void serverChannels();
    void serverFaults_data();
    void serverFaults();
    void trickleAndStall();
};

// Each slow step answers after its delay, the others at once.
void TestUpgradeSim::loaderTakesItsTime_data()
{
    QTest::addColumn<int>("step");  // 0 count, 1 block, 2 end byte, 3 final word
    QTest::newRow("erasing after the block count") << 0;
    QTest::newRow("after a block") << 1;
    QTest::newRow("committing after 0x08") << 2;
    QTest::newRow("after the final word") << 3;
}

void TestUpgradeSim::loaderTakesItsTime()
{
    QFETCH(int, step);
    constexpr int kDelay = 400;
    SimConfig cfg;
    cfg.personality = sim::Personality::LoaderCurrent;
    int *delays[] = {&cfg.loaderCountDelayMs, &cfg.loaderBlockDelayMs, &cfg.loaderEndDelayMs, &cfg.loaderFinalDelayMs};
    *delays[step] = kDelay;
    DeviceSim device(cfg);
    QVERIFY(device.start());
    Line line(device.portPath());
    QVERIFY(startLoader(line));
    QCOMPARE(line.ask(bytes({0x02}), 1), bytes({0x79}));
    const QByteArray steps[] = {bytes({0x01}), block('K'), bytes({0x08}), QByteArray("LAST")};
    const QByteArray answers[] = {bytes({0x09}), bytes({0x07}), bytes({0x09}), bytes({0x09})};
    for (int i = 0; i < 4; ++i) {
        qint64 ms = 0;
        QCOMPARE(line.ask(steps[i], 1, &ms), answers[i]);
        if (i == step)
            QVERIFY2(ms >= kDelay - 20, qPrintable(QString::number(ms)));
        else
            QVERIFY2(ms < kDelay - 100, qPrintable(QString::number(ms)));
    }
}

// A real loader in the middle of a transfer does not know the PC closed its
// port: it takes the next block where it stands. Without the option a new
// open starts a new session with the scan's probe.
void TestUpgradeSim::loaderKeepsItsState_data()
{
    QTest::addColumn<bool>("keeps");
    QTest::newRow("keeps its state") << true;
    QTest::newRow("starts over") << false;
}

void TestUpgradeSim::loaderKeepsItsState()
{
    QFETCH(bool, keeps);
    SimConfig cfg;
    cfg.personality = sim::Personality::LoaderCurrent;
    cfg.loaderKeepsState = keeps;
    DeviceSim device(cfg);
    QVERIFY(device.start());
    Line line(device.portPath());
    QVERIFY(startLoader(line));
    QCOMPARE(line.ask(bytes({0x01}), 1), bytes({0x79}));
    QCOMPARE(line.ask(bytes({0x02}), 1), bytes({0x09}));
    line.port.close();
    QTRY_COMPARE(device.peerCount(), 0);
    QVERIFY(line.open());
    QTRY_COMPARE(device.peerCount(), 1);
    QCOMPARE(line.ask(block('A'), 1, nullptr, 500), keeps ? bytes({0x09}) : QByteArray());
}

void TestUpgradeSim::hostileLoader_data()
{
    QTest::addColumn<int>("hostile");
    QTest::addColumn<QByteArray>("afterCount");
    QTest::addColumn<QByteArray>("afterFirstBlock");
    using H = sim::LoaderHostile;
    QTest::newRow("none") << int(H::None) << bytes({0x09}) << bytes({0x09});
    QTest::newRow("section done early") << int(H::SectionDoneEarly) << bytes({0x09}) << bytes({0x07});
    QTest::newRow("resend first") << int(H::ResendFirst) << bytes({0x0A}) << bytes({0x09});
    QTest::newRow("double next") << int(H::DoubleNext) << bytes({0x09}) << bytes({0x09, 0x09});
    QTest::newRow("resend forever") << int(H::ResendForever) << bytes({0x09}) << bytes({0x0A});
}

void TestUpgradeSim::hostileLoader()
{
    QFETCH(int, hostile);
    QFETCH(QByteArray, afterCount);
    QFETCH(QByteArray, afterFirstBlock);
    SimConfig cfg;
    cfg.personality = sim::Personality::LoaderCurrent;
    cfg.loaderHostile = sim::LoaderHostile(hostile);
    DeviceSim device(cfg);
    QVERIFY(device.start());
    Line line(device.portPath());
    QVERIFY(startLoader(line));
    QCOMPARE(line.ask(bytes({0x00}), 1), bytes({0x79}));
    QCOMPARE(line.ask(bytes({0x03}), 1), afterCount);  // three blocks
    // The answer to a block comes in one read, however many bytes it has.
    QCOMPARE(line.ask(block('B'), afterFirstBlock.size()), afterFirstBlock);
    if (hostile == int(sim::LoaderHostile::ResendForever))
        QCOMPARE(line.ask(block('B'), 1), bytes({0x0A}));
}

void TestUpgradeSim::serverChannels()
{
    UpdateServer server;
    server.setDemo(true);
    QVERIFY(server.listen());
    const Response stable = get(server, QStringLiteral("stable/get_newest_version?ht=KIVO_Zen"));
    const Response development = get(server, QStringLiteral("development/get_newest_version?ht=KIVO_Zen"));
    const Response none = get(server, QStringLiteral("get_newest_version?ht=KIVO_Zen"));
    QCOMPARE(stable.body, QByteArray("1.3.0"));
    QCOMPARE(development.body, QByteArray("1.4.0-dev"));
    QCOMPARE(none.body, stable.body);
    const Response stableImage = get(server, QStringLiteral("stable/download_firmware?ht=KIVO_Zen&info=00"));
    const Response devImage = get(server, QStringLiteral("development/download_firmware?ht=KIVO_Zen&info=00"));
    QVERIFY(!stableImage.body.isEmpty() && !devImage.body.isEmpty());
    QVERIFY(stableImage.body != devImage.body);
    QVERIFY(get(server, QStringLiteral("beta/get_newest_version?ht=KIVO_Zen")).head.contains("404"));
    QCOMPARE(server.requests().first(), QStringLiteral("stable/get_newest_version?ht=KIVO_Zen"));
}

void TestUpgradeSim::serverFaults_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("hasLength");
    QTest::addColumn<QByteArray>("bodyStart");
    QTest::addColumn<int>("bodySize");  // -1: any
    QTest::newRow("no length") << "no-length" << "stable/get_newest_version?ht=KIVO_Zen" << false
                               << QByteArray("1.3.0") << 5;
    QTest::newRow("huge version") << "huge-text" << "stable/get_newest_version?ht=KIVO_Zen" << true
                                  << QByteArray("9999") << 2 * 1024 * 1024;
    QTest::newRow("huge note") << "huge-text" << "stable/get_release_note?ht=KIVO_Zen&lan=en" << true
                               << QByteArray("xxxx") << 2 * 1024 * 1024;
    QTest::newRow("html version") << "html" << "stable/get_newest_version?ht=KIVO_Zen" << true
                                  << QByteArray("<h1>") << -1;
    QTest::newRow("html note") << "html" << "development/get_release_note?ht=KIVO_Zen&lan=zh" << true
                               << QByteArray("<h1>") << -1;
}

void TestUpgradeSim::serverFaults()
{
    QFETCH(QString, fault);
    QFETCH(QString, target);
    QFETCH(bool, hasLength);
    QFETCH(QByteArray, bodyStart);
    QFETCH(int, bodySize);
    UpdateServer server;
    server.setDemo(true);
    QVERIFY(server.listen());
    UpdateServer::Fault f;
    QVERIFY(UpdateServer::parseFault(fault, &f));
    server.setFault(f);
    const Response r = get(server, target);
    QVERIFY(r.head.startsWith("HTTP/1.1 200"));
    QCOMPARE(r.head.contains("Content-Length"), hasLength);
    QVERIFY2(r.body.startsWith(bodyStart), r.body.left(40).constData());
    if (bodySize >= 0)
        QCOMPARE(r.body.size(), bodySize);
    if (target.contains(QLatin1String("release_note")) && fault == QLatin1String("html"))
        QVERIFY(r.body.contains("<img src=\"file://"));
}

void TestUpgradeSim::trickleAndStall()
{
    UpdateServer server;
    server.setDemo(true);
    QVERIFY(server.listen());
    // Trickle: one byte every 200 ms, never a long silence.
    server.setFault(UpdateServer::Fault::Trickle, QStringLiteral("get_newest_version"));
    const Response trickled = get(server, QStringLiteral("stable/get_newest_version?ht=KIVO_Zen"));
    QCOMPARE(trickled.body, QByteArray("1.3.0"));
    QVERIFY2(trickled.arrivals.size() >= 5, qPrintable(QString::number(trickled.arrivals.size())));
    QVERIFY(trickled.arrivals.last() - trickled.arrivals.first() >= 4 * 150);
    // Stall the body: half of it after a moment, then nothing; the connection stays open.
    server.setFault(UpdateServer::Fault::StallBody, QStringLiteral("download_firmware"));
    const int full = UpdateServer::demoFirmware(QStringLiteral("KIVO_Zen")).image.size();
    const Response stalled = get(server, QStringLiteral("stable/download_firmware?ht=KIVO_Zen&info=00"), 1500);
    QCOMPARE(stalled.body.size(), full / 2);
    QVERIFY(stalled.arrivals.last() >= 250);
}

QTEST_GUILESS_MAIN(TestUpgradeSim)
#include "tst_upgradesim.moc"
