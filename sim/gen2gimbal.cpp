#include "gen2gimbal.h"

namespace sim {

namespace {
constexpr quint8 kGen2Func = 0x9A;
constexpr quint8 kProbeSubCode = 0x00;
} // namespace

Gen2Gimbal::Gen2Gimbal(DeviceSim &device, const SimConfig &cfg)
    : PersonalityHandler(device)
    , typeCode_(cfg.typeCode)
{
}

void Gen2Gimbal::answerProbe(int code)
{
    QByteArray payload;
    payload.append(char(kProbeSubCode));
    payload.append(char(code >= 0 ? quint8(code) : typeCode_));
    sendAnswer(kGen2Func, payload);
}

} // namespace sim
