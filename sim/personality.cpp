/*
 * Gives PersonalityHandler do-nothing defaults for its optional hooks, plus helpers that send
 * frames through the owning DeviceSim. It also has a factory that builds the concrete handler
 * named by the configured personality.
 */
#include "personality.h"

#include "bootloader.h"
#include "gen1gimbal.h"
#include "gen2gimbal.h"

namespace sim {

PersonalityHandler::PersonalityHandler(DeviceSim &device)
    : device_(device)
{
}

PersonalityHandler::~PersonalityHandler() = default;

void PersonalityHandler::handleFrame(const DeviceSim::Frame &) {}
void PersonalityHandler::handleBytes(const QByteArray &) {}
void PersonalityHandler::linkReset() {}
bool PersonalityHandler::rawMode() const { return false; }
ParamMemory *PersonalityHandler::memory() { return nullptr; }
bool PersonalityHandler::monitorOn() const { return false; }
QByteArray PersonalityHandler::infoRecord() const { return {}; }
void PersonalityHandler::setInfoRecord(const QByteArray &) {}
void PersonalityHandler::sendInfoRecord() {}

// Requests and answers differ only in the frame kind byte; func and payload go to
// DeviceSim::sendFrame as given.
void PersonalityHandler::sendRequest(quint8 func, const QByteArray &payload)
{
    device_.sendFrame(quint8(kivo::FrameKind::Request), func, payload);
}

void PersonalityHandler::sendAnswer(quint8 func, const QByteArray &payload)
{
    device_.sendFrame(quint8(kivo::FrameKind::Answer), func, payload);
}

std::unique_ptr<PersonalityHandler> makePersonality(DeviceSim &device, const SimConfig &cfg)
{
    switch (cfg.personality) {
    case Personality::Gen1Gimbal:
        return std::make_unique<Gen1Gimbal>(device, cfg);
    case Personality::Gen2Gimbal:
        return std::make_unique<Gen2Gimbal>(device, cfg);
    // The three loader personalities share BootLoader and differ only in the Variant passed.
    case Personality::LoaderCurrent:
        return std::make_unique<BootLoader>(device, BootLoader::Variant::Current, cfg);
    case Personality::LoaderDovad:
        return std::make_unique<BootLoader>(device, BootLoader::Variant::Dovad, cfg);
    case Personality::LoaderOld:
        return std::make_unique<BootLoader>(device, BootLoader::Variant::Old, cfg);
    }
    // Reached only for a Personality value outside the listed cases, such as one cast from an
    // out-of-range integer; it falls back to Gen1Gimbal.
    return std::make_unique<Gen1Gimbal>(device, cfg);
}

} // namespace sim
