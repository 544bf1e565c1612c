// The upgrade worker in its thread against the simulated boot loaders on a
// pseudo-terminal and the simulated update server on 127.0.0.1: the whole run
// for each loader generation, the resend, the server's faults and a silent
// loader; and, against a hand-played loader on a bare pty, the byte-exact
// details.

#include "bootloader.h"
#include "devicesim.h"
#include "firmwareimage.h"
#include "lebytes.h"
#include "linkframe.h"
#include "ptypair.h"
#include "updateserver.h"
#include "upgraderig.h"
#include "loadersession.h"
#include "updateclient.h"
#include "appglobals.h"
#include "linkwatch.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using sim::BootLoader;
using sim::DeviceSim;
using sim::UpdateServer;

namespace {

const QList<sim::ImageSection> kSections = {{0, 2}, {2, 3}};

sim::Personality personalityOf(const QString &family)
{
    if (family == QLatin1String("Dovad"))
        return sim::Personality::LoaderDovad;
    if (family == QLatin1String("KIVO_Old"))
        return sim::Personality::LoaderOld;
    return sim::Personality::LoaderCurrent;
}

BootLoader::Variant variantOf(const QString &family)
{
    if (family == QLatin1String("Dovad"))
        return BootLoader::Variant::Dovad;
    if (family == QLatin1String("KIVO_Old"))
        return BootLoader::Variant::Old;
    return BootLoader::Variant::Current;
}

// A loader on a pty and a server with one image for its hardware type.
struct Bench {
    Bench(const QString &family, const QString &hwType, sim::SimConfig cfg = {},
          const QList<sim::ImageSection> &sections = kSections)
        : family(family), sections(sections)
    {
        cfg.personality = personalityOf(family);
        device.reset(new DeviceSim(cfg));
        ok = device->start() && server.listen();
        image = sim::makeFirmwareImage(sections, 7, QByteArray("FINW"));
        server.setFirmware(hwType, {QStringLiteral("2.0.1"), QStringLiteral("Note in English"),
                                    QStringLiteral("中文说明"), image});
    }
    BootLoader *loader() const { return static_cast<BootLoader *>(device->personality()); }
    QByteArray record() const { return BootLoader::makeRecord(variantOf(family), device->config()); }

    QString family;
    QList<sim::ImageSection> sections;
    std::unique_ptr<DeviceSim> device;
    UpdateServer server;
    QByteArray image;
    bool ok = false;
};

// Identifies the bench's loader, starts the upgrade and waits until it ends,
// completed or failed.
bool upgradeToTheEnd(Bench &bench, WorkerRig &rig)
{
    rig.open(bench.device->portPath());
    if (!QTest::qWaitFor([&] { return rig.rec.has(ServerConnected); }, 5000))
        return false;
    rig.startUpgrade();
    return QTest::qWaitFor([&] { return rig.rec.has(UpgradeComplete) || rig.rec.has(UpgradeError); }, 20000);
}

QByteArray record100(quint8 type, quint32 version)
{
    QByteArray r(100, '\0');
    for (int i = 0; i < 100; ++i)
        r[i] = char(i + 1);
    r[6] = char(type);
    r[7] = 1;
    r[22] = 1;
    r[38] = 0;
    r[54] = 0;
    r[70] = 5;
    r[86] = 0;
    putLittleEndian(r, 96, version);
    return r;
}

} // namespace

class TestBootWorker : public QObject
{
    Q_OBJECT
private slots:
    void identificationOverManyReads_data();
    void identificationOverManyReads();
    void unknownTypeCode();
    void unknownTypeThenARecordInTheSameRead_data();
    void unknownTypeThenARecordInTheSameRead();
    void wholeRun_data();
    void wholeRun();
    void forcedResendIsTheSameBlock();
    void serverFaults_data();
    void serverFaults();
    void serverThatNeverAnswers();
    void damagedImageSendsNothing();
    void silentLoaderRealTime();
    void silentLoaderExactClock();
    void handPlayedLoader();
    void portThatDoesNotOpen();
    void loaderSilentAtIdentification();
    void unpluggedDevice_data();
    void unpluggedDevice();
    void reopenStartsANewIdentification();
    void familyWithoutARecord();
    void baseUrls();
    void slowLoaderOnTheRealPort_data();
    void slowLoaderOnTheRealPort();
    void hostileLoader_data();
    void hostileLoader();
    void languageReachesTheServer();
    void channelPicksTheFirmware_data();
    void channelPicksTheFirmware();
    void unplugDuringTheDownloadEndsIt();
    void noReopenAfterAnUnplug();
};

void TestBootWorker::identificationOverManyReads_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QString>("hwType");
    QTest::addColumn<quint32>("version");
    QTest::addColumn<int>("boards");
    QTest::newRow("gimbal") << "KIVO" << record100(0x21, 2005017) << "KIVO_Zen" << quint32(2005017) << 0x13;
    QTest::newRow("old gimbal") << "KIVO_Old" << record100(0x12, 1000000) << "KIVO_Fern2" << quint32(1000000) << 0x13;
    QByteArray dovad(20, '\0');
    dovad[6] = char(0x51);
    dovad[16] = char(0x04);
    dovad[17] = char(0x03);
    dovad[18] = char(0x02);
    dovad[19] = char(0x01);
    QTest::newRow("dovad") << "Dovad" << dovad << "Thumb_Orb" << quint32(0x01020304) << 0;
}

