#include "bootloader.h"

namespace sim {

QByteArray BootLoader::signature(quint8 thirdByte)
{
    QByteArray s;
    s.append(char(0x5A));
    s.append(char(0xA5));
    s.append(char(thirdByte));
    s.append(char(0x01));
    return s;
}

BootLoader::BootLoader(DeviceSim &device, Variant variant)
    : PersonalityHandler(device)
    , variant_(variant)
{
}

void BootLoader::answerProbe(int code)
{
    switch (variant_) {
    case Variant::Current:
        sendAnswer(0x00, QByteArray(1, char(code >= 0 ? quint8(code) : quint8(0xB1))));
        return;
    case Variant::Dovad:
        sendAnswer(0x00, QByteArray(1, char(code >= 0 ? quint8(code) : quint8(0xC1))));
        return;
    case Variant::Old:
        // The host recognises the signature only when it arrives as one read of
        // exactly four bytes, so it goes out in one write.
        device_.writeRaw(signature(code >= 0 ? quint8(code) : quint8(0xBB)), true);
        return;
    }
}

} // namespace sim
