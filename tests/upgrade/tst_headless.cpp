// The headless upgrade, run as the program itself against the simulated
// loader and server in this process.

#include "bootloader.h"
#include "devicesim.h"
#include "firmwareimage.h"
#include "updateserver.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestHeadless : public QObject
{
    Q_OBJECT
private slots:
    void upgradesEndToEnd();
    void failures_data();
    void failures();
};

namespace {
struct Run {
    int code = -1;
    QString out, err;
};

Run runProgram(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(KIVO_ASSISTANT_PROGRAM), args);
    Run r;
    if (!p.waitForStarted(5000))
        return r;
    // The simulators live in this thread: keep serving them while it runs.
    QElapsedTimer t;
    t.start();
    while (p.state() != QProcess::NotRunning && t.elapsed() < 60000)
        QTest::qWait(20);
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(5000);
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}
} // namespace

void TestHeadless::upgradesEndToEnd()
{
    sim::SimConfig cfg;
    cfg.personality = sim::Personality::LoaderDovad;
    cfg.loaderType = 0x21;
    cfg.loaderVersion = 3000012;
    sim::DeviceSim device(cfg);
    sim::UpdateServer server;
    QVERIFY(device.start() && server.listen());
    const QList<sim::ImageSection> sections = {{0, 1}, {3, 2}};
    const QByteArray image = sim::makeFirmwareImage(sections, 5);
    server.setFirmware(QStringLiteral("Thumb_Zen"),
                       {QStringLiteral("3.1.0"), QStringLiteral("Line one\nLine two"), QString(), image});
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("upgrade.log"));
    const Run r = runProgram({QStringLiteral("--upgrade"), QStringLiteral("--port"), device.portPath(),
                              QStringLiteral("--channel"), QStringLiteral("development"),
                              QStringLiteral("--update-server"), server.baseUrl(), QStringLiteral("--log"), log});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(lines.contains(QStringLiteral("Hardware type: Thumb_Zen")));
    QVERIFY(lines.contains(QStringLiteral("Current version: 3.0.12")));
    QVERIFY(lines.contains(QStringLiteral("Newest version: 3.1.0")));
    QVERIFY(lines.contains(QStringLiteral("Line two")));
    QVERIFY(!r.out.contains(QStringLiteral("Module")));  // the hand controller has no module list
    QCOMPARE(lines.filter(QStringLiteral("Upgrading: ")),
             (QStringList{"Upgrading: 0 %", "Upgrading: 33 %", "Upgrading: 66 %", "Upgrading: 100 %"}));
    QCOMPARE(lines.mid(lines.size() - 2), (QStringList{"Firmware upgrade complete.", "Installed version: 3.1.0"}));
    auto *loader = static_cast<sim::BootLoader *>(device.personality());
    QVERIFY(loader->complete());
    QCOMPARE(loader->received(), sim::loaderStream(sections, image));
    // The support log has the loader conversation and the server requests.
    QFile f(log);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    QVERIFY(text.contains("kivo.upgrade"));
    QVERIFY(text.contains("kivo.server"));
    QVERIFY(text.contains("get_md5?ht=Thumb_Zen&info="));
}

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
    server.setFault(sim::UpdateServer::Fault(fault), QStringLiteral("get_md5"));
    const Run r = runProgram({QStringLiteral("--upgrade"), QStringLiteral("--port"), device.portPath(),
                              QStringLiteral("--channel"), QStringLiteral("stable"), QStringLiteral("--update-server"),
                              server.baseUrl()});
    QCOMPARE(r.code, code);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
}

QTEST_GUILESS_MAIN(TestHeadless)
#include "tst_headless.moc"
