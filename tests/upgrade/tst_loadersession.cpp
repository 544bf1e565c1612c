// The boot-loader conversation without a port: a slow loader at every step,
// the hostile byte orders, the resend bound and the write pattern of a block,
// fed byte by byte with a hand-stepped clock.

#include "bootmessages.h"
#include "firmwareimage.h"
#include "loadersession.h"

#include <QTest>
#include <memory>

using boot::LoaderSession;

namespace {

// Records what the session asks for, and plays the worker's pacing timer.
struct Recorder : boot::LoaderSink {
    struct Write {
        QByteArray bytes;
        int pauseMs;
        qint64 at;
    };
    QList<Write> writes;
    QList<int> progress_;
    QStringList errors;
    QList<QPair<int, bool>> waits;
    int completes = 0;
    bool pacing = false;
    int pacingStarts = 0;
    boot::BoardInfo info;
    qint64 now = 1000000;

    void write(const quint8 *data, int size, int pauseMs) override
    {
        writes.append({QByteArray(reinterpret_cast<const char *>(data), size), pauseMs, now});
    }
    void boardInfo(const boot::BoardInfo &i) override { info = i; }
    void progress(int percent) override { progress_.append(percent); }
    void complete() override { ++completes; }
    void error(const char *key) override { errors << QString::fromLatin1(key); }
    void startPacing() override
    {
        pacing = true;
        ++pacingStarts;
    }
    void stopPacing() override { pacing = false; }
    void waiting(int seconds, bool writing) override { waits.append({seconds, writing}); }

    QByteArray written(int from = 0) const
    {
        QByteArray all;
        for (int i = from; i < writes.size(); ++i)
            all += writes[i].bytes;
        return all;
    }
};

// A session over an image, driven as the worker drives it: the pacing ticks
// every 10 ms while asked for, the watch every 100 ms.
struct Rig {
    Recorder sink;
    std::unique_ptr<LoaderSession> session;
    QByteArray image;

    explicit Rig(const QString &family, const QList<sim::ImageSection> &sections = {{1, 2}, {3, 1}})
        : session(new LoaderSession(family, &sink)), image(sim::makeFirmwareImage(sections, 5, QByteArray("FWRD")))
    {
        boot::ImageLayout layout;
        if (boot::readImage(image, &layout).isEmpty())
            session->startTransfer(reinterpret_cast<const quint8 *>(image.constData()), image.size(), layout, sink.now);
    }
    void loader(const QByteArray &bytes)
    {
        session->receive(reinterpret_cast<const quint8 *>(bytes.constData()), bytes.size(), sink.now);
    }
    void loader(quint8 b) { loader(QByteArray(1, char(b))); }
    // Time passes: ticks and watch as the worker's timers give them.
    void advance(qint64 ms)
    {
        for (qint64 t = 0; t < ms; t += 10) {
            sink.now += 10;
            if (sink.pacing)
                session->pacingTick(sink.now);
            if (sink.now % 100 == 0)
                session->checkSilence(sink.now);
        }
    }
    // Lets a paced block go out whole.
    void flush() { advance(200); }
};

QByteArray bytes(std::initializer_list<int> list)
{
    QByteArray b;
    for (const int v : list)
        b.append(char(v));
    return b;
}

// A well-behaved loader's answers over a transfer of the image {1: 2 blocks,
// 3: 1 block}: acknowledgement of section 1, two blocks, section done,
// acknowledgement of section 3, one block, section done, acknowledgements of
// the end byte and of the final word.
const QByteArray kAnswers = QByteArray::fromHex("790909077909070909");

// How far the transfer is taken (answers given) before the loader falls silent.
enum Stage { AfterSection = 0, AfterCount = 1, AfterBlock = 2, AfterEnd = 7, AfterFinalWord = 8 };

void answer(Rig &rig, int from, int to)
{
    for (int i = from; i < to; ++i) {
        rig.loader(quint8(kAnswers[i]));
        if (rig.sink.pacing)
            rig.flush();
    }
}

} // namespace

