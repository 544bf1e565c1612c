// Second-generation console benchmarks, run by hand (see docs/performance.md):
//   bench_autoturn [SECONDS [RECORDS_PER_SECOND [unpaced]]]
// 1. Time from the simulator's port appearing to the console's controls
//    filled with the device's block, through the start window's scan, with the
//    simulator pacing its output at the line rate.
// 2. CPU used by the open console (its 1 ms poll and 0x00 byte running) while
//    the simulator streams live data, from getrusage over SECONDS (default 30).
//    With RECORDS_PER_SECOND 0 this is the idle console.
// The simulator runs as a separate kivo-sim process, so its own work is not
// counted.

#include "autoturnwindow.h"
#include "autoturnworker.h"
#include "connectserial.h"
#include "eventwait.h"
#include "gen2gimbal.h"
#include "startwindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>

namespace {
double seconds(const timeval &t) { return t.tv_sec + t.tv_usec / 1e6; }
void cpu(double &user, double &sys)
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    user = seconds(u.ru_utime);
    sys = seconds(u.ru_stime);
}
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int runSeconds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 30;
    const QString hz = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("50");

    QProcess simulator;
    QStringList simArgs{QStringLiteral("--kind"), QStringLiteral("gen2-zen"), QStringLiteral("--monitor-hz"), hz};
    if (!(argc > 3 && QByteArray(argv[3]) == "unpaced"))
        simArgs << QStringLiteral("--line-rate");
    simulator.start(QStringLiteral(KIVO_SIM_PROGRAM), simArgs);
    if (!simulator.waitForReadyRead(5000)) {
        std::fprintf(stderr, "the simulator did not start\n");
        return 1;
    }
    QElapsedTimer sincePort;
    sincePort.start();
    const QString port = QString::fromLocal8Bit(simulator.readLine()).trimmed();

    ConnectSerial::setExtraPorts({port});
    AutoturnWindow *console = nullptr;
    WindowRoutes routes;
    routes.secondGeneration = [&](const QString &name, quint8 code) -> QWidget * {
        console = new AutoturnWindow(name, code);
        return console;
    };
    StartWindow start(routes);
    start.scanner()->setEnumerator([] { return QList<PortCandidate>(); });
    start.show();
    const QByteArray block = sim::Gen2Gimbal::defaultBlock(0x21);
    auto filled = [&] {
        return console && std::memcmp(console->autoturnParams().bytes, block.constData(), size_t(block.size())) == 0;
    };
    while (!filled() && sincePort.elapsed() < 10000)
        kivo::waitProcessingEvents(1);
    if (!filled()) {
        std::fprintf(stderr, "the console did not fill\n");
        return 1;
    }
    std::printf("port to filled controls: %lld ms (line rate on, the console's 1000 ms wait included)\n",
                sincePort.elapsed());

    kivo::waitProcessingEvents(1000);  // settle
    double user0, sys0;
    cpu(user0, sys0);
    QElapsedTimer wall;
    wall.start();
    int records = 0;
    QObject::connect(console->worker(), &AutoturnWorker::autoturnWorkRebackData, [&](quint8, quint16 n) {
        records += n == 113 ? 1 : 0;
    });
    QEventLoop loop;
    QTimer::singleShot(runSeconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    double user1, sys1;
    cpu(user1, sys1);
    const double used = (user1 - user0) + (sys1 - sys0);
    std::printf("open console, %s records/s for %d s: %.2f s CPU (%.2f s in the kernel) = %.2f %% of one core"
                " (%d live records received)\n",
                qPrintable(hz), runSeconds, used, sys1 - sys0, 100.0 * used / (wall.elapsed() / 1000.0), records);
    console->close();
    delete console;
    simulator.terminate();
    simulator.waitForFinished(3000);
    return 0;
}