void TestBootWorker::identificationOverManyReads()
{
    QFETCH(QString, family);
    QFETCH(QByteArray, record);
    QFETCH(QString, hwType);
    QFETCH(quint32, version);
    QFETCH(int, boards);
    PtyPair pty;
    UpdateServer server;
    QVERIFY(pty.isValid() && server.listen());
    server.setFirmware(hwType, {QStringLiteral("9.9.9"), QStringLiteral("en note"), QStringLiteral("zh"), {}});
    WorkerRig rig(family, server.baseUrl());
    rig.open(pty.slavePath());
    QCOMPARE(pty.readExactly(1), QByteArray(1, '\x06'));
    // The lead byte and the record, a few bytes at a time.
    const QByteArray answer = QByteArray(1, '\x33') + record;
    for (int i = 0; i < answer.size(); i += 7) {
        pty.write(answer.mid(i, 7));
        QTest::qWait(15);
    }
    QTRY_COMPARE(rig.rec.hwType, hwType);
    QCOMPARE(rig.rec.version, version);
    if (family != QLatin1String("Dovad"))
        QCOMPARE(rig.rec.boards, boards);
    QTRY_VERIFY(rig.rec.has(ServerConnected));
    QCOMPARE(rig.rec.newest, QStringLiteral("9.9.9"));
    QCOMPARE(rig.rec.note, QStringLiteral("en note"));
    QCOMPARE(server.requests(), (QStringList{QStringLiteral("stable/get_newest_version?ht=") + hwType,
                                             QStringLiteral("stable/get_release_note?ht=") + hwType + QStringLiteral("&lan=en")}));
    QVERIFY(!rig.rec.has(UpgradeError));
}

void TestBootWorker::unknownTypeCode()
{
    sim::SimConfig cfg;
    cfg.loaderType = 0x99;
    Bench bench(QStringLiteral("KIVO"), QStringLiteral("KIVO_Fern2"), cfg);
    QVERIFY(bench.ok);
    WorkerRig rig(QStringLiteral("KIVO"), bench.server.baseUrl());
    rig.open(bench.device->portPath());
    QTRY_VERIFY(rig.rec.has(UpgradeError, QStringLiteral("Error_WrongKivoType")));
    QTest::qWait(200);
    QVERIFY(bench.server.requests().isEmpty());
    QVERIFY(rig.rec.hwType.isEmpty());
    QCOMPARE(rig.worker->serialState(), int(BootWorker::ReadingBoardInfo));
}

void TestBootWorker::unknownTypeThenARecordInTheSameRead_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QByteArray>("bad");
    QTest::addColumn<QByteArray>("good");
    QTest::addColumn<QString>("hwType");
    QByteArray dovadBad(20, '\0'), dovadGood(20, '\0');
    dovadBad[6] = char(0x31);
    dovadGood[6] = char(0x12);
    QTest::newRow("dovad: the rest is a new record") << "Dovad" << dovadBad << dovadGood << "Thumb_Fern2";
    QTest::newRow("gimbal: the rest is dropped") << "KIVO" << record100(0x99, 1) << record100(0x51, 1) << "";
}

void TestBootWorker::unknownTypeThenARecordInTheSameRead()
{
    QFETCH(QString, family);
    QFETCH(QByteArray, bad);
    QFETCH(QByteArray, good);
    QFETCH(QString, hwType);
    PtyPair pty;
    UpdateServer server;
    QVERIFY(pty.isValid() && server.listen());
    server.setDemo(true);
    WorkerRig rig(family, server.baseUrl());
    rig.open(pty.slavePath());
    QCOMPARE(pty.readExactly(1), QByteArray(1, '\x06'));
    pty.write(QByteArray(1, '\0') + bad + QByteArray(1, '\0') + good);
    QTRY_VERIFY(rig.rec.has(UpgradeError, QStringLiteral("Error_WrongKivoType")));
    QTest::qWait(300);
    QCOMPARE(rig.rec.hwType, hwType);
    if (hwType.isEmpty()) {
        // The gimbal loader's next answer is read from its start again.
        pty.write(QByteArray(1, '\0') + good);
        QTRY_COMPARE(rig.rec.hwType, QStringLiteral("KIVO_Orb"));
    }
}

void TestBootWorker::wholeRun_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("hwType");
    QTest::newRow("current loader") << "KIVO" << "KIVO_Fern2";
    QTest::newRow("hand controller") << "Dovad" << "Thumb_Orb";
    QTest::newRow("old loader") << "KIVO_Old" << "KIVO_Fern2";
}

void TestBootWorker::wholeRun()
{
    QFETCH(QString, family);
    QFETCH(QString, hwType);
    Bench bench(family, hwType);
    QVERIFY(bench.ok);
    WorkerRig rig(family, bench.server.baseUrl());
    QVERIFY(upgradeToTheEnd(bench, rig));
    QCOMPARE(rig.rec.hwType, hwType);
    QCOMPARE(rig.rec.version, 1002003u);
    QCOMPARE(rig.rec.newest, QStringLiteral("2.0.1"));
    QVERIFY2(!rig.rec.has(UpgradeError), qPrintable(rig.rec.texts(UpgradeError).join(',')));
    QTRY_VERIFY(bench.loader()->complete());
    // What the loader received is the image's sections and its final word.
    QCOMPARE(bench.loader()->received(), sim::loaderStream(bench.sections, bench.image));
    // The server was asked with the record as upper-case hex.
    const QString info = QString::fromLatin1(bench.record().toHex().toUpper());
    QCOMPARE(info.size(), family == QLatin1String("Dovad") ? 40 : 200);
    QVERIFY(bench.server.requests().contains(QStringLiteral("stable/get_md5?ht=%1&info=%2").arg(hwType, info)));
    QVERIFY(bench.server.requests().contains(QStringLiteral("stable/download_firmware?ht=%1&info=%2").arg(hwType, info)));
    // Reports: loading from 0, transfer from 0 to 100, one step per block.
    const QStringList load = rig.rec.texts(LoadProgress);
    QCOMPARE(load.first(), QStringLiteral("0"));
    QCOMPARE(load.last(), QStringLiteral("100"));
    const QStringList upgrade = rig.rec.texts(UpgradeProgress);
    // 2 + 4098 + 2 + 6144 bytes in all; after each of the five blocks:
    QCOMPARE(upgrade, (QStringList{"0", "20", "40", "60", "80", "100"}));
    QCOMPARE(rig.rec.reports.last().first, int(UpgradeComplete));
    if (family == QLatin1String("KIVO_Old")) {
        // The old loader's end: 0xAA and the final word, no acknowledgement awaited.
        QVERIFY(bench.device->rawReceived().endsWith(QByteArray("\xAA", 1) + "FINW"));
    } else {
        QVERIFY(bench.device->rawReceived().endsWith(QByteArray("\x08", 1) + "FINW"));
    }
}

