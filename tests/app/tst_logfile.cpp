// The support log: categories off by default, switched on by the log file,
// timestamped lines, and the program's --log run against the simulator.

#include "devicesim.h"
#include "linklog.h"
#include "logfile.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

class TestLogFile : public QObject
{
    Q_OBJECT
private slots:
    void categoriesAreOffUntilALogIsStarted()
    {
        QVERIFY(!lcLink().isDebugEnabled());
        QVERIFY(!lcScan().isDebugEnabled());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("support.log"));
        QVERIFY(kivo::startLogFile(path));
        QVERIFY(lcLink().isDebugEnabled());
        qCDebug(lcLink, "tx %s", "aa 55");
        qCDebug(lcScan, "scan %d", 3);
        kivo::stopLogFile();
        QVERIFY(!lcLink().isDebugEnabled());
        qCDebug(lcLink, "after the log was closed");
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly | QIODevice::Text));
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\S* "));
        QVERIFY2(stamp.match(lines.at(0)).hasMatch(), qPrintable(lines.at(0)));
        QVERIFY(lines.at(0).endsWith(QLatin1String("kivo.link debug: tx aa 55")));
        QVERIFY(lines.at(1).endsWith(QLatin1String("kivo.scan debug: scan 3")));
    }

    void unwritableLogIsRefused()
    {
        QString error;
        QVERIFY(!kivo::startLogFile(QStringLiteral("/nonexistent-folder/kivo.log"), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!lcLink().isDebugEnabled());
    }

    // The program with --log on the simulated gimbal: the scan and the frames
    // of the probe and the console are in the file.
    void programWritesTheScanAndTheFrames()
    {
        sim::SimConfig cfg;
        cfg.monitorHz = 0;
        sim::DeviceSim device(cfg);
        QVERIFY(device.start());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("support.log"));
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QStringLiteral(KIVO_ASSISTANT_PROGRAM), {QStringLiteral("--log"), path, QStringLiteral("--port"), device.portPath()});
        QVERIFY(program.waitForStarted(10000));
        const auto readAllSeen = [&] {
            for (const auto &f : device.received())
                if (f.func == 0x61)
                    return true;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(readAllSeen(), 20000);
        QTest::qWait(300);
        program.terminate();
        QVERIFY(program.waitForFinished(10000));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly | QIODevice::Text));
        const QString log = QString::fromUtf8(f.readAll());
        QVERIFY2(log.contains(QLatin1String("kivo.scan debug: scan 1:")), qPrintable(log));
        QVERIFY2(log.contains(QLatin1String("tx aa 55 00 00 01 f1 51")), qPrintable(log));  // the probe
        QVERIFY2(log.contains(QLatin1String("rx answer func 00 len 1: 12")), qPrintable(log));
        QVERIFY2(log.contains(QLatin1String("rx answer func 61 len 274")), qPrintable(log));
    }
};

QTEST_MAIN(TestLogFile)
#include "tst_logfile.moc"
