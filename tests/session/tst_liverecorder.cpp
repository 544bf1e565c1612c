// Recording the live data to CSV: the file's exact content for a fixed
// stream on a hand-stepped clock (header, units, rows for a known duration,
// values as the console shows them), the recording closed with what arrived
// when the device goes away, and files that cannot be made or written
// reported instead of passing silently.

#include "fakelivesession.h"
#include "liverecorder.h"
#include "testclock.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QFile>
#include <QtTest>
#include <csignal>
#include <sys/resource.h>

using kivo::LiveRecorder;
using kivo::LiveRecording;

// Lets StopReason travel inside a QVariant, so the spies below can read a stopped signal's reason
// back with value<StopReason>().
Q_DECLARE_METATYPE(kivo::LiveRecording::StopReason)

namespace {

// A file that cannot be opened yields a marker text rather than an empty array, so a comparison
// fails instead of matching an empty file.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

// Drops the empty piece that a final newline leaves. For example, "h\nr1\nr2\n" gives 3 lines, so
// a header plus 500 rows counts as 501, and empty content counts as 0.
QList<QByteArray> lines(const QByteArray &content)
{
    QList<QByteArray> out = content.split('\n');
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

// The single-precision value the device sent, as the session hands it on.
double single(float f)
{
    return double(f);
}

} // namespace

// QtTest runs the private slots in declaration order, each _data slot feeding the slot of the same
// name once per row.
class TestLiveRecorder : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void valueAsShown_data();
    void valueAsShown();
    void fileOfAFixedStream_data();
    void fileOfAFixedStream();
    void unplugClosesTheFileWithWhatArrived();
    void stopAndProgress();
    void fileThatCannotBeMadeIsReported_data();
    void fileThatCannotBeMadeIsReported();
    void writeFailureStopsTheRecording();
    void defaultFileName_data();
    void defaultFileName();

private:
    // Shared by every test and removed with the object. Each test uses its own file names so that
    // results do not mix.
    QTemporaryDir dir_;
};

void TestLiveRecorder::initTestCase()
{
    // QSignalSpy keeps signal arguments as QVariants, so the type must be registered before any
    // spy on stopped is made.
    qRegisterMetaType<kivo::LiveRecording::StopReason>();
    QVERIFY(dir_.isValid());
}

// A decimals value of 0 or more asks for fixed decimals. -1 asks for the shortest text that reads
// back as the same single. For example, 0.1f widens to about 0.1000000015 yet shows "0.1".
// 16777217 has no single, so it is 16777216. Non-finite values ignore decimals ("inf" with 2).
// 1e300 lies beyond single range, so its own shortest form is used.
void TestLiveRecorder::valueAsShown_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QByteArray>("text");
    QTest::addRow("2 decimals") << -12.5 << 2 << QByteArray("-12.50");
    QTest::addRow("2 decimals, hundredths") << 0.07 << 2 << QByteArray("0.07");
    QTest::addRow("2 decimals, large") << 18000.0 << 2 << QByteArray("18000.00");
    QTest::addRow("0 decimals") << 37.0 << 0 << QByteArray("37");
    QTest::addRow("0 decimals, negative") << -1500.0 << 0 << QByteArray("-1500");
    QTest::addRow("single 0.1") << single(0.1f) << -1 << QByteArray("0.1");
    QTest::addRow("single 36.6") << single(36.6f) << -1 << QByteArray("36.6");
    QTest::addRow("single 1/3") << single(1.0f / 3.0f) << -1 << QByteArray("0.33333334");
    QTest::addRow("single -9.81") << single(-9.81f) << -1 << QByteArray("-9.81");
    QTest::addRow("single 2^24 + 1") << single(16777217.0f) << -1 << QByteArray("16777216");
    QTest::addRow("single 1e-7") << single(1e-7f) << -1 << QByteArray("1e-07");
    QTest::addRow("single 3.4e38") << single(3.4e38f) << -1 << QByteArray("3.4e+38");
    QTest::addRow("single zero") << 0.0 << -1 << QByteArray("0");
    QTest::addRow("not a number") << std::numeric_limits<double>::quiet_NaN() << -1 << QByteArray("nan");
    QTest::addRow("infinity") << std::numeric_limits<double>::infinity() << 2 << QByteArray("inf");
    QTest::addRow("minus infinity") << -std::numeric_limits<double>::infinity() << -1 << QByteArray("-inf");
    QTest::addRow("no single: its own shortest") << 1e300 << -1 << QByteArray("1e+300");
}