class TestLoaderSession : public QObject
{
    Q_OBJECT
private slots:
    void slowLoader_data();
    void slowLoader();
    void hostileOrders_data();
    void hostileOrders();
    void resendsAreBounded();
    void blockWritePattern_data();
    void blockWritePattern();
    void wrongTypeIsReportedOnce();
};

void TestLoaderSession::slowLoader_data()
{
    QTest::addColumn<int>("stage");
    QTest::addColumn<bool>("answers");
    QTest::addColumn<bool>("writing");
    const struct {
        const char *name;
        Stage stage;
        bool writing;
    } stages[] = {{"after the section number", AfterSection, false},
                  {"after the block count (erasing)", AfterCount, false},
                  {"after a block", AfterBlock, false},
                  {"after 0x08 (committing)", AfterEnd, true},
                  {"after the final word", AfterFinalWord, true}};
    for (const auto &s : stages) {
        QTest::newRow(QByteArray(s.name) + ", answer just under the limit") << int(s.stage) << true << s.writing;
        QTest::newRow(QByteArray(s.name) + ", no answer") << int(s.stage) << false << s.writing;
    }
}

void TestLoaderSession::slowLoader()
{
    QFETCH(int, stage);
    QFETCH(bool, answers);
    QFETCH(bool, writing);
    Rig rig(QStringLiteral("KIVO"));
    answer(rig, 0, stage);
    const int writesBefore = rig.sink.writes.size();
    // 59.9 s of silence: the program waits, and says so from the third second.
    rig.advance(59900);
    QVERIFY2(rig.sink.errors.isEmpty(), qPrintable(rig.sink.errors.join(',')));
    QVERIFY(!rig.sink.waits.isEmpty());
    QCOMPARE(rig.sink.waits.first(), qMakePair(3, writing));
    QCOMPARE(rig.sink.waits.last(), qMakePair(59, writing));
    QCOMPARE(rig.sink.waits.size(), 57);  // one notice a second
    QCOMPARE(rig.sink.writes.size(), writesBefore);
    if (answers) {
        // The slow step ends: the transfer goes on to completion.
        answer(rig, stage, stage + 1);
        QCOMPARE(rig.sink.waits.last(), qMakePair(0, writing));
        answer(rig, stage + 1, kAnswers.size());
        QCOMPARE(rig.sink.completes, 1);
        QVERIFY(rig.sink.errors.isEmpty());
        QCOMPARE(rig.sink.progress_, (QList<int>{33, 66, 100}));
        return;
    }
    rig.advance(200);
    const QString key = writing ? QStringLiteral("Error_LoaderSilentWriting") : QStringLiteral("Error_LoaderSilent");
    QCOMPARE(rig.sink.errors, QStringList{key});
    QCOMPARE(rig.sink.writes.size(), writesBefore);
    if (writing) {
        // The device may be writing its flash: it is not told to power off,
        // and a late acknowledgement still completes the upgrade.
        const QString text = QString::fromLatin1(boot::errorMessage(key)->text);
        QVERIFY2(!text.contains(QLatin1String(" off")), qPrintable(text));
        rig.advance(120000);
        QCOMPARE(rig.sink.errors.size(), 1);
        answer(rig, stage, kAnswers.size());
        QCOMPARE(rig.sink.completes, 1);
    } else {
        QCOMPARE(rig.session->state(), int(LoaderSession::Idle));
        rig.advance(120000);
        QCOMPARE(rig.sink.errors.size(), 1);
    }
}

