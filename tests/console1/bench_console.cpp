// Console benchmarks, run by hand (see docs/performance.md):
//   bench_console [SECONDS [RECORDS_PER_SECOND [unpaced]]]
// 1. Time from the simulator's port appearing to the console's controls
//    filled with the device's block, through the start window's scan, with the
//    simulator pacing its output at the line rate.
// 2. CPU used by the open console while the simulator streams 50 monitor
//    records a second, from getrusage over SECONDS (default 30).
// The simulator runs as a separate kivo-sim process, so its own work is not
// counted.

#include "devicesim.h"
#include "linkstate.h"
#include "paramwindow.h"
#include "startwindow.h"
#include "connectserial.h"
#include "eventwait.h"
#include "serialworker.h"

#include <QEventLoop>
#include <QTimer>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <cstdio>
#include <sys/resource.h>

namespace {
double userSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6;
}
double systemSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}
double cpuSeconds() { return userSeconds() + systemSeconds(); }
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 30;
    const QString hz = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("50");

    QProcess simulator;
    // A third argument "unpaced" lets the simulator write each frame at once.
    QStringList simArgs{QStringLiteral("--kind"), QStringLiteral("fern2"), QStringLiteral("--monitor-hz"), hz};
    if (!(argc > 3 && QByteArray(argv[3]) == "unpaced"))
        simArgs << QStringLiteral("--line-rate");
    simulator.start(QStringLiteral(KIVO_SIM_PROGRAM), simArgs);
    if (!simulator.waitForReadyRead(5000)) {
        std::fprintf(stderr, "the simulator did not start\n");
        return 1;
    }
    QElapsedTimer sinceport;
    sinceport.start();
    const QString port = QString::fromLocal8Bit(simulator.readLine()).trimmed();

    ConnectSerial::setExtraPorts({port});
    ParamWindow *console = nullptr;
    WindowRoutes routes;
    routes.firstGeneration = [&](const QString &name, quint8 code) -> QWidget * {
        console = new ParamWindow(name, code);
        return console;
    };
    StartWindow start(routes);
    start.scanner()->setEnumerator([] { return QList<PortCandidate>(); });
    start.show();
    const QByteArray block = sim::DeviceSim::defaultParamBlock();
    while (!(console && console->paramBlock().toByteArray() == block) && sinceport.elapsed() < 10000)
        kivo::waitProcessingEvents(1);
    if (!console || console->paramBlock().toByteArray() != block) {
        std::fprintf(stderr, "the console did not fill\n");
        return 1;
    }
    std::printf("port to filled controls: %lld ms (line rate on, the console's 1000 ms wait included)\n",
                sinceport.elapsed());

    kivo::waitProcessingEvents(1000);  // settle
    const double cpu0 = cpuSeconds();
    const double sys0 = systemSeconds();
    QElapsedTimer wall;
    wall.start();
    int records = 0;
    QObject::connect(console->worker(), &SerialWorker::serialworkRebackData, [&](quint8 func, quint16) {
        records += func == 0x6A ? 1 : 0;
    });
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    const double cpu = cpuSeconds() - cpu0;
    const double sys = systemSeconds() - sys0;
    std::printf("open console, %s records/s for %d s: %.2f s CPU (%.2f s in the kernel) = %.2f %% of one core"
                " (%d monitor records shown)\n",
                qPrintable(hz), seconds, cpu, sys, 100.0 * cpu / (wall.elapsed() / 1000.0), records);
    console->close();
    delete console;
    simulator.terminate();
    simulator.waitForFinished(3000);
    return 0;
}
