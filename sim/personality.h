#pragma once
// The behaviour of one kind of simulated device. DeviceSim owns the wire and
// answers the identification probe's faults; a PersonalityHandler decides what
// the device says and does. New device kinds (the second-generation command
// set, the boot-loader transfer) grow here as handlers of their own.

#include <QByteArray>
#include <QObject>

#include <memory>

#include "devicesim.h"

namespace sim {

class ParamMemory;

class PersonalityHandler : public QObject
{
    Q_OBJECT
public:
    explicit PersonalityHandler(DeviceSim &device);
    ~PersonalityHandler() override;

    // Answers the identification probe. code >= 0 replaces the byte by which
    // the device names itself (a fault the simulator can be told to make).
    virtual void answerProbe(int code) = 0;
    // Every frame except the probe.
    virtual void handleFrame(const DeviceSim::Frame &frame);
    // Every chunk of bytes read from the wire, before its frames are handled;
    // for byte protocols that are not framed.
    virtual void handleBytes(const QByteArray &bytes);
    // The other end opened or closed the port.
    virtual void linkReset();
    // True while the device speaks an unframed byte protocol: DeviceSim then
    // looks for no frames in what it receives.
    virtual bool rawMode() const;

    virtual ParamMemory *memory();
    virtual bool monitorOn() const;
    virtual QByteArray infoRecord() const;
    virtual void setInfoRecord(const QByteArray &record);
    virtual void sendInfoRecord();

protected:
    void sendRequest(quint8 func, const QByteArray &payload);  // a device report
    void sendAnswer(quint8 func, const QByteArray &payload = {});

    DeviceSim &device_;
};

std::unique_ptr<PersonalityHandler> makePersonality(DeviceSim &device, const SimConfig &cfg);

} // namespace sim