void TestLiveRecorder::valueAsShown()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QByteArray, text);
    // The read-back check below skips fixed decimals, non-finite values and anything past the
    // single range (about 3.4e38), where float(value) would become infinite.
    QCOMPARE(LiveRecorder::formatValue(value, decimals), text);
    // What was written reads back as what was shown.
    if (decimals < 0 && std::isfinite(value) && std::fabs(value) < 3.5e38)
        QCOMPARE(text.toFloat(), float(value));
}

// Trace of the first generation's first row, k = 1: c = 0 gives 0.25 - 90 = -89.75. The power and
// joystick columns show 0 decimals, so c = 6 gives -29.75, shown as "-30". At k = 500, c = 0 gives
// 35.00 and the time is 500 × 0.02 = 10.000.
void TestLiveRecorder::fileOfAFixedStream_data()
{
    QTest::addColumn<bool>("second");
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QByteArray>("firstRow");
    QTest::addColumn<QByteArray>("lastRow");
    // Channel c of record k (from 1) carries 10c + k / 4 - 90 (first
    // generation), or c + k / 10 in single precision (second).
    QTest::addRow("first generation")
        << false
        << QByteArray("time [s],attitude_pitch [deg],attitude_roll [deg],attitude_yaw [deg],"
                      "gyro_pitch,gyro_roll,gyro_yaw,power_pitch [%],power_roll [%],power_yaw [%],"
                      "machine_angle_pitch [deg],machine_angle_roll [deg],machine_angle_yaw [deg],"
                      "imu_temperature [degC],joystick_pitch,joystick_roll,joystick_yaw")
        << QByteArray("0.020,-89.75,-79.75,-69.75,-59.75,-49.75,-39.75,-30,-20,-10,"
                      "0.25,10.25,20.25,30.25,40,50,60")
        << QByteArray("10.000,35.00,45.00,55.00,65.00,75.00,85.00,95,105,115,"
                      "125.00,135.00,145.00,155.00,165,175,185");
    QTest::addRow("second generation")
        << true
        << QByteArray("time [s],imu_temperature [degC],acc_roll,acc_pitch,acc_yaw,gyro_roll,gyro_pitch,gyro_yaw,"
                      "acc_bias_roll,acc_bias_pitch,acc_bias_yaw,gyro_bias_roll,gyro_bias_pitch,gyro_bias_yaw,"
                      "euler_roll [deg],euler_pitch [deg],euler_yaw [deg],"
                      "mec_angle_roll [deg],mec_angle_pitch [deg],mec_angle_yaw [deg],"
                      "torque_roll,torque_pitch,torque_yaw,joystick_roll,joystick_pitch,joystick_yaw")
        << QByteArray("0.020,0.1,1.1,2.1,3.1,4.1,5.1,6.1,7.1,8.1,9.1,10.1,11.1,12.1,13.1,14.1,15.1,16.1,17.1,"
                      "18.1,19.1,20.1,21.1,22.1,23.1,24.1")
        << QByteArray("10.000,50,51,52,53,54,55,56,57,58,59,60,61,62,63,64,65,66,67,68,69,70,71,72,73,74");
}

