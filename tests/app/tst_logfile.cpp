// The support log: categories off by default, switched on by the log file,
// timestamped lines, and the program's --log run against the simulator.

#include "autoturnworker.h"
#include "devicesim.h"
#include "linkframe.h"
#include "linklog.h"
#include "logfile.h"
#include "serialworker.h"
#include "testclock.h"

#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

QStringList readLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The message part of the lines of one category ("<stamp> <category> <level>: <message>").
QStringList messagesOf(const QStringList &lines, const QString &category)
{
    QStringList out;
    const QString marker = QLatin1Char(' ') + category + QLatin1Char(' ');
    for (const QString &line : lines) {
        const int at = line.indexOf(marker);
        if (at > 0 && at == line.indexOf(QLatin1Char(' ')))
            out << line.mid(line.indexOf(QLatin1String(": "), at) + 2);
    }
    return out;
}

// Hex bytes written in capitals (the log writes them in lower case).
const QRegularExpression kUpperHex(QStringLiteral("\\b(?:0x)?(?:[0-9][A-F]|[A-F][0-9A-F])\\b"));

} // namespace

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
        QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const int header = kivo::logHeader().size();
        QCOMPARE(lines.size(), header + 2);
        lines = lines.mid(header);
        const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\S* "));
        QVERIFY2(stamp.match(lines.at(0)).hasMatch(), qPrintable(lines.at(0)));
        QVERIFY(lines.at(0).endsWith(QLatin1String("kivo.link debug: tx aa 55")));
        QVERIFY(lines.at(1).endsWith(QLatin1String("kivo.scan debug: scan 3")));
    }

    // Every run's log starts by saying what wrote it: a log appended to by
    // two runs has two headers.
    void headerIdentifiesTheRun()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("support.log"));
        for (int run = 0; run < 2; ++run) {
            QVERIFY(kivo::startLogFile(path));
            qCDebug(lcScan, "run %d", run);
            kivo::stopLogFile();
        }
        const QStringList messages = messagesOf(readLines(path), QStringLiteral("kivo.log"));
        QCOMPARE(messages.size(), 8);
        for (int run = 0; run < 2; ++run) {
            const QStringList h = messages.mid(run * 4, 4);
            QCOMPARE(h.at(0), QStringLiteral("KIVO Assistant 1.0.0 support log"));
            QVERIFY2(h.at(1).startsWith(QStringLiteral("Qt %1 (built with ").arg(QLatin1String(qVersion()))), qPrintable(h.at(1)));
            QVERIFY2(h.at(2).contains(QSysInfo::prettyProductName()), qPrintable(h.at(2)));
            QVERIFY2(h.at(2).contains(QSysInfo::kernelVersion()), qPrintable(h.at(2)));
            QVERIFY2(h.at(3).startsWith(QLatin1String("arguments: ")), qPrintable(h.at(3)));
            QVERIFY2(h.at(3).contains(QCoreApplication::arguments().constFirst()), qPrintable(h.at(3)));
        }
    }

    // A console's gimbal streams its monitor records about fifty times a
    // second. Eight seconds of them, with a parameter answer in between: the
    // support log counts them once a second (the count so far written before
    // the answer), unless kivo.monitor is asked for, which has every record.
    void monitorRecordsAreCountedUnlessAskedFor_data()
    {
        QTest::addColumn<int>("generation");
        QTest::addColumn<bool>("full");
        QTest::newRow("first generation, counted") << 1 << false;
        QTest::newRow("second generation, counted") << 2 << false;
        QTest::newRow("first generation, in full") << 1 << true;
        QTest::newRow("second generation, in full") << 2 << true;
    }
    void monitorRecordsAreCountedUnlessAskedFor()
    {
        QFETCH(int, generation);
        QFETCH(bool, full);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("support.log"));
        TestClock clock;
        std::unique_ptr<LinkWorker> worker;
        std::function<void()> poll;
        QByteArray record, answer;
        if (generation == 1) {
            auto *w = new SerialWorker;
            worker.reset(w);
            poll = [w] { w->poll(); };
            record = kivo::buildFrame(kivo::FrameKind::Request, 0x6A, QByteArray(73, '\x11'));
            answer = kivo::buildFrame(kivo::FrameKind::Answer, 0x61, QByteArray(274, '\x22'));
        } else {
            auto *w = new AutoturnWorker;
            worker.reset(w);
            poll = [w] { w->poll(); };
            record = kivo::buildFrame(kivo::FrameKind::Request, 0x9A, QByteArray(1, '\x1e') + QByteArray(112, '\x11'));
            answer = kivo::buildFrame(kivo::FrameKind::Request, 0x9A, QByteArray(1, '\x20') + QByteArray(40, '\x22'));
        }
        worker->setClock(clock.fn());
        worker->setLinkPort(QStringLiteral("ttyKIVO"));
        QVERIFY(kivo::startLogFile(path));
        auto stop = qScopeGuard([] { kivo::stopLogFile(); });
        if (full)
            QLoggingCategory::setFilterRules(QStringLiteral("kivo.*.debug=true"));
        auto feed = [&](const QByteArray &bytes) {
            worker->receiveBytes(bytes);
            poll();
        };
        for (int i = 0; i < 400; ++i) {
            if (i == 230)
                feed(answer);
            feed(record);
            clock.advance(20);
        }
        worker.reset();  // the last count is written when the link goes
        kivo::stopLogFile();

        const QStringList lines = readLines(path);
        for (const QString &line : lines)
            QVERIFY2(!kUpperHex.match(line).hasMatch(), qPrintable(line));
        const QStringList link = messagesOf(lines, QStringLiteral("kivo.link"));
        const QStringList monitor = messagesOf(lines, QStringLiteral("kivo.monitor"));
        const QString answerLine = generation == 1 ? QStringLiteral("ttyKIVO rx answer func 61 len 274: 22 22")
                                                   : QStringLiteral("ttyKIVO rx report func 9a len 41: 20 22");
        QCOMPARE(link.filter(answerLine).size(), 1);
        if (full) {
            QCOMPARE(monitor.size(), 400);
            const QString recordLine = generation == 1 ? QStringLiteral("ttyKIVO rx report func 6a len 73: 11 11")
                                                       : QStringLiteral("ttyKIVO rx report func 9a len 113: 1e 11");
            QCOMPARE(monitor.filter(recordLine).size(), 400);
            QCOMPARE(link.size(), 1);
            return;
        }
        QCOMPARE(monitor.size(), 0);
        const QRegularExpression count(QStringLiteral("^ttyKIVO rx (\\d+) monitor records in (\\d+) ms$"));
        int total = 0;
        int counts = 0;
        for (const QString &m : link) {
            if (m.startsWith(answerLine)) {
                // Written after the first 230 records were all counted.
                QCOMPARE(total, 230);
                continue;
            }
            const auto match = count.match(m);
            QVERIFY2(match.hasMatch(), qPrintable(m));
            const int n = match.captured(1).toInt();
            QVERIFY2(n >= 1 && n <= 51, qPrintable(m));
            QVERIFY2(match.captured(2).toInt() <= 1000, qPrintable(m));
            total += n;
            ++counts;
        }
        QCOMPARE(total, 400);
        // One line a second, and one for the count cut short by the answer.
        QVERIFY2(counts >= 8 && counts <= 10, qPrintable(link.join(QLatin1Char('\n'))));
        QFile f(path);
        QVERIFY(f.size() < 3000);
    }

    void unwritableLogIsRefused()
    {
        QString error;
        QVERIFY(!kivo::startLogFile(QStringLiteral("/nonexistent-folder/kivo.log"), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!lcLink().isDebugEnabled());
    }

    // The program with --log on the simulated gimbal streaming its monitor
    // records: the header, the scan and the frames of the probe and the
    // console are in the file, the records only counted, every hex byte in
    // lower case.
    // The records in full are a matter of QT_LOGGING_RULES, as the README
    // and the manual page tell.
    void programWritesTheScanAndTheFrames_data()
    {
        QTest::addColumn<bool>("full");
        QTest::newRow("records counted") << false;
        QTest::newRow("records in full") << true;
    }
    void programWritesTheScanAndTheFrames()
    {
        QFETCH(bool, full);
        sim::SimConfig cfg;
        cfg.monitorHz = 50;
        sim::DeviceSim device(cfg);
        QVERIFY(device.start());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("support.log"));
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        if (full) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("kivo.monitor.debug=true"));
            program.setProcessEnvironment(env);
        }
        program.start(QStringLiteral(KIVO_ASSISTANT_PROGRAM), {QStringLiteral("--log"), path, QStringLiteral("--port"), device.portPath()});
        QVERIFY(program.waitForStarted(10000));
        const auto readAllSeen = [&] {
            for (const auto &f : device.received())
                if (f.func == 0x61)
                    return true;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(readAllSeen(), 20000);
        QTest::qWait(2500);
        program.terminate();
        QVERIFY(program.waitForFinished(10000));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly | QIODevice::Text));
        const QString log = QString::fromUtf8(f.readAll());
        const QStringList lines = log.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY2(lines.value(0).endsWith(QLatin1String("kivo.log info: KIVO Assistant 1.0.0 support log")), qPrintable(log));
        QVERIFY2(log.contains(QStringLiteral("kivo.log info: arguments: %1 --log %2 --port %3")
                                  .arg(QLatin1String(KIVO_ASSISTANT_PROGRAM), path, device.portPath())),
                 qPrintable(log));
        QVERIFY2(log.contains(QLatin1String("kivo.scan debug: scan 1:")), qPrintable(log));
        QVERIFY2(log.contains(QLatin1String("tx aa 55 00 00 01 f1 51")), qPrintable(log));  // the probe
        QVERIFY2(log.contains(QLatin1String("rx answer func 00 len 1: 12")), qPrintable(log));
        QVERIFY2(log.contains(QLatin1String("rx answer func 61 len 274")), qPrintable(log));
        for (const QString &line : lines)
            QVERIFY2(!kUpperHex.match(line).hasMatch(), qPrintable(line));
        const QStringList records = messagesOf(lines, QStringLiteral("kivo.monitor")).filter(QStringLiteral(" rx report func 6a len 73: "));
        const bool counted = log.contains(QRegularExpression(QStringLiteral(" rx \\d+ monitor records in \\d+ ms")));
        if (full) {
            QVERIFY2(records.size() >= 50, qPrintable(log));
            QVERIFY2(!counted, qPrintable(log));
            return;
        }
        QVERIFY2(counted, qPrintable(log));
        QVERIFY2(!log.contains(QLatin1String("func 6a")), qPrintable(log));
        // Well under a kilobyte a second of records, where every record
        // written in full would take about twelve.
        QVERIFY2(log.size() < 12000, qPrintable(QString::number(log.size())));
    }
};

QTEST_MAIN(TestLogFile)
#include "tst_logfile.moc"
