#pragma once
// Small helpers shared by the fuzz harnesses.

#include <QApplication>
#include <QByteArray>

#include "linkframe.h"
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

// Turns an input into whole frames as a device would send them: each record
// is a flags byte (bit 0 answer, else request; bit 1 adds 256 to the length;
// bit 2 takes the next byte as the function code, else funcDefault, or the
// next byte when funcDefault is negative), a code byte, a length byte and that
// many payload bytes (fewer at the end of the input).
// Feeds a console's worker a stream of frames in serial-port-sized reads, a
// poll after each, and checks that the console took every payload.
template <typename Worker>
void feedConsole(Worker *worker, const QByteArray &stream)
{
    inReads(reinterpret_cast<const uint8_t *>(stream.constData()), size_t(stream.size()),
            [&](const QByteArray &read) {
                worker->receiveBytes(read);
                worker->poll();
            });
    require(worker->rxPayload().isEmpty(), "the console took every payload");
}

inline QByteArray framesFromRecords(const uint8_t *data, size_t size, int funcDefault)
{
    size_t at = 0;
    QByteArray stream;
    while (at + 3 <= size) {
        const bool answer = data[at] & 1;
        const quint8 func = (funcDefault < 0 || (data[at] & 4)) ? data[at + 1] : quint8(funcDefault);
        int length = data[at + 2];
        if (data[at] & 2)
            length += 256;  // up to 511: past what a frame can carry, too
        at += 3;
        length = int(qMin<size_t>(size_t(length), size - at));
        stream += kivo::buildFrame(answer ? kivo::FrameKind::Answer : kivo::FrameKind::Request, func,
                                   QByteArray(reinterpret_cast<const char *>(data + at), length));
        at += size_t(length);
    }
    return stream;
}

} // namespace fuzz