// The hand-stepped clock makes every time exact. The 20 ms step comes before each record, so
// record k is stamped k × 0.02 s and the first row reads 0.020.
void TestLiveRecorder::fileOfAFixedStream()
{
    QFETCH(bool, second);
    QFETCH(QByteArray, header);
    QFETCH(QByteArray, firstRow);
    QFETCH(QByteArray, lastRow);
    FakeLiveSession session(second ? secondGenerationChannels() : firstGenerationChannels());
    TestClock clock;
    LiveRecording recording(&session);
    recording.setClock(clock.fn());
    // Each data row writes its own file, so the two generations never share a path.
    const QString path = dir_.filePath(QStringLiteral("stream-%1.csv").arg(second));
    // An empty string means the recording started. A failure returns a message, which later tests
    // expect to name the path.
    QCOMPARE(recording.start(path), QString());

    // 10 s at 50 records a second; record k (from 1) comes 20 ms after the one before.
    const int channels = session.liveChannels().size();
    qint64 sizeAfterASecond = 0;
    for (int k = 1; k <= 500; ++k) {
        clock.advance(20);
        QVector<double> values;
        for (int c = 0; c < channels; ++c)
            values.append(second ? single(float(c + k * 0.1)) : 10.0 * c + k * 0.25 - 90.0);
        session.sendRecord(values);
        // Record 51 sits 1.02 s in, past the first second, so some rows should already have been
        // flushed to disk.
        if (k == 51)
            sizeAfterASecond = QFileInfo(path).size();
    }
    QCOMPARE(recording.rows(), qint64(500));
    // The rows reach the disk while the recording runs, not only at its end.
    QVERIFY2(sizeAfterASecond > header.size() + 40 * lastRow.size(), qPrintable(QString::number(sizeAfterASecond)));
    recording.stop();
    QVERIFY(!recording.isRecording());

    const QList<QByteArray> got = lines(readFile(path));
    // 500 rows plus the header. Line k carries the channels plus the time column, whose time is k
    // × 0.02 with three decimals.
    QCOMPARE(got.size(), 501);
    QCOMPARE(got[0], header);
    QCOMPARE(got[1], firstRow);
    QCOMPARE(got[500], lastRow);
    for (int k = 1; k <= 500; ++k) {
        QCOMPARE(got[k].split(',').size(), channels + 1);
        QCOMPARE(got[k].left(got[k].indexOf(',')), QByteArray::number(k * 0.02, 'f', 3));
    }
}

// 120 records at 20 ms cover 2.4 s, so rows arriving after the last once-a-second flush are still
// unwritten when the link drops.
void TestLiveRecorder::unplugClosesTheFileWithWhatArrived()
{
    FakeLiveSession session(firstGenerationChannels());
    TestClock clock;
    LiveRecording recording(&session);
    recording.setClock(clock.fn());
    QSignalSpy stopped(&recording, &LiveRecording::stopped);
    const QString path = dir_.filePath(QStringLiteral("unplug.csv"));
    QCOMPARE(recording.start(path), QString());
    const QVector<double> values(16, 1.0);
    for (int k = 0; k < 120; ++k) {
        clock.advance(20);
        session.sendRecord(values);
    }
    // Less than a second's flush since the last: the rows are still buffered.
    session.loseLink();
    // The stopped arguments are, in order: path, rows written, reason and error text.
    QCOMPARE(stopped.size(), 1);
    QCOMPARE(stopped[0][0].toString(), path);
    QCOMPARE(stopped[0][1].toLongLong(), qint64(120));
    QCOMPARE(stopped[0][2].value<LiveRecording::StopReason>(), LiveRecording::StopReason::DeviceLost);
    QVERIFY(!recording.isRecording());
    // Closed: every row is in the file, and nothing that comes later is.
    QCOMPARE(lines(readFile(path)).size(), 121);
    // Once the link is back, a new record must reach neither the file nor the row count. No record
    // listener may remain on the session.
    session.restoreLink();
    session.sendRecord(values);
    QCOMPARE(lines(readFile(path)).size(), 121);
    QCOMPARE(recording.rows(), qint64(120));
    QCOMPARE(stopped.size(), 1);
    QCOMPARE(session.recordListeners(), 0);

    // Another device answering on the port ends a recording the same way.
    QCOMPARE(recording.start(path), QString());
    session.sendRecord(values);
    // The session's replaced signal is emitted directly, with no device behind it.
    emit session.replaced(QStringLiteral("/dev/fake"), 0x21, true);
    QCOMPARE(stopped.size(), 2);
    QCOMPARE(stopped[1][2].value<LiveRecording::StopReason>(), LiveRecording::StopReason::DeviceLost);
    QCOMPARE(lines(readFile(path)).size(), 2);

    // A device that is away is not recorded from.
    session.loseLink();
    // A non-empty result is the refusal to start while the link is down.
    QVERIFY(!recording.start(dir_.filePath(QStringLiteral("away.csv"))).isEmpty());
    QVERIFY(!recording.isRecording());
}

