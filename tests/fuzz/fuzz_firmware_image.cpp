// The firmware image checks and the send-sequence builder, fed image bodies:
// an image is either refused with a key, or its send sequence fits and has
// the length the checks promised.

#include "bootimage.h"
#include "fuzzsupport.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), int(size));
    boot::ImageLayout layout;
    const QString refusal = boot::readImage(body, &layout);
    if (!refusal.isEmpty()) {
        fuzz::require(refusal == QLatin1String(boot::kErrorImageTooLarge)
                          || refusal == QLatin1String(boot::kErrorImageDamaged),
                      "a refusal names its key");
        return 0;
    }
    // A buffer only as large as promised: writing past it is caught.
    std::vector<quint8> out(size_t(qMax(1, layout.sequenceLength)));
    const int n = boot::buildSendSequence(reinterpret_cast<const quint8 *>(body.constData()), body.size(), layout,
                                          out.data(), int(out.size()));
    fuzz::require(n == layout.sequenceLength, "the sequence has the promised length");
    return 0;
}