void TestBootWorker::forcedResendIsTheSameBlock()
{
    sim::SimConfig cfg;
    cfg.loaderBadBlock = 4;  // the second block of section 2
    Bench bench(QStringLiteral("KIVO"), QStringLiteral("KIVO_Fern2"), cfg);
    QVERIFY(bench.ok);
    WorkerRig rig(QStringLiteral("KIVO"), bench.server.baseUrl());
    QVERIFY(upgradeToTheEnd(bench, rig));
    QVERIFY(!rig.rec.has(UpgradeError));
    const QList<QByteArray> attempts = bench.loader()->badBlockAttempts();
    QCOMPARE(attempts.size(), 2);
    QCOMPARE(attempts[0].size(), 2049);
    QCOMPARE(attempts[1], attempts[0]);
    // Block 4 is section 2's second block: image offset 1024 + 2 * 2048 + 2048.
    const QByteArray data = bench.image.mid(1024 + 3 * 2048, 2048);
    QCOMPARE(attempts[0].left(2048), data);
    QCOMPARE(quint8(attempts[0][2048]),
             quint8(linkChecksum(reinterpret_cast<const quint8 *>(data.constData()), 2048) & 0xFF));
    QCOMPARE(bench.loader()->received(), sim::loaderStream(bench.sections, bench.image));
    // The resend moved no progress: still one step per block.
    QCOMPARE(rig.rec.texts(UpgradeProgress), (QStringList{"0", "20", "40", "60", "80", "100"}));
}

void TestBootWorker::serverFaults_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("afterUpgrade");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("noLength");  // the server sends no Content-Length as well
    using F = UpdateServer::Fault;
    QTest::newRow("refused") << int(F::Refuse) << "" << false << "Error_CannotGetVersion" << false;
    QTest::newRow("version 404") << int(F::NotFound) << "get_newest_version" << false << "Error_CannotGetVersion" << false;
    QTest::newRow("note 500") << int(F::ServerError) << "get_release_note" << false << "Error_CannotGetRelease" << false;
    QTest::newRow("md5 404") << int(F::NotFound) << "get_md5" << true << "Error_CannotGetMd5" << false;
    QTest::newRow("no firmware") << int(F::NoFirmware) << "" << true << "Error_NoSuchFirmware" << false;
    QTest::newRow("wrong digest") << int(F::WrongDigest) << "" << true << "Error_Md5CheckFail" << false;
    QTest::newRow("download 500") << int(F::ServerError) << "download_firmware" << true << "Error_CannotGetFirmware" << false;
    QTest::newRow("oversize") << int(F::Oversize) << "" << true << "Error_ImageTooLarge" << false;
    // The image grows past its buffer with no length announced: stopped as
    // it arrives.
    QTest::newRow("oversize without a length") << int(F::Oversize) << "" << true << "Error_ImageTooLarge" << true;
    QTest::newRow("image without a length") << int(F::None) << "" << true << "" << true;
    // Text replies are capped: a version is a short line, a note some pages.
    QTest::newRow("huge version") << int(F::HugeText) << "get_newest_version" << false << "Error_CannotGetVersion" << false;
    QTest::newRow("huge note") << int(F::HugeText) << "get_release_note" << false << "Error_CannotGetRelease" << false;
    QTest::newRow("huge version without a length")
        << int(F::HugeText) << "get_newest_version" << false << "Error_CannotGetVersion" << true;
    // A byte now and then is no answer: every reply has a deadline (0.4 s
    // here, 3 s for the image; the shortest trickled reply takes 1.2 s)
    // besides the time-out for silence.
    QTest::newRow("trickled version") << int(F::Trickle) << "get_newest_version" << false << "Error_CannotGetVersion" << false;
    QTest::newRow("trickled note") << int(F::Trickle) << "get_release_note" << false << "Error_CannotGetRelease" << false;
    QTest::newRow("trickled digest") << int(F::Trickle) << "get_md5" << true << "Error_CannotGetMd5" << false;
    QTest::newRow("trickled image") << int(F::Trickle) << "download_firmware" << true << "Error_CannotGetFirmware" << false;
}

