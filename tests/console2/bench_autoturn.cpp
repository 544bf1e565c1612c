// Second-generation console benchmarks, run by hand (see docs/performance.md):
//   bench_autoturn [SECONDS [RECORDS_PER_SECOND [unpaced]]] [plot]
// 1. Time from the simulator's port appearing to the console's controls
//    filled with the device's block, through the start window's scan, with the
//    simulator pacing its output at the line rate.
// 2. CPU used by the open console (its 1 ms poll and 0x00 byte running) while
//    the simulator streams live data, from getrusage over SECONDS (default 30).
//    With RECORDS_PER_SECOND 0 this is the idle console.
// With "plot" among the arguments the live plot window is open over the
// console for the measurement, as Plot… opens it.
// The simulator runs as a separate kivo-sim process, so its own work is not
// counted.

#include "autoturnsession.h"
#include "autoturnwindow.h"
#include "autoturnworker.h"
#include "connectserial.h"
#include "benchoptions.h"
#include "eventwait.h"
#include "plotwindow.h"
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
    const BenchOptions options(argc, argv);
    const int runSeconds = options.seconds;
    const QString hz = options.hz;

    QProcess simulator;
    simulator.start(QStringLiteral(KIVO_SIM_PROGRAM), options.simulatorArguments(QStringLiteral("gen2-zen")));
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

    if (options.plot) {
        auto *plot = new PlotWindow(console->session(), console);
        plot->setWindowFlag(Qt::Window);
        plot->show();
    }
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
    std::printf("open console%s, %s records/s for %d s: %.2f s CPU (%.2f s in the kernel) = %.2f %% of one core"
                " (%d live records received)\n",
                options.plot ? " with the plot" : "", qPrintable(hz), runSeconds, used, sys1 - sys0, 100.0 * used / (wall.elapsed() / 1000.0), records);
    console->close();
    delete console;
    simulator.terminate();
    simulator.waitForFinished(3000);
    return 0;
}