void TestLoaderSession::hostileOrders_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QByteArray>("before");   // loader bytes, each followed by the block going out
    QTest::addColumn<QByteArray>("hostile");  // then this, in one read
    QTest::addColumn<QString>("key");
    const QString kivo = QStringLiteral("KIVO");
    const QString oldLoader = QStringLiteral("KIVO_Old");
    const QString outOfStep = QStringLiteral("Error_LoaderOutOfStep");
    // Section 1 has two blocks, section 3 one.
    QTest::newRow("07 in the middle of a section") << kivo << bytes({0x79, 0x09}) << bytes({0x07}) << outOfStep;
    QTest::newRow("0A before the section's first block") << kivo << bytes({0x79}) << bytes({0x0A}) << outOfStep;
    QTest::newRow("0A before the next section's first block")
        << kivo << bytes({0x79, 0x09, 0x09, 0x07, 0x79}) << bytes({0x0A}) << outOfStep;
    QTest::newRow("09 09 in one read") << kivo << bytes({0x79}) << bytes({0x09, 0x09}) << outOfStep;
    QTest::newRow("09 0A in one read") << kivo << bytes({0x79}) << bytes({0x09, 0x0A}) << outOfStep;
    QTest::newRow("09 beyond the section") << kivo << bytes({0x79, 0x09, 0x09}) << bytes({0x09}) << outOfStep;
    QTest::newRow("09 beyond the last section")
        << kivo << bytes({0x79, 0x09, 0x09, 0x07, 0x79, 0x09}) << bytes({0x09}) << outOfStep;
    QTest::newRow("old loader: 07 in the middle of a section") << oldLoader << bytes({0x79, 0x55}) << bytes({0x07})
                                                              << outOfStep;
    QTest::newRow("old loader: two requests in one read") << oldLoader << bytes({0x79}) << bytes({0x55, 0x55})
                                                         << outOfStep;
    QTest::newRow("old loader: a request beyond the section") << oldLoader << bytes({0x79, 0x55, 0x55})
                                                             << bytes({0x55}) << outOfStep;
    // Bytes the current loader never sends are ignored, as always.
    QTest::newRow("unknown byte in a section") << kivo << bytes({0x79, 0x09}) << bytes({0x42}) << "";
}

void TestLoaderSession::hostileOrders()
{
    QFETCH(QString, family);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, hostile);
    QFETCH(QString, key);
    Rig rig(family);
    for (const char b : before) {
        rig.loader(quint8(b));
        rig.flush();
    }
    QVERIFY(rig.sink.errors.isEmpty());
    const int writesBefore = rig.sink.writes.size();
    rig.loader(hostile);
    rig.flush();
    rig.advance(5000);
    if (key.isEmpty()) {
        QVERIFY(rig.sink.errors.isEmpty());
        QCOMPARE(rig.sink.writes.size(), writesBefore);
        return;
    }
    QCOMPARE(rig.sink.errors, QStringList{key});
    // No image byte left after the byte that made no sense, and nothing
    // goes on going out.
    QCOMPARE(rig.sink.written(writesBefore), QByteArray());
    QVERIFY(!rig.sink.pacing);
    QCOMPARE(rig.session->state(), int(LoaderSession::Idle));
    rig.loader(bytes({0x09, 0x07, 0x0A}));
    rig.flush();
    QCOMPARE(rig.sink.written(writesBefore), QByteArray());
    // The message tells what to do, in the window's language too (checked
    // by the window's test of every box).
    QVERIFY(boot::errorMessage(key));
}

void TestLoaderSession::resendsAreBounded()
{
    Rig rig(QStringLiteral("KIVO"));
    rig.loader(0x79);
    rig.loader(0x09);
    rig.flush();
    const QByteArray block = rig.sink.written(2);
    QCOMPARE(block.size(), 2049);
    // Ten resends in a row are served, each the same bytes.
    for (int i = 0; i < LoaderSession::kMaxResends; ++i) {
        const int from = rig.sink.writes.size();
        rig.loader(0x0A);
        rig.flush();
        QCOMPARE(rig.sink.written(from), block);
    }
    QVERIFY(rig.sink.errors.isEmpty());
    const int from = rig.sink.writes.size();
    rig.loader(0x0A);
    rig.flush();
    QCOMPARE(rig.sink.errors, QStringList{QStringLiteral("Error_BlockRefused")});
    QCOMPARE(rig.sink.written(from), QByteArray());
    // A new block starts a new count.
    Rig other(QStringLiteral("KIVO"));
    other.loader(0x79);
    other.loader(0x09);
    other.flush();
    for (int i = 0; i < LoaderSession::kMaxResends; ++i) {
        other.loader(0x0A);
        other.flush();
    }
    other.loader(0x09);
    other.flush();
    for (int i = 0; i < LoaderSession::kMaxResends; ++i) {
        other.loader(0x0A);
        other.flush();
    }
    QVERIFY(other.sink.errors.isEmpty());
}

