#pragma once
// A device running its boot loader. It identifies itself; the block transfer
// of a firmware image grows here.

#include "personality.h"

namespace sim {

class BootLoader : public PersonalityHandler
{
    Q_OBJECT
public:
    enum class Variant {
        Current,  // answers the probe with an answer frame, byte 0xB1
        Dovad,    // the hand controller's loader, byte 0xC1
        Old       // answers with the 4-byte signature 5A A5 BB 01 in one write
    };

    // The old loader's signature; its third byte is what the host looks for.
    static QByteArray signature(quint8 thirdByte = 0xBB);

    BootLoader(DeviceSim &device, Variant variant);

    void answerProbe(int code) override;

private:
    Variant variant_;
};

} // namespace sim
