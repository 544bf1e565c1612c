#pragma once
// A gimbal with first-generation firmware: the 274-byte parameter block with
// one write code per field, read-all, whole-block write, the system commands
// (restore defaults, save, console open/close), the calibrations with their
// 0x68 result report, the information record 0x71 and the monitor stream 0x6A.

#include <QTimer>

#include "monitorstream.h"
#include "parammemory.h"
#include "personality.h"

namespace sim {

class Gen1Gimbal : public PersonalityHandler
{
    Q_OBJECT
public:
    // A field the host writes with a code of its own.
    struct Field {
        quint8 code;
        quint16 offset;
        quint8 size;  // 1 (int8/uint8) or 4 (float, little-endian)
    };
    static const QList<Field> &fields();
    static QByteArray defaultBlock();
    // The factory block with a few fields tuned away from it (SimConfig::tuned).
    static QByteArray tunedBlock();
    static QByteArray defaultInfo();

    // Motor switch byte of the block: 1 = motors off, anything else = on.
    static constexpr int kMotorOffset = 240;
    static constexpr int kMonitorRecordSize = 73;
    // The result report is sent up to this many more times, this far apart,
    // until the host answers it.
    static constexpr int kReportResends = 3;
    static constexpr int kReportResendMs = 100;

    Gen1Gimbal(DeviceSim &device, const SimConfig &cfg);

    void answerProbe(int code) override;
    void handleFrame(const DeviceSim::Frame &frame) override;

    ParamMemory *memory() override { return &memory_; }
    bool monitorOn() const override { return monitor_.isOn(); }
    QByteArray infoRecord() const override { return info_; }
    void setInfoRecord(const QByteArray &record) override;
    void sendInfoRecord() override;

    // The monitor record at t seconds after the stream was switched on.
    QByteArray monitorRecord(double t) const;

private:
    void handleRequest(const DeviceSim::Frame &frame);
    void systemCommand(const QByteArray &payload);
    void startCalibration(quint8 kind);
    void finishCalibration();
    void resendResult();
    bool motorsOff() const;

    quint8 typeCode_;
    int calibrationDelayMs_;
    QList<int> ignoredSystemSubCodes_;
    ParamMemory memory_;
    QByteArray info_;

    MonitorStream monitor_;

    quint8 calibrationKind_ = 0;
    QTimer calibrationTimer_;
    QByteArray resultPayload_;
    int resendsLeft_ = 0;
    QTimer resendTimer_;
};

} // namespace sim
