// Benchmark: a 1 MiB image transferred to the simulated loader with its
// line-rate pacing on (115200 baud 8N1, 11,520 bytes/s each way).
//  1. In this process, the worker in its thread: the effective rate, every
//     200-byte chunk of a block (the first one too) on its 10 ms tick.
//  2. The program itself (kivo-assistant --upgrade) against kivo-sim and
//     kivo-update-server: the rate, and its peak resident memory.
// Run by hand: bench_upgrade [--quick]  (--quick: 128 KiB instead of 1 MiB)

#include "bootloader.h"
#include "devicesim.h"
#include "firmwareimage.h"
#include "updateserver.h"
#include "upgraderig.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

constexpr double kLineRate = 11520.0;

// Splits a block count into sections numbered from 0, each with at most 255 blocks: 512 gives
// sections 0, 1 and 2 with 255, 255 and 2 blocks.
QList<sim::ImageSection> layout(int blocks)
{
    QList<sim::ImageSection> s;
    int k = 0;
    while (blocks > 0) {
        const int n = qMin(blocks, 255);
        s.append({k++, n});
        blocks -= n;
    }
    return s;
}

// Bytes on the line from the PC: headers, blocks with their check bytes, the
// end byte and the final word.
qint64 lineBytes(const QList<sim::ImageSection> &sections)
{
    // Five bytes for the end byte and the four-byte final word; each section adds two header bytes
    // and 2049 per block, 2048 data plus one check byte. For 512 blocks in three sections: 5 + 6 +
    // 1,049,088 = 1,049,099 bytes, about 91 s at the line rate.
    qint64 n = 5;
    for (const auto &s : sections)
        n += 2 + qint64(s.blocks) * 2049;
    return n;
}

struct Result {
    double seconds = 0;
    bool ok = false;
};

// Runs the upgrade worker in this process against a line-rate loader simulator and an update
// server holding the image, and times only the transfer.
Result inProcess(const QList<sim::ImageSection> &sections)
{
    sim::SimConfig cfg;
    cfg.personality = sim::Personality::LoaderCurrent;
    cfg.lineRate = true;
    sim::DeviceSim device(cfg);
    sim::UpdateServer server;
    Result r;
    if (!device.start() || !server.listen())
        return r;
    server.setFirmware(QStringLiteral("KIVO_Fern2"),
                       {QStringLiteral("1"), QString(), QString(), sim::makeFirmwareImage(sections, 9)});
    WorkerRig rig(QStringLiteral("KIVO"), server.baseUrl());
    rig.open(device.portPath());
    QElapsedTimer t;
    t.start();
    // The 10 s and 30 s limits share one timer, so the time spent connecting counts against the 30
    // s.
    while (!rig.rec.has(ServerConnected) && t.elapsed() < 10000)
        QTest::qWait(5);
    rig.startUpgrade();
    // Timing starts at the 0 % progress report, so connecting and fetching and checking the image
    // are left out.
    while (!rig.rec.has(UpgradeProgress, QStringLiteral("0")) && !rig.rec.has(UpgradeError) && t.elapsed() < 30000)
        QTest::qWait(1);
    QElapsedTimer transfer;
    transfer.start();
    while (!rig.rec.has(UpgradeComplete) && !rig.rec.has(UpgradeError) && transfer.elapsed() < 600000)
        QTest::qWait(1);
    r.seconds = transfer.nsecsElapsed() / 1e9;
    // Success needs both the complete report and the loader having received, byte for byte, the
    // stream built from the same sections and image.
    r.ok = rig.rec.has(UpgradeComplete)
           && static_cast<sim::BootLoader *>(device.personality())->received()
                  == sim::loaderStream(sections, sim::makeFirmwareImage(sections, 9));
    return r;
}

