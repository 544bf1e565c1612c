// The second-generation console's dispatcher fed whole frames: each record of
// the input is a kind bit, a function code (0x9A for the sub-code commands,
// anything else an old-type frame), a length and that many payload bytes.

#include "autoturnwindow.h"
#include "autoturnworker.h"
#include "fuzzsupport.h"
#include "linkframe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::ensureApplication();
    static AutoturnWindow *window = [] {
        return new AutoturnWindow(QStringLiteral("/dev/kivo-fuzz-none"), 0x51);
    }();
    fuzz::feedConsole(window->worker(), fuzz::framesFromRecords(data, size, AutoturnWorker::kFunc));
    return 0;
}
