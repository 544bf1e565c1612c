// The live plot's data path without pixels: records in, per-channel series of
// the chosen window out, pausing, the latest values, and a store that stays
// bounded however long the stream runs.

#include "liveseries.h"

#include <QtTest>
#include <cmath>

using kivo::LiveSeries;

namespace {

// A stream of records every periodMs, three channels whose values are known
// functions of the record's number: n, -2n, and n / 4.
QVector<double> valuesOf(qint64 n)
{
    return {double(n), -2.0 * double(n), double(n) / 4.0};
}

void stream(LiveSeries &s, qint64 fromRecord, qint64 records, int periodMs, qint64 startMs = 5000)
{
    for (qint64 n = fromRecord; n < fromRecord + records; ++n)
        QVERIFY(s.append(startMs + n * periodMs, valuesOf(n)));
}

} // namespace

class TestLiveSeries : public QObject
{
    Q_OBJECT
private slots:
    void windowShowsItsStretch_data();
    void windowShowsItsStretch();
    void pauseFreezesWhatIsShown();
    void storeStaysBounded_data();
    void storeStaysBounded();
    void badRecords();
};

void TestLiveSeries::windowShowsItsStretch_data()
{
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("window");
    QTest::addColumn<int>("periodMs");
    QTest::addRow("10 s at 50/s") << 10 << 10 << 20;
    QTest::addRow("30 s at 50/s") << 30 << 30 << 20;
    QTest::addRow("60 s at 50/s") << 60 << 60 << 20;
    QTest::addRow("25 s at 10/s") << 25 << 25 << 100;
    QTest::addRow("5 s is held at 10") << 5 << 10 << 20;
    QTest::addRow("0 s is held at 10") << 0 << 10 << 20;
    QTest::addRow("90 s is held at 60") << 90 << 60 << 20;
}

void TestLiveSeries::windowShowsItsStretch()
{
    QFETCH(int, asked);
    QFETCH(int, window);
    QFETCH(int, periodMs);
    LiveSeries s(3);
    s.setWindowSeconds(asked);
    QCOMPARE(s.windowSeconds(), window);

    // Less than a window: everything since the first record is shown.
    const qint64 few = 5;
    stream(s, 0, few, periodMs);
    QCOMPARE(s.shownCount(), int(few));
    QCOMPARE(s.shownSeries(0).first(), QPointF(0.0, 0.0));

    // 100 s of records: the window holds the last `window` seconds, both ends included.
    const qint64 total = 100000 / periodMs;
    stream(s, few, total - few, periodMs);
    const int expected = window * 1000 / periodMs + 1;
    QCOMPARE(s.shownCount(), expected);
    const double end = double((total - 1) * periodMs) / 1000.0;
    QCOMPARE(s.shownEnd(), end);
    QCOMPARE(s.shownStart(), end - window);
    for (int c = 0; c < 3; ++c) {
        const QVector<QPointF> points = s.shownSeries(c);
        QCOMPARE(points.size(), expected);
        for (int i = 0; i < points.size(); ++i) {
            const qint64 n = total - expected + i;
            QCOMPARE(points[i].x(), double(n * periodMs) / 1000.0);
            QCOMPARE(points[i].y(), valuesOf(n)[c]);
        }
    }
    QCOMPARE(s.latest(2), valuesOf(total - 1)[2]);
    QCOMPARE(s.recordsTaken(), total);
    // Out of range asks get nothing, not somebody else's memory.
    QCOMPARE(s.shownPoint(3, 0), QPointF());
    QCOMPARE(s.shownPoint(0, expected), QPointF());
    QVERIFY(std::isnan(s.latest(-1)));
}