// No clock is set here, so the recording's own time applies. A real 20 ms timer feeds it, and
// progress arrives roughly once a second (first at 0.9 s or more, second at 1.9 s or more). QTRY
// spins the event loop for up to 5 s.
void TestLiveRecorder::stopAndProgress()
{
    FakeLiveSession session(firstGenerationChannels());
    LiveRecording recording(&session);
    QSignalSpy progress(&recording, &LiveRecording::progress);
    QSignalSpy stopped(&recording, &LiveRecording::stopped);
    const QString path = dir_.filePath(QStringLiteral("progress.csv"));
    QCOMPARE(recording.start(path), QString());
    QTimer feed;
    QObject::connect(&feed, &QTimer::timeout, [&] { session.sendRecord(QVector<double>(16, 2.0)); });
    feed.start(20);
    QTRY_VERIFY_WITH_TIMEOUT(progress.size() >= 2, 5000);
    // Each line tells rows written and seconds recorded, both growing.
    QVERIFY(progress[1][0].toLongLong() > progress[0][0].toLongLong());
    QVERIFY(progress[0][1].toDouble() >= 0.9 && progress[1][1].toDouble() >= 1.9);
    // Stopping before the feed does means later records are ignored, so the file holds exactly the
    // reported rows plus the header.
    recording.stop();
    feed.stop();
    QCOMPARE(stopped.size(), 1);
    QCOMPARE(stopped[0][2].value<LiveRecording::StopReason>(), LiveRecording::StopReason::Requested);
    QCOMPARE(stopped[0][3].toString(), QString());
    QCOMPARE(qint64(lines(readFile(path)).size()), stopped[0][1].toLongLong() + 1);
    // A second stop says nothing more.
    recording.stop();
    QCOMPARE(stopped.size(), 1);
}

// A missing parent folder and a directory fail to open. /dev/full opens but refuses every write,
// so start can only report it by writing and flushing the header itself.
void TestLiveRecorder::fileThatCannotBeMadeIsReported_data()
{
    QTest::addColumn<QString>("path");
    QTest::addRow("folder missing") << dir_.filePath(QStringLiteral("no/such/folder/x.csv"));
    QTest::addRow("a folder") << dir_.path();
    QTest::addRow("device full") << QStringLiteral("/dev/full");
}

void TestLiveRecorder::fileThatCannotBeMadeIsReported()
{
    QFETCH(QString, path);
    FakeLiveSession session(secondGenerationChannels());
    LiveRecording recording(&session);
    QSignalSpy stopped(&recording, &LiveRecording::stopped);
    const QString error = recording.start(path);
    QVERIFY2(error.contains(path), qPrintable(error));
    QVERIFY(!recording.isRecording());
    // A failed start leaves nothing attached, so a later record neither counts nor emits stopped.
    QCOMPARE(session.recordListeners(), 0);
    session.sendRecord(QVector<double>(25, 1.0));
    QCOMPARE(recording.rows(), qint64(0));
    QCOMPARE(stopped.size(), 0);
}