void TestLoaderSession::blockWritePattern_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("blockSize");
    QTest::newRow("current loader: block and check byte") << "KIVO" << 2049;
    QTest::newRow("hand controller") << "Dovad" << 2049;
    QTest::newRow("old loader: no check byte") << "KIVO_Old" << 2048;
}

void TestLoaderSession::blockWritePattern()
{
    QFETCH(QString, family);
    QFETCH(int, blockSize);
    const bool old = family == QLatin1String("KIVO_Old");
    Rig rig(family, {{2, 1}});
    rig.loader(0x79);
    const int from = rig.sink.writes.size();
    rig.loader(old ? 0x55 : 0x09);
    // Nothing goes out before the first 10 ms tick.
    QCOMPARE(rig.sink.writes.size(), from);
    QVERIFY(rig.sink.pacing);
    const qint64 asked = rig.sink.now;
    rig.flush();
    // 200-byte chunks 10 ms apart, the first on the first tick, the last short.
    QList<int> sizes;
    for (int i = from; i < rig.sink.writes.size(); ++i) {
        sizes << rig.sink.writes[i].bytes.size();
        QCOMPARE(rig.sink.writes[i].at, asked + 10 * (i - from + 1));
        QCOMPARE(rig.sink.writes[i].pauseMs, 0);
    }
    QCOMPARE(sizes, (QList<int>{200, 200, 200, 200, 200, 200, 200, 200, 200, 200, blockSize - 2000}));
    QVERIFY(!rig.sink.pacing);
    const QByteArray block = rig.sink.written(from);
    QCOMPARE(block.left(2048), rig.image.mid(1024, 2048));
    if (!old)
        QCOMPARE(quint8(block[2048]), boot::blockCheckByte(reinterpret_cast<const quint8 *>(block.constData())));
    // The end: 1 ms pauses before the end byte (or 0xAA) and the final word.
    const int end = rig.sink.writes.size();
    rig.loader(0x07);
    if (!old) {
        rig.loader(0x09);
        QCOMPARE(rig.sink.completes, 0);
        rig.loader(0x09);
    }
    QCOMPARE(rig.sink.completes, 1);
    QCOMPARE(rig.sink.writes.size(), end + 2);
    QCOMPARE(rig.sink.writes[end].bytes, old ? bytes({0xAA}) : bytes({0x08}));
    QCOMPARE(rig.sink.writes[end].pauseMs, 1);
    QCOMPARE(rig.sink.writes[end + 1].bytes, QByteArray("FWRD"));
    QCOMPARE(rig.sink.writes[end + 1].pauseMs, 1);
}

void TestLoaderSession::wrongTypeIsReportedOnce()
{
    for (const QString &family : {QStringLiteral("KIVO"), QStringLiteral("Dovad")}) {
        Recorder sink;
        auto session = std::make_unique<LoaderSession>(family, &sink);
        session->opened(sink.now);
        QCOMPARE(sink.written(), bytes({0x06}));
        QByteArray answer(1 + boot::recordSize(family), '\0');
        answer[1 + 6] = char(0x99);
        session->receive(reinterpret_cast<const quint8 *>(answer.constData()), answer.size(), sink.now);
        QCOMPARE(sink.errors, QStringList{QStringLiteral("Error_WrongKivoType")});
        // The loader did answer: its silence afterwards is no second error,
        // nor a wait the user is told about.
        for (qint64 t = 0; t < 3 * LoaderSession::kSilenceLimitMs; t += 100)
            session->checkSilence(sink.now + t);
        QCOMPARE(sink.errors.size(), 1);
        QVERIFY(sink.waits.isEmpty());
        // Opened again, the new identification is watched again.
        session->opened(sink.now);
        session->checkSilence(sink.now + LoaderSession::kSilenceLimitMs);
        QCOMPARE(sink.errors.last(), QStringLiteral("Error_LoaderSilent"));
    }
}

QTEST_GUILESS_MAIN(TestLoaderSession)
#include "tst_loadersession.moc"