qint64 peakRssKb(qint64 pid)
{
    // VmHWM in the process's status file is its peak resident set in KiB; -1 when the file cannot
    // be read, as once the process has gone.
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

QString firstLine(QProcess &p)
{
    QElapsedTimer t;
    t.start();
    // Waits up to 10 s for a whole line; the caller takes each helper's first line as the server
    // address or the port path.
    while (!p.canReadLine() && t.elapsed() < 10000)
        p.waitForReadyRead(100);
    return QString::fromUtf8(p.readLine()).trimmed();
}

void program(const QList<sim::ImageSection> &sections, const QString &bin)
{
    QTemporaryDir dir;
    // The served folder gets one subfolder named by hardware type, holding the image and its
    // version text.
    QDir(dir.path()).mkpath(QStringLiteral("KIVO_Fern2"));
    QFile img(dir.filePath(QStringLiteral("KIVO_Fern2/firmware.bin")));
    img.open(QIODevice::WriteOnly);
    img.write(sim::makeFirmwareImage(sections, 9));
    img.close();
    QFile ver(dir.filePath(QStringLiteral("KIVO_Fern2/version.txt")));
    ver.open(QIODevice::WriteOnly);
    ver.write("1.3.0");
    ver.close();
    QProcess server, loader, assistant;
    server.start(bin + QStringLiteral("/kivo-update-server"), {QStringLiteral("--folder"), dir.path()});
    loader.start(bin + QStringLiteral("/kivo-sim"), {QStringLiteral("--kind"), QStringLiteral("loader"),
                                                     QStringLiteral("--line-rate")});
    const QString url = firstLine(server);
    const QString port = firstLine(loader);
    assistant.start(bin + QStringLiteral("/kivo-assistant"),
                    {QStringLiteral("--upgrade"), QStringLiteral("--port"), port, QStringLiteral("--channel"),
                     QStringLiteral("stable"), QStringLiteral("--update-server"), url});
    assistant.waitForStarted();
    const qint64 pid = assistant.processId();
    QElapsedTimer transfer;
    bool started = false;
    qint64 peak = 0;
    QByteArray all;
    // Polls every 50 ms and samples peak memory on each pass; the loop ends on the completion text
    // or when the program exits.
    while (assistant.state() != QProcess::NotRunning) {
        assistant.waitForReadyRead(50);
        all += assistant.readAllStandardOutput();
        // As in the worker run, timing starts at the 0 % line.
        if (!started && all.contains("Upgrading: 0 %")) {
            started = true;
            transfer.start();
        }
        // After the program exits peakRssKb gives -1, and qMax keeps the largest value already
        // seen.
        peak = qMax(peak, peakRssKb(pid));
        if (all.contains("Firmware upgrade complete."))
            break;
    }
    const double s = started ? transfer.nsecsElapsed() / 1e9 : 0;
    assistant.waitForFinished(10000);
    all += assistant.readAllStandardOutput();
    const bool ok = all.contains("Firmware upgrade complete.");
    std::printf("program (kivo-assistant --upgrade): %s, %.2f s, %.1f %% of the line rate, peak RSS %lld KiB\n",
                ok ? "complete" : "FAILED", s, s > 0 ? 100.0 * lineBytes(sections) / s / kLineRate : 0.0, peak);
    // Both helpers are stopped here whatever the outcome.
    server.kill();
    loader.kill();
    server.waitForFinished();
    loader.waitForFinished();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const bool quick = app.arguments().contains(QStringLiteral("--quick"));
    // 512 blocks of 2048 bytes are 1 MiB of data; --quick uses 64 blocks, 128 KiB.
    const QList<sim::ImageSection> sections = layout(quick ? 64 : 512);
    const qint64 bytes = lineBytes(sections);
    std::printf("image: %d blocks, %lld bytes on the line, %.2f s at the line rate\n", quick ? 64 : 512, bytes,
                bytes / kLineRate);
    {
        // Every chunk of a block goes out on its 10 ms tick, the first one too.
        const Result r = inProcess(sections);
        std::printf("worker: %s, %.2f s, %.1f %% of the line rate\n", r.ok ? "complete" : "FAILED", r.seconds,
                    r.seconds > 0 ? 100.0 * bytes / r.seconds / kLineRate : 0.0);
        std::fflush(stdout);
    }
    // KIVO_BIN_DIR comes from the build and names the folder from which kivo-assistant, kivo-sim
    // and kivo-update-server are started.
    program(sections, QStringLiteral(KIVO_BIN_DIR));
    return 0;
}