void TestBootWorker::serverFaults()
{
    QFETCH(int, fault);
    QFETCH(QString, path);
    QFETCH(bool, afterUpgrade);
    QFETCH(QString, key);
    QFETCH(bool, noLength);
    Bench bench(QStringLiteral("KIVO"), QStringLiteral("KIVO_Fern2"));
    QVERIFY(bench.ok);
    auto setFaults = [&] {
        bench.server.setFault(UpdateServer::Fault(fault), path);
        if (noLength)
            bench.server.addFault(UpdateServer::Fault::NoLength);
    };
    if (!afterUpgrade)
        setFaults();
    WorkerRig rig(QStringLiteral("KIVO"), bench.server.baseUrl(),
                  [](BootWorker *w) { w->setRequestDeadlinesMs(400, 3000); });
    rig.open(bench.device->portPath());
    if (afterUpgrade) {
        QTRY_VERIFY(rig.rec.has(ServerConnected));
        setFaults();
        rig.startUpgrade();
    }
    if (key.isEmpty()) {
        QTRY_VERIFY_WITH_TIMEOUT(rig.rec.has(UpgradeComplete) || rig.rec.has(UpgradeError), 20000);
        QVERIFY(!rig.rec.has(UpgradeError));
        QCOMPARE(bench.loader()->received(), sim::loaderStream(bench.sections, bench.image));
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(rig.rec.has(UpgradeError), 10000);
    // The huge texts never reached the window.
    QVERIFY(rig.rec.newest.size() <= boot::UpdateClient::kVersionLimit);
    QVERIFY(rig.rec.note.size() <= boot::UpdateClient::kNoteLimit);
    QCOMPARE(rig.rec.texts(UpgradeError), QStringList{key});
    QTest::qWait(100);
    // Nothing reached the loader beyond the identification, and the chain stopped.
    QVERIFY(bench.loader()->received().isEmpty());
    QVERIFY(!rig.rec.has(UpgradeProgress));
    QCOMPARE(rig.rec.has(ServerConnected), afterUpgrade);
}

void TestBootWorker::serverThatNeverAnswers()
{
    // Every request has a transfer time-out that ends in the request's own key.
    for (const char *path : {"get_newest_version", "get_md5", "download_firmware"}) {
        Bench bench(QStringLiteral("KIVO"), QStringLiteral("KIVO_Fern2"));
        QVERIFY(bench.ok);
        const bool early = qstrcmp(path, "get_newest_version") == 0;
        if (early)
            bench.server.setFault(UpdateServer::Fault::Stall, QString::fromLatin1(path));
        WorkerRig rig(QStringLiteral("KIVO"), bench.server.baseUrl(),
                      [](BootWorker *w) { w->setNetworkTimeoutMs(1000); });
        rig.open(bench.device->portPath());
        if (!early) {
            QTRY_VERIFY(rig.rec.has(ServerConnected));
            bench.server.setFault(UpdateServer::Fault::Stall, QString::fromLatin1(path));
            rig.startUpgrade();
        }
        QTRY_VERIFY_WITH_TIMEOUT(rig.rec.has(UpgradeError), 5000);
        const QString expected = early ? QStringLiteral("Error_CannotGetVersion")
                                 : qstrcmp(path, "get_md5") == 0 ? QStringLiteral("Error_CannotGetMd5")
                                                                 : QStringLiteral("Error_CannotGetFirmware");
        QCOMPARE(rig.rec.texts(UpgradeError), QStringList{expected});
    }
    // The default is generous.
    QVERIFY(boot::UpdateClient::kTransferTimeoutMs >= 20000);
}

void TestBootWorker::damagedImageSendsNothing()
{
    Bench bench(QStringLiteral("KIVO"), QStringLiteral("KIVO_Fern2"));
    QVERIFY(bench.ok);
    // Section 2 points past the end of the body.
    QByteArray bad = bench.image;
    bad[256 + 20 + 5] = char(200);
    bench.server.setFirmware(QStringLiteral("KIVO_Fern2"), {QStringLiteral("2.0.1"), QString(), QString(), bad});
    WorkerRig rig(QStringLiteral("KIVO"), bench.server.baseUrl());
    rig.open(bench.device->portPath());
    QTRY_VERIFY(rig.rec.has(ServerConnected));
    rig.startUpgrade();
    QTRY_VERIFY(rig.rec.has(UpgradeError));
    QCOMPARE(rig.rec.texts(UpgradeError), QStringList{QStringLiteral("Error_ImageDamaged")});
    QTest::qWait(100);
    QVERIFY(bench.loader()->received().isEmpty());
    QVERIFY(!rig.rec.has(UpgradeProgress));
}

void TestBootWorker::silentLoaderRealTime()
{
    sim::SimConfig cfg;
    cfg.loaderSilentAfter = 2;
    Bench bench(QStringLiteral("KIVO"), QStringLiteral("KIVO_Fern2"), cfg);
    QVERIFY(bench.ok);
    WorkerRig rig(QStringLiteral("KIVO"), bench.server.baseUrl(), [](BootWorker *w) { w->setLoaderSilenceMs(1500); });
    rig.open(bench.device->portPath());
    QTRY_VERIFY(rig.rec.has(ServerConnected));
    rig.startUpgrade();
    QTRY_VERIFY_WITH_TIMEOUT(rig.rec.has(UpgradeError), 10000);
    QCOMPARE(rig.rec.texts(UpgradeError), QStringList{QStringLiteral("Error_LoaderSilent")});
    QCOMPARE(rig.rec.texts(UpgradeProgress), (QStringList{"0", "20", "40"}));
    QVERIFY(!rig.rec.has(UpgradeComplete));
    // A loader erasing or committing flash is given a minute.
    QVERIFY(boot::LoaderSession::kSilenceLimitMs >= 60000);
}

void TestBootWorker::silentLoaderExactClock()
{
    sim::SimConfig cfg;
    cfg.loaderSilentAfter = 1;
    Bench bench(QStringLiteral("KIVO"), QStringLiteral("KIVO_Fern2"), cfg);
    QVERIFY(bench.ok);
    SharedClock clock;
    WorkerRig rig(QStringLiteral("KIVO"), bench.server.baseUrl(), [&](BootWorker *w) { w->setClock(clock.fn()); });
    rig.open(bench.device->portPath());
    QTRY_VERIFY(rig.rec.has(ServerConnected));
    // Once identified, the worker waits for the user, whatever the clock says.
    clock.now += 60000;
    rig.startUpgrade();
    QTRY_VERIFY(bench.loader()->blocksAccepted() == 1);
    QTest::qWait(300);  // the block's last chunk is out; the loader says nothing more
    clock.now += boot::LoaderSession::kSilenceLimitMs - 1;
    QTest::qWait(4 * BootWorker::kWatchdogMs);
    QVERIFY(!rig.rec.has(UpgradeError));
    clock.now += 1;
    QTRY_VERIFY_WITH_TIMEOUT(rig.rec.has(UpgradeError, QStringLiteral("Error_LoaderSilent")), 2000);
}

void TestBootWorker::handPlayedLoader()
{
    // Two sections of one block each; the loader asks for a resend of the
    // first.
    const QList<sim::ImageSection> sections = {{1, 1}, {4, 1}};
    const QByteArray image = sim::makeFirmwareImage(sections, 3, QByteArray("ABCD"));
    PtyPair pty;
    UpdateServer server;
    QVERIFY(pty.isValid() && server.listen());
    server.setFirmware(QStringLiteral("KIVO_Orb"), {QStringLiteral("3"), QString(), QString(), image});
    WorkerRig rig(QStringLiteral("KIVO"), server.baseUrl());
    rig.open(pty.slavePath());
    QCOMPARE(pty.readExactly(1), QByteArray(1, '\x06'));
    pty.write(QByteArray(1, '\0') + record100(0x51, 1));
    QTRY_VERIFY(rig.rec.has(ServerConnected));
    rig.startUpgrade();
    QCOMPARE(pty.readExactly(1, 5000), QByteArray(1, '\x01'));  // section 1
    pty.write(QByteArray(1, '\x42'));                             // any acknowledgement
    QCOMPARE(pty.readExactly(1), QByteArray(1, '\x01'));          // one block
    QElapsedTimer paced;
    paced.start();
    pty.write(QByteArray(1, '\x09'));
    const QByteArray first = pty.readExactly(2049, 3000);
    // Eleven writes 10 ms apart: a block takes at least about 100 ms.
    QVERIFY2(paced.elapsed() >= 90, qPrintable(QString::number(paced.elapsed())));
    QCOMPARE(first.left(2048), image.mid(1024, 2048));
    pty.write(QByteArray(1, '\x0A'));  // the block was bad
    QCOMPARE(pty.readExactly(2049, 3000), first);
    QCOMPARE(rig.rec.texts(UpgradeProgress), (QStringList{"0", "50"}));
    pty.write(QByteArray(1, '\x07'));
    QCOMPARE(pty.readExactly(1), QByteArray(1, '\x04'));  // section 4
    pty.write(QByteArray(1, '\x00'));
    QCOMPARE(pty.readExactly(1), QByteArray(1, '\x01'));
    pty.write(QByteArray(1, '\x09'));
    QCOMPARE(pty.readExactly(2049, 3000).left(2048), image.mid(1024 + 2048, 2048));
    pty.write(QByteArray(1, '\x07'));
    QCOMPARE(pty.readExactly(1), QByteArray(1, '\x08'));
    pty.write(QByteArray(1, '\x09'));
    QCOMPARE(pty.readExactly(4), QByteArray("ABCD"));
    QVERIFY(!rig.rec.has(UpgradeComplete));
    pty.write(QByteArray(1, '\x09'));
    QTRY_VERIFY(rig.rec.has(UpgradeComplete));
    QCOMPARE(rig.worker->serialState(), int(BootWorker::Idle));
}

// A device unplugged at any stage before the upgrade completed ends the run
// at once with its own error, not after the silence watchdog and never with a
// window waiting for ever; what the worker was asking the server for that
// device goes no further. Unplugged once the upgrade completed (the user is
// told to power it off) it is no failure.
void TestBootWorker::unpluggedDevice_data()
{
    QTest::addColumn<QString>("stage");
    QTest::newRow("while identified, before the upgrade") << "identified";
    QTest::newRow("while asking the server for the release note") << "release note";
    QTest::newRow("during the download") << "download";
    QTest::newRow("during the transfer") << "transfer";
    QTest::newRow("after the upgrade completed") << "completed";
}

void TestBootWorker::unpluggedDevice()
{
    QFETCH(QString, stage);
    sim::SimConfig cfg;
    if (stage == QLatin1String("transfer"))
        cfg.loaderSilentAfter = 2;  // the transfer stalls there, the port stays open
    Bench bench(QStringLiteral("KIVO"), QStringLiteral("KIVO_Fern2"), cfg);
    QVERIFY(bench.ok);
    if (stage == QLatin1String("release note"))
        bench.server.setFault(UpdateServer::Fault::Stall, QStringLiteral("get_release_note"));
    if (stage == QLatin1String("download"))
        bench.server.setFault(UpdateServer::Fault::Stall, QStringLiteral("download_firmware"));
    // A stalled request would end in its own error after a second: the
    // unplug must have ended it before.
    WorkerRig rig(QStringLiteral("KIVO"), bench.server.baseUrl(), [](BootWorker *w) { w->setNetworkTimeoutMs(1000); });
    rig.open(bench.device->portPath());
    if (stage == QLatin1String("release note")) {
        QTRY_VERIFY(!rig.rec.newest.isEmpty());
        QTest::qWait(100);  // the note is asked for 2 ms later and never answered
    } else {
        QTRY_VERIFY(rig.rec.has(ServerConnected));
    }
    if (stage == QLatin1String("download")) {
        rig.startUpgrade();
        QTest::qWait(300);  // the digest came; the download hangs
        QVERIFY(!rig.rec.has(UpgradeError));
    } else if (stage == QLatin1String("transfer")) {
        rig.startUpgrade();
        QTRY_VERIFY_WITH_TIMEOUT(rig.rec.texts(UpgradeProgress).contains(QStringLiteral("40")), 10000);
    } else if (stage == QLatin1String("completed")) {
        rig.startUpgrade();
        QTRY_VERIFY_WITH_TIMEOUT(rig.rec.has(UpgradeComplete), 20000);
    }
    const int reportsBefore = rig.rec.reports.size();
    QElapsedTimer clock;
    clock.start();
    bench.device.reset();  // unplugged
    if (stage == QLatin1String("completed")) {
        QTest::qWait(1000);
        QCOMPARE(rig.rec.reports.size(), reportsBefore);
        QVERIFY(!rig.rec.has(UpgradeError));
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(rig.rec.has(UpgradeError), 3000);
    QVERIFY2(clock.elapsed() < 2500, "noticed at once, not by the silence watchdog");
    // Nothing follows: no progress, no second error, no server answer that
    // would offer an upgrade of a device that is gone.
    QTest::qWait(2500);
    QCOMPARE(rig.rec.texts(UpgradeError), QStringList{QStringLiteral("Error_DeviceDisconnected")});
    QCOMPARE(rig.rec.reports.size(), reportsBefore + 1);
    QVERIFY(!rig.rec.has(UpgradeComplete));
    if (stage != QLatin1String("release note") && stage != QLatin1String("identified"))
        return;
    // Asked to upgrade anyway, the worker says the device is gone.
    rig.startUpgrade();
    QTRY_COMPARE(rig.rec.texts(UpgradeError).size(), 2);
    QCOMPARE(rig.rec.texts(UpgradeError).last(), QStringLiteral("Error_DeviceDisconnected"));
    QVERIFY(!rig.rec.has(LoadProgress));
}

// A port that does not open, and a loader that opens but never answers the
// board-information query, end in an error, not in a wait for ever.
void TestBootWorker::portThatDoesNotOpen()
{
    WorkerRig rig(QStringLiteral("KIVO"), QStringLiteral("http://127.0.0.1:9/"));
    rig.open(QStringLiteral("/dev/no-such-port-kivo"));
    QTRY_VERIFY(rig.rec.has(UpgradeError));
    QCOMPARE(rig.rec.texts(UpgradeError), QStringList{QStringLiteral("Error_CannotOpenPort")});
    QCOMPARE(rig.worker->serialState(), int(BootWorker::Idle));
}

void TestBootWorker::loaderSilentAtIdentification()
{
    PtyPair pty;
    QVERIFY(pty.isValid());
    SharedClock clock;
    WorkerRig rig(QStringLiteral("KIVO"), QStringLiteral("http://127.0.0.1:9/"),
                  [&](BootWorker *w) { w->setClock(clock.fn()); });
    rig.open(pty.slavePath());
    QCOMPARE(pty.readExactly(1), QByteArray(1, '\x06'));
    // Each byte of the record counts as an answer: half a record, then silence.
    clock.now += boot::LoaderSession::kSilenceLimitMs - 10;
    pty.write(QByteArray(1, '\0') + record100(0x12, 1).left(40));
    QTest::qWait(200);
    clock.now += boot::LoaderSession::kSilenceLimitMs - 1;
    QTest::qWait(4 * BootWorker::kWatchdogMs);
    QVERIFY(!rig.rec.has(UpgradeError));
    clock.now += 1;
    QTRY_VERIFY_WITH_TIMEOUT(rig.rec.has(UpgradeError), 2000);
    QCOMPARE(rig.rec.texts(UpgradeError), QStringList{QStringLiteral("Error_LoaderSilent")});
    QCOMPARE(rig.worker->serialState(), int(BootWorker::Idle));

    // A port closed on command while the loader is asked is not watched.
    rig.open(pty.slavePath());
    QCOMPARE(pty.readExactly(1), QByteArray(1, '\x06'));
    emit rig.command(ClosePort, QString());
    QTest::qWait(100);
    clock.now += 10 * boot::LoaderSession::kSilenceLimitMs;
    QTest::qWait(4 * BootWorker::kWatchdogMs);
    QCOMPARE(rig.rec.texts(UpgradeError).size(), 1);
}

void TestBootWorker::reopenStartsANewIdentification()
{
    PtyPair pty;
    UpdateServer server;
    QVERIFY(pty.isValid() && server.listen());
    server.setFirmware(QStringLiteral("KIVO_Orb"), {QStringLiteral("1"), QString(), QString(), {}});
    WorkerRig rig(QStringLiteral("KIVO"), server.baseUrl());
    emit rig.command(ClosePort, QString());  // not open yet: nothing happens
    rig.open(pty.slavePath());
    QCOMPARE(pty.readExactly(1), QByteArray(1, '\x06'));
    pty.write(QByteArray(1, '\0') + record100(0x51, 1).left(50));  // half a record
    QTest::qWait(100);
    emit rig.command(OpenPort, pty.slavePath());
    QCOMPARE(pty.readExactly(1), QByteArray(1, '\x06'));
    // The count starts again: a whole new answer is one record.
    pty.write(QByteArray(1, '\0') + record100(0x51, 7000008));
    QTRY_COMPARE(rig.rec.hwType, QStringLiteral("KIVO_Orb"));
    QCOMPARE(rig.rec.version, 7000008u);
    QVERIFY(!rig.rec.has(UpgradeError));
}

void TestBootWorker::familyWithoutARecord()
{
    // A family the worker does not know collects nothing, however much comes.
    PtyPair pty;
    QVERIFY(pty.isValid());
    WorkerRig rig(QStringLiteral("KIVO_New"), QStringLiteral("http://127.0.0.1:9/"));
    rig.open(pty.slavePath());
    QCOMPARE(pty.readExactly(1), QByteArray(1, '\x06'));
    QByteArray flood;
    for (int i = 0; i < 1000; ++i)
        flood.append(char(i));
    pty.write(flood);
    QTest::qWait(200);
    QVERIFY(rig.rec.reports.isEmpty());
    QVERIFY(rig.rec.hwType.isEmpty());
    emit rig.command(StartUpgrade, QString());  // nothing to ask the server for
    QTest::qWait(100);
    QVERIFY(rig.rec.reports.isEmpty());
}

namespace {
// The worker holds its buffers inside itself (about 3 MB): always on the heap.
QString baseUrlOf(const QString &family, quint8 channel)
{
    return std::make_unique<BootWorker>(family, channel)->baseUrl();
}
} // namespace

void TestBootWorker::baseUrls()
{
    boot::setUpdateServerOverride(QString());
    const QString host = boot::updateServerHost();
    QVERIFY(!host.isEmpty());
    QCOMPARE(baseUrlOf(QStringLiteral("KIVO"), 1), QStringLiteral("http://%1:8007/").arg(host));
    QCOMPARE(baseUrlOf(QStringLiteral("KIVO"), 0), QStringLiteral("http://%1:8008/").arg(host));
    // --update-server holds both channels, each under its own path.
    boot::setUpdateServerOverride(QStringLiteral("http://127.0.0.1:5000/mirror"));
    QCOMPARE(baseUrlOf(QStringLiteral("Dovad"), 1), QStringLiteral("http://127.0.0.1:5000/mirror/stable/"));
    QCOMPARE(baseUrlOf(QStringLiteral("Dovad"), 0), QStringLiteral("http://127.0.0.1:5000/mirror/development/"));
    boot::setUpdateServerOverride(QString());
    QCOMPARE(baseUrlOf(QStringLiteral("KIVO"), 0), QStringLiteral("http://%1:8008/").arg(host));
}

// A loader committing its flash after the end byte, on the real port: the
// worker waits a minute, says that the device may still be writing, and
// completes when it answers; without an answer it says so, still without
// telling the user to power off.
void TestBootWorker::slowLoaderOnTheRealPort_data()
{
    QTest::addColumn<bool>("answers");
    QTest::newRow("answer just under the limit") << true;
    QTest::newRow("no answer") << false;
}

void TestBootWorker::slowLoaderOnTheRealPort()
{
    QFETCH(bool, answers);
    const QList<sim::ImageSection> sections = {{2, 1}};
    const QByteArray image = sim::makeFirmwareImage(sections, 3, QByteArray("WXYZ"));
    PtyPair pty;
    UpdateServer server;
    QVERIFY(pty.isValid() && server.listen());
    server.setFirmware(QStringLiteral("KIVO_Orb"), {QStringLiteral("3"), QString(), QString(), image});
    SharedClock clock;
    WorkerRig rig(QStringLiteral("KIVO"), server.baseUrl(), [&](BootWorker *w) { w->setClock(clock.fn()); });
    rig.open(pty.slavePath());
    QCOMPARE(pty.readExactly(1), QByteArray(1, '\x06'));
    pty.write(QByteArray(1, '\0') + record100(0x51, 1));
    QTRY_VERIFY(rig.rec.has(ServerConnected));
    rig.startUpgrade();
    QCOMPARE(pty.readExactly(1, 5000), QByteArray(1, '\x02'));
    pty.write(QByteArray(1, '\x79'));
    QCOMPARE(pty.readExactly(1), QByteArray(1, '\x01'));
    pty.write(QByteArray(1, '\x09'));
    QCOMPARE(pty.readExactly(2049, 3000).left(2048), image.mid(1024, 2048));
    pty.write(QByteArray(1, '\x07'));
    QCOMPARE(pty.readExactly(1), QByteArray(1, '\x08'));
    QTest::qWait(300);
    clock.now += boot::LoaderSession::kSilenceLimitMs - 100;
    QTRY_VERIFY(rig.rec.texts(WaitingForWrite).contains(QStringLiteral("59")));
    QVERIFY(!rig.rec.has(UpgradeError));
    if (answers) {
        pty.write(QByteArray(1, '\x09'));
        QCOMPARE(pty.readExactly(4), QByteArray("WXYZ"));
        pty.write(QByteArray(1, '\x09'));
        QTRY_VERIFY(rig.rec.has(UpgradeComplete));
        QCOMPARE(rig.rec.texts(WaitingForWrite).last(), QStringLiteral("0"));
        QVERIFY(!rig.rec.has(UpgradeError));
        return;
    }
    clock.now += 100;
    QTRY_VERIFY(rig.rec.has(UpgradeError));
    QCOMPARE(rig.rec.texts(UpgradeError), QStringList{QStringLiteral("Error_LoaderSilentWriting")});
    // Nothing was written meanwhile.
    QCOMPARE(pty.read(200), QByteArray());
}

// The simulated loader's misbehaviours on the real port: the upgrade ends
// with its error, and not one more byte goes to the loader.
void TestBootWorker::hostileLoader_data()
{
    QTest::addColumn<int>("hostile");
    QTest::addColumn<QString>("key");
    QTest::newRow("07 in the middle of a section") << int(sim::LoaderHostile::SectionDoneEarly)
                                                   << "Error_LoaderOutOfStep";
    QTest::newRow("0A before the first block") << int(sim::LoaderHostile::ResendFirst) << "Error_LoaderOutOfStep";
    QTest::newRow("09 09 in one read") << int(sim::LoaderHostile::DoubleNext) << "Error_LoaderOutOfStep";
    QTest::newRow("0A for ever") << int(sim::LoaderHostile::ResendForever) << "Error_BlockRefused";
}

void TestBootWorker::hostileLoader()
{
    QFETCH(int, hostile);
    QFETCH(QString, key);
    sim::SimConfig cfg;
    cfg.loaderHostile = sim::LoaderHostile(hostile);
    Bench bench(QStringLiteral("KIVO"), QStringLiteral("KIVO_Fern2"), cfg);
    QVERIFY(bench.ok);
    WorkerRig rig(QStringLiteral("KIVO"), bench.server.baseUrl());
    QVERIFY(upgradeToTheEnd(bench, rig));
    QCOMPARE(rig.rec.texts(UpgradeError), QStringList{key});
    const int sent = bench.device->rawReceived().size();
    QTest::qWait(500);
    QCOMPARE(bench.device->rawReceived().size(), sent);
    QVERIFY(!bench.loader()->complete());
    // Whatever the loader took, it took in its place: a prefix of the stream.
    const QByteArray stream = sim::loaderStream(bench.sections, bench.image);
    QVERIFY(stream.startsWith(bench.loader()->received()));
}

void TestBootWorker::languageReachesTheServer()
{
    Bench bench(QStringLiteral("Dovad"), QStringLiteral("Thumb_Orb"));
    QVERIFY(bench.ok);
    const QString before = kivo::languageCode;
    kivo::languageCode = QStringLiteral("zh");
    WorkerRig rig(QStringLiteral("Dovad"), bench.server.baseUrl());
    rig.open(bench.device->portPath());
    QTRY_VERIFY(rig.rec.has(ServerConnected));
    kivo::languageCode = before;
    QCOMPARE(bench.server.requests().last(), QStringLiteral("stable/get_release_note?ht=Thumb_Orb&lan=zh"));
    QCOMPARE(rig.rec.note, QStringLiteral("中文说明"));
}

// The channel the user picked is the one asked, also under --update-server:
// each has its own firmware there.
void TestBootWorker::channelPicksTheFirmware_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("version");
    QTest::newRow("stable") << 1 << "stable/" << "2.0.1";
    QTest::newRow("development") << 0 << "development/" << "2.1.0-dev";
}

void TestBootWorker::channelPicksTheFirmware()
{
    QFETCH(int, channel);
    QFETCH(QString, path);
    QFETCH(QString, version);
    Bench bench(QStringLiteral("KIVO"), QStringLiteral("KIVO_Fern2"));
    QVERIFY(bench.ok);
    const QByteArray devImage = sim::makeFirmwareImage(bench.sections, 99, QByteArray("DEVW"));
    bench.server.setFirmware(QStringLiteral("KIVO_Fern2"), {QStringLiteral("2.1.0-dev"), QString(), QString(), devImage},
                             QStringLiteral("development"));
    WorkerRig rig(QStringLiteral("KIVO"), bench.server.baseUrl(), {}, quint8(channel));
    QVERIFY(upgradeToTheEnd(bench, rig));
    QCOMPARE(rig.rec.newest, version);
    QVERIFY(!rig.rec.has(UpgradeError));
    for (const QString &request : bench.server.requests())
        QVERIFY2(request.startsWith(path), qPrintable(request));
    QCOMPARE(bench.loader()->received(),
             sim::loaderStream(bench.sections, channel ? bench.image : devImage));
}

// Unplugged while the image is arriving: the download is stopped (the
// server sees the connection closed), and nothing more reaches the window.
void TestBootWorker::unplugDuringTheDownloadEndsIt()
{
    Bench bench(QStringLiteral("KIVO"), QStringLiteral("KIVO_Fern2"));
    QVERIFY(bench.ok);
    WorkerRig rig(QStringLiteral("KIVO"), bench.server.baseUrl());
    rig.open(bench.device->portPath());
    QTRY_VERIFY(rig.rec.has(ServerConnected));
    bench.server.setFault(UpdateServer::Fault::StallBody, QStringLiteral("download_firmware"));
    rig.startUpgrade();
    QTRY_VERIFY(rig.rec.texts(LoadProgress).size() >= 2);  // part of the body came
    QCOMPARE(bench.server.openConnections(), 1);
    const int reportsBefore = rig.rec.reports.size();
    bench.device.reset();  // unplugged
    QTRY_VERIFY(rig.rec.has(UpgradeError));
    QTRY_COMPARE_WITH_TIMEOUT(bench.server.openConnections(), 0, 2000);
    QTest::qWait(300);
    QCOMPARE(rig.rec.reports.size(), reportsBefore + 1);
    QCOMPARE(rig.rec.texts(UpgradeError), QStringList{QStringLiteral("Error_DeviceDisconnected")});
}

// After an unplug the worker does not open the port again by itself: the
// device that comes back is a new one, and Upgrade asks the server nothing.
void TestBootWorker::noReopenAfterAnUnplug()
{
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("ttyKIVO"));
    Bench bench(QStringLiteral("KIVO"), QStringLiteral("KIVO_Fern2"));
    QVERIFY(bench.ok && bench.device->makeLink(link));
    WorkerRig rig(QStringLiteral("KIVO"), bench.server.baseUrl());
    rig.open(link);
    QTRY_VERIFY(rig.rec.has(ServerConnected));
    const int requests = bench.server.requests().size();
    bench.device.reset();  // unplugged
    QTRY_VERIFY(rig.rec.has(UpgradeError, QStringLiteral("Error_DeviceDisconnected")));
    sim::SimConfig cfg;
    cfg.personality = sim::Personality::LoaderCurrent;
    DeviceSim back(cfg);  // plugged in again, at the same name
    QVERIFY(back.start() && back.makeLink(link));
    QTest::qWait(3 * LinkWatch::kRetryMs);
    QCOMPARE(back.peerCount(), 0);
    rig.startUpgrade();
    QTRY_COMPARE(rig.rec.texts(UpgradeError).size(), 2);
    QCOMPARE(rig.rec.texts(UpgradeError).last(), QStringLiteral("Error_DeviceDisconnected"));
    QTest::qWait(200);
    QCOMPARE(bench.server.requests().size(), requests);
    QVERIFY(back.rawReceived().isEmpty());
}

QTEST_GUILESS_MAIN(TestBootWorker)
#include "tst_bootworker.moc"
