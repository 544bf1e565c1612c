// The profile file loader and the decoding of a parameter block into the
// console's values: any file contents.

#include "fuzzsupport.h"
#include "paramtable.h"

#include <QBuffer>

// Feeds any bytes to the profile loader as a read-only in-memory file, then runs every parameter
// field through decode, encode and store.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    QBuffer file(&bytes);
    file.open(QIODevice::ReadOnly);
    gen1::ParamBlock block;
    // The first byte also picks the slot, 0 to 3; an empty input uses slot 0.
    const quint8 slot = size ? data[0] % 4 : 0;
    const bool loaded = gen1::loadProfile(file, block, slot);
    fuzz::require(loaded == (size >= size_t(gen1::kParamBlockSize)), "files of 274 bytes and more load");
    if (loaded) {
        QByteArray expected = bytes.left(gen1::kParamBlockSize);
        // Loading writes the chosen slot into the block, so the expected bytes carry it too.
        expected[gen1::kProfileSlotOffset] = char(slot);
        fuzz::require(block.toByteArray() == expected, "the block is the file's first 274 bytes with its slot");
    }
    for (int i = 0; i < gen1::kParamFieldCount; ++i) {
        const gen1::ParamField &f = gen1::kParamFields[i];
        const double v = gen1::decodeField(block, f);
        gen1::ParamBlock copy = block;
        // Stored into a copy, so every field is decoded from the block as loaded; only crashes and
        // sanitizer reports count here.
        gen1::storeField(copy, f, gen1::encodeField(f.type, v));
    }
    return 0;
}