void TestLiveSeries::pauseFreezesWhatIsShown()
{
    LiveSeries s(3);
    s.setWindowSeconds(20);
    stream(s, 0, 2000, 20);  // 40 s
    s.setPaused(true);
    const QVector<QPointF> frozen = s.shownSeries(1);
    const double frozenEnd = s.shownEnd();
    const quint64 revision = s.shownRevision();
    QCOMPARE(frozen.size(), 20 * 50 + 1);

    // Two more minutes arrive: the view stays, the latest values move on.
    stream(s, 2000, 6000, 20);
    QCOMPARE(s.shownSeries(1), frozen);
    QCOMPARE(s.shownEnd(), frozenEnd);
    QCOMPARE(s.shownRevision(), revision);
    QCOMPARE(s.latest(0), 7999.0);
    QCOMPARE(s.recordsTaken(), qint64(8000));

    // A longer window while paused shows more of the frozen stretch, not the new records.
    s.setWindowSeconds(30);
    QCOMPARE(s.shownEnd(), frozenEnd);
    QCOMPARE(s.shownCount(), 30 * 50 + 1);
    QCOMPARE(s.shownPoint(0, 0), QPointF(frozenEnd - 30, valuesOf(1999 - 1500)[0]));
    QCOMPARE(s.shownSeries(1).mid(500), frozen);
    QVERIFY(s.shownRevision() != revision);

    // Resuming shows the newest window.
    s.setPaused(false);
    QCOMPARE(s.shownEnd(), 7999 * 0.02);
    QCOMPARE(s.shownCount(), 30 * 50 + 1);
    QCOMPARE(s.shownSeries(1).last(), QPointF(7999 * 0.02, -2.0 * 7999));
}

void TestLiveSeries::storeStaysBounded_data()
{
    QTest::addColumn<int>("periodMs");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<bool>("paused");
    QTest::addColumn<int>("bound");
    // The longest window and the records waiting to be dropped together.
    const int batch = LiveSeries::kDropBatch;
    QTest::addRow("50/s for 10 min") << 20 << 600 << false << 60 * 50 + 1 + batch;
    QTest::addRow("50/s for 10 min, paused") << 20 << 600 << true << 60 * 50 + 1 + batch;
    QTest::addRow("1000/s for 2 min") << 1 << 120 << false << LiveSeries::kMaxRecords + batch;
}

void TestLiveSeries::storeStaysBounded()
{
    QFETCH(int, periodMs);
    QFETCH(int, seconds);
    QFETCH(bool, paused);
    QFETCH(int, bound);
    LiveSeries s(3);
    s.setWindowSeconds(60);
    stream(s, 0, 1000, periodMs);
    s.setPaused(paused);
    const QVector<QPointF> before = s.shownSeries(2);
    int largest = 0;
    const qint64 total = qint64(seconds) * 1000 / periodMs;
    for (qint64 n = 1000; n < total; ++n) {
        s.append(5000 + n * periodMs, valuesOf(n));
        largest = std::max(largest, s.storedCount());
    }
    QVERIFY2(largest <= bound, qPrintable(QString::number(largest)));
    QVERIFY(s.storedCount() >= 50 * 60);
    if (paused)
        QCOMPARE(s.shownSeries(2), before);
    else
        QCOMPARE(s.shownSeries(2).last(), QPointF(double((total - 1) * periodMs) / 1000.0, double(total - 1) / 4.0));
}

void TestLiveSeries::badRecords()
{
    LiveSeries s(3);
    // A record of another size is not taken.
    QVERIFY(!s.append(1000, {1.0, 2.0}));
    QVERIFY(!s.append(1000, {1.0, 2.0, 3.0, 4.0}));
    QCOMPARE(s.recordsTaken(), qint64(0));
    QCOMPARE(s.shownCount(), 0);
    QVERIFY(std::isnan(s.latest(0)));

    // What is not a number: the latest value tells it, the curve holds its last value.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    QVERIFY(s.append(1000, {1.5, nan, 7.0}));
    QVERIFY(s.append(1020, {nan, 2.0, -inf}));
    QVERIFY(std::isnan(s.latest(0)));
    QVERIFY(std::isinf(s.latest(2)) && s.latest(2) < 0);
    QCOMPARE(s.shownSeries(0), (QVector<QPointF>{{0.0, 1.5}, {0.02, 1.5}}));
    QCOMPARE(s.shownSeries(1), (QVector<QPointF>{{0.0, 0.0}, {0.02, 2.0}}));
    QCOMPARE(s.shownSeries(2), (QVector<QPointF>{{0.0, 7.0}, {0.02, 7.0}}));

    // A clock that steps back counts as standing still.
    QVERIFY(s.append(900, {3.0, 3.0, 3.0}));
    QCOMPARE(s.shownSeries(0).last(), QPointF(0.02, 3.0));
    QCOMPARE(s.shownEnd(), 0.02);
}

QTEST_GUILESS_MAIN(TestLiveSeries)
#include "tst_liveseries.moc"
