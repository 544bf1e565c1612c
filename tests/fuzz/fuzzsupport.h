#pragma once
// Small helpers shared by the fuzz harnesses.

#include <QApplication>
#include <QByteArray>
#include <QtGlobal>

#include <cstdint>
#include <cstdlib>

namespace fuzz {

// Stops the run when a harness's own check fails: libFuzzer and the replay
// both report the input that did it.
inline void require(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

// One application object for harnesses that need widgets, on the offscreen
// platform.
inline void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "kivo-fuzz";
    static char *argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

// Cuts an input into reads the way a serial port delivers them: the sizes
// come from a small generator seeded by the input itself, so a run is
// repeatable.
template <typename F>
void inReads(const uint8_t *data, size_t size, F &&onRead)
{
    quint32 state = 2166136261u;
    for (size_t i = 0; i < size && i < 64; ++i)
        state = (state ^ data[i]) * 16777619u;
    size_t at = 0;
    while (at < size) {
        state = state * 1103515245u + 12345u;
        const size_t n = qMin<size_t>(size - at, 1 + (state >> 16) % 80);
        onRead(QByteArray(reinterpret_cast<const char *>(data + at), int(n)));
        at += n;
    }
}

} // namespace fuzz
