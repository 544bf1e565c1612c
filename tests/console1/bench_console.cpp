// Console benchmarks, run by hand (see docs/performance.md):
//   bench_console [SECONDS [RECORDS_PER_SECOND [unpaced]]] [plot]
// 1. Time from the simulator's port appearing to the console's controls
//    filled with the device's block, through the start window's scan, with the
//    simulator pacing its output at the line rate.
// 2. CPU used by the open console while the simulator streams 50 monitor
//    records a second, from getrusage over SECONDS (default 30).
// With "plot" among the arguments the live plot window is open over the
// console for the measurement, as Plot… opens it.
// The simulator runs as a separate kivo-sim process, so its own work is not
// counted.

#include "devicesim.h"
#include "linkstate.h"
#include "paramsession.h"
#include "paramwindow.h"
#include "startwindow.h"
#include "connectserial.h"
#include "benchoptions.h"
#include "eventwait.h"
#include "plotwindow.h"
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
    const BenchOptions options(argc, argv);
    const int seconds = options.seconds;
    const QString hz = options.hz;

    QProcess simulator;
    simulator.start(QStringLiteral(KIVO_SIM_PROGRAM), options.simulatorArguments(QStringLiteral("fern2")));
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

    if (options.plot) {
        auto *plot = new PlotWindow(console->session(), console);
        plot->setWindowFlag(Qt::Window);
        plot->show();
    }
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
    std::printf("open console%s, %s records/s for %d s: %.2f s CPU (%.2f s in the kernel) = %.2f %% of one core"
                " (%d monitor records shown)\n",
                options.plot ? " with the plot" : "", qPrintable(hz), seconds, cpu, sys, 100.0 * cpu / (wall.elapsed() / 1000.0), records);
    console->close();
    delete console;
    simulator.terminate();
    simulator.waitForFinished(3000);
    return 0;
}