// The limit is set after start, so the header is already written. SIGXFSZ is ignored so that an
// oversize write fails with an error rather than ending the process.
void TestLiveRecorder::writeFailureStopsTheRecording()
{
    // The disk refuses more than 64 KiB per file (as a full disk or a quota
    // would): the recording stops and says why.
    FakeLiveSession session(secondGenerationChannels());
    TestClock clock;
    LiveRecording recording(&session);
    recording.setClock(clock.fn());
    QSignalSpy stopped(&recording, &LiveRecording::stopped);
    const QString path = dir_.filePath(QStringLiteral("limited.csv"));
    QCOMPARE(recording.start(path), QString());

    rlimit old{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = old;
    limited.rlim_cur = 64 * 1024;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
    // A row is about 281 bytes: the time, then 25 copies of "0.33333334" with commas. 64 KiB
    // therefore holds roughly 230 rows, well between 100 and the loop's 100000 guard.
    int sent = 0;
    while (recording.isRecording() && sent < 100000) {
        clock.advance(20);
        session.sendRecord(QVector<double>(25, single(1.0f / 3.0f)));
        ++sent;
    }
    // The old limit and signal handler are restored before any check can return early, so later
    // tests write freely.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    QCOMPARE(stopped.size(), 1);
    QCOMPARE(stopped[0][2].value<LiveRecording::StopReason>(), LiveRecording::StopReason::WriteFailed);
    QVERIFY2(stopped[0][3].toString().contains(path), qPrintable(stopped[0][3].toString()));
    QVERIFY(sent > 100 && sent < 100000);
    QCOMPARE(session.recordListeners(), 0);
    // The file keeps exactly the rows it says, each whole: none cut off in
    // the middle of a number by the full disk.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    const qint64 said = stopped[0][1].toLongLong();
    QVERIFY(said > 0);
    QVERIFY(written.endsWith('\n'));
    // The newlines, minus the one for the header, must equal the reported rows. A row cut in half
    // would break this or the count of 25 commas below.
    QVERIFY2(said == written.count('\n') - 1, qPrintable(QStringLiteral("%1 rows said, %2 lines in the file")
                                                             .arg(said).arg(written.count('\n'))));
    // trimmed drops the final newline, so split yields no empty last line. mid(1) skips the
    // header.
    const QList<QByteArray> lines = written.trimmed().split('\n');
    for (const QByteArray &line : lines.mid(1))
        QCOMPARE(line.count(','), 25);
}

// Expected names follow the pattern model-yyyyMMdd-HHmmss.csv, zero-padded. Spaces and slashes in
// the model become underscores, and an empty model falls back to "kivo".
void TestLiveRecorder::defaultFileName_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("name");
    QTest::addRow("plain") << QStringLiteral("Zen") << QStringLiteral("Zen-20261213-050709.csv");
    QTest::addRow("spaces and slashes") << QStringLiteral("Orb Span/2") << QStringLiteral("Orb_Span_2-20261213-050709.csv");
    QTest::addRow("unknown") << QString() << QStringLiteral("kivo-20261213-050709.csv");
}

void TestLiveRecorder::defaultFileName()
{
    QFETCH(QString, model);
    QFETCH(QString, name);
    // The QDateTime has no time spec given, so it is local time, and the name uses its fields as
    // they are.
    QCOMPARE(LiveRecording::defaultFileName(model, QDateTime(QDate(2026, 12, 13), QTime(5, 7, 9))), name);
}

// Starts a QCoreApplication without a GUI. Its event loop is what lets the QTimer feed and
// QTRY_VERIFY_WITH_TIMEOUT run.
QTEST_GUILESS_MAIN(TestLiveRecorder)
#include "tst_liverecorder.moc"
