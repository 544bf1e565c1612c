// The first-generation console's dispatcher fed whole frames: each record of
// the input is a kind bit, a function code, a length and that many payload
// bytes, sent to the console's worker as the device would send the frame.

#include "appdir.h"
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
        kivo::setApplicationDir(QStringLiteral("/nonexistent"));
        return new ParamWindow(QStringLiteral("/dev/kivo-fuzz-none"), 0x12);
    }();
    fuzz::feedConsole(window->worker(), fuzz::framesFromRecords(data, size, -1));
    return 0;
}
