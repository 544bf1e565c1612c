// kivo-make-profiles ROOT: writes the sample parameter profiles of the demo
// (sim/demo/profile/...), made from the simulated gimbal's factory block with
// a few settings changed per profile. Every byte the parameter table does not
// name is the simulator's invention, so these files serve the simulator only:
// they are laid beside the demo's own copy of the program (build/demo), never
// beside the program itself. Run after changing them and commit the results.

#include "devicesim.h"

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <cstdio>

namespace {

struct Change {
    int offset;
    int size;  // 1 byte, or 4 for a float
    double value;
};

struct Sample {
    const char *name;
    QList<Change> changes;
};

QByteArray build(const QList<Change> &changes)
{
    QByteArray block = sim::DeviceSim::defaultParamBlock();
    for (const Change &c : changes) {
        if (c.size == 4)
            qToLittleEndian(float(c.value), block.data() + c.offset);
        else
            block[c.offset] = char(qint8(int(c.value)));
    }
    return block;
}

} // namespace

int main(int argc, char *argv[])
{
    const QString root = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    // Follow smoothing pitch/yaw at 100/134, follow-speed selection at 164,
    // power at 73..75.
    const QList<Sample> samples = {
        {"1_standard", {}},
        {"2_smooth", {{100, 4, 0.9}, {134, 4, 0.9}, {164, 1, 0}}},
        {"3_sport", {{100, 4, 0.3}, {134, 4, 0.3}, {164, 1, 2}, {73, 1, 55}, {75, 1, 60}}},
        {"4_heavy_camera", {{73, 1, 70}, {74, 1, 65}, {75, 1, 75}}},
    };
    int written = 0;
    for (const char *folder : {"fern2_profile", "zen_profile"}) {
        const QString dir = root + QStringLiteral("/sim/demo/profile/") + QLatin1String(folder);
        QDir().mkpath(dir);
        for (const Sample &s : samples) {
            QFile f(dir + QLatin1Char('/') + QLatin1String(s.name));
            if (!f.open(QIODevice::WriteOnly) || f.write(build(s.changes)) != sim::DeviceSim::kParamBlockSize) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(f.fileName()));
                return 1;
            }
            ++written;
        }
    }
    std::printf("%d profiles written\n", written);
    return 0;
}
