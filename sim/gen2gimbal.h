#pragma once
// A gimbal with second-generation firmware. For now it identifies itself; its
// 0x9A command set grows here.

#include "personality.h"

namespace sim {

class Gen2Gimbal : public PersonalityHandler
{
    Q_OBJECT
public:
    Gen2Gimbal(DeviceSim &device, const SimConfig &cfg);

    // An answer frame 0x9A with two bytes: sub-code 0 (a code no command uses,
    // so no pending request of the host is freed by it) and the type byte.
    void answerProbe(int code) override;

private:
    quint8 typeCode_;
};

} // namespace sim
