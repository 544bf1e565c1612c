// Benchmarks of the receive path and of the check routine, run by hand:
//   build-test/tests-bin/bench_link      (or build/tests-bin with tests on)
// Results and the command line are kept in docs/performance.md.

#include "linkframe.h"
#include "linkstate.h"
#include "serialworker.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QtTest>

namespace {
// A few megabytes of what a gimbal sends: monitor records, information
// records, read-all answers, calibration reports, answers, and line noise.
QByteArray mixedStream(int targetBytes)
{
    QRandomGenerator gen(7);
    QByteArray out;
    while (out.size() < targetBytes) {
        switch (gen.bounded(6)) {
        case 0:
        case 1:
            out += kivo::buildFrame(kivo::FrameKind::Request, 0x6A, QByteArray(73, '\x11'));
            break;
        case 2:
            out += kivo::buildFrame(kivo::FrameKind::Request, 0x71, QByteArray(14, '\x22'));
            break;
        case 3:
            out += kivo::buildFrame(kivo::FrameKind::Answer, 0x61, QByteArray(274, '\x33'));
            break;
        case 4:
            out += kivo::buildFrame(kivo::FrameKind::Answer, quint8(gen.bounded(0x13, 0x5F)), QByteArray());
            break;
        default:
            for (int i = 0; i < 8; ++i)
                out += char(gen.bounded(0x00, 0xA0));
            break;
        }
    }
    return out;
}
} // namespace

class BenchLink : public QObject
{
    Q_OBJECT
private slots:
    void receivePath()
    {
        kivo::portScanning = false;
        const QByteArray stream = mixedStream(8 * 1024 * 1024);
        SerialWorker worker;  // port closed: the answers it writes are discarded
        qint64 frames = 0;
        connect(&worker, &SerialWorker::serialworkRebackData, this, [&](quint8, quint16 length) {
            worker.rxPayload().drop(length);
            ++frames;
        });
        const int chunk = 4096;  // about what one read from a port delivers
        QElapsedTimer timer;
        timer.start();
        int passes = 0;
        QBENCHMARK {
            ++passes;
            for (int i = 0; i < stream.size(); i += chunk) {
                worker.receiveBytes(stream.mid(i, chunk));
                worker.poll();
            }
        }
        const double bytesPerSecond = double(stream.size()) * passes / (timer.nsecsElapsed() / 1e9);
        qInfo("receive path: %.1f MB/s, %lld frames dispatched in %d passes (%.0f times the 11520 B/s line rate)",
              bytesPerSecond / 1e6, frames, passes, bytesPerSecond / 11520.0);
    }

    void checksum()
    {
        QByteArray block(297, '\x5A');
        quint32 sink = 0;
        QBENCHMARK {
            for (int i = 0; i < 1000; ++i)
                sink ^= linkChecksum(reinterpret_cast<const quint8 *>(block.constData()), quint32(block.size()));
        }
        QVERIFY(sink != 1);
        qInfo("checksum of a 297-byte body: see the msecs per 1000 calls below");
    }
};

QTEST_MAIN(BenchLink)
#include "bench_link.moc"
