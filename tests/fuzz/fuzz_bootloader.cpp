// The upgrade worker's boot-loader state machine fed loader bytes: first the
// board-information record (every family), then, for a sound image, the
// transfer: section acknowledgements, block requests, resend requests, end
// acknowledgements, and noise. The worker talks to a pseudo-terminal whose
// other end is drained.

#include "bootworker.h"
#include "firmwareimage.h"
#include "fuzzsupport.h"

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

namespace {
struct Pty {
    int master = -1;
    QString slave;
    Pty()
    {
        int s = -1;
        char name[128] = {};
        if (::openpty(&master, &s, name, nullptr, nullptr) == 0) {
            ::close(s);
            ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
            slave = QString::fromLocal8Bit(name);
        }
    }
    void drain() const
    {
        char buf[4096];
        while (::read(master, buf, sizeof buf) > 0) {
        }
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    fuzz::ensureApplication();
    static Pty pty;
    static const QByteArray image = sim::makeFirmwareImage({{0, 1}, {3, 2}}, 3);
    const char *families[] = {"KIVO", "KIVO_Old", "Dovad"};
    BootWorker worker(QLatin1String(families[data[0] % 3]), 1);
    worker.setPauses(false);
    worker.bootWin2WorkerSlot(CreatePort, QString());
    worker.bootWin2WorkerSlot(OpenPort, pty.slave);
    const bool transfer = data[1] & 1;
    const size_t split = transfer ? qMin<size_t>(size, 2 + data[1] / 2) : size;
    fuzz::inReads(data + 2, split - 2, [&](const QByteArray &read) {
        worker.receiveLoaderBytes(read);
        pty.drain();
    });
    if (transfer && worker.beginTransferOf(image)) {
        fuzz::inReads(data + split, size - split, [&](const QByteArray &read) {
            worker.receiveLoaderBytes(read);
            pty.drain();
        });
    }
    worker.bootWin2WorkerSlot(ClosePort, QString());
    pty.drain();
    return 0;
}
