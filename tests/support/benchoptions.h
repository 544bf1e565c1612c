#pragma once
// The console benchmarks' command line: [SECONDS [RECORDS_PER_SECOND]] and
// the words "unpaced" (the simulator writes whole frames at once instead of
// pacing them at the line rate) and "plot" (the live plot is open).
#include <QByteArray>
#include <QString>
#include <QStringList>

struct BenchOptions {
    int seconds = 30;
    QString hz = QStringLiteral("50");
    bool unpaced = false;
    bool plot = false;

    BenchOptions(int argc, char *argv[])
    {
        if (argc > 1)
            seconds = QString::fromLocal8Bit(argv[1]).toInt();
        if (argc > 2)
            hz = QString::fromLocal8Bit(argv[2]);
        for (int i = 3; i < argc; ++i) {
            unpaced |= QByteArray(argv[i]) == "unpaced";
            plot |= QByteArray(argv[i]) == "plot";
        }
    }
    // The simulator's arguments for a device KIND.
    QStringList simulatorArguments(const QString &kind) const
    {
        QStringList args{QStringLiteral("--kind"), kind, QStringLiteral("--monitor-hz"), hz};
        if (!unpaced)
            args << QStringLiteral("--line-rate");
        return args;
    }
};
