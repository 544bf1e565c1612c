// The first-generation console's dispatcher fed whole frames: each record of
// the input is a kind bit, a function code, a length and that many payload
// bytes, sent to the console's worker as the device would send the frame.

#include "fuzzsupport.h"
#include "linkframe.h"
#include "linkstate.h"
#include "paramwindow.h"
#include "serialworker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::ensureApplication();
    kivo::portScanning = false;
    static ParamWindow *window = [] {
        ParamWindow::setApplicationDir(QStringLiteral("/nonexistent"));
        return new ParamWindow(QStringLiteral("/dev/kivo-fuzz-none"), 0x12);
    }();
    size_t at = 0;
    QByteArray stream;
    while (at + 3 <= size) {
        const bool answer = data[at] & 1;
        const quint8 func = data[at + 1];
        int length = data[at + 2];
        if (data[at] & 2)
            length += 256;  // up to 511: past what a frame can carry, too
        at += 3;
        length = int(qMin<size_t>(size_t(length), size - at));
        QByteArray frame = kivo::buildFrame(answer ? kivo::FrameKind::Answer : kivo::FrameKind::Request, func,
                                            QByteArray(reinterpret_cast<const char *>(data + at), length));
        at += size_t(length);
        stream += frame;
    }
    fuzz::inReads(reinterpret_cast<const uint8_t *>(stream.constData()), size_t(stream.size()),
                  [&](const QByteArray &read) {
                      window->worker()->receiveBytes(read);
                      window->worker()->poll();
                  });
    fuzz::require(window->worker()->rxPayload().isEmpty(), "the console took every payload");
    return 0;
}
