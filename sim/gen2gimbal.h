#pragma once
// A gimbal with second-generation firmware: one command code 0x9A with a
// sub-code per command. It keeps a parameter block (the full 204-byte form, or
// the short 189-byte form of older Fern2 firmware), applies every edit the
// console sends, reports the block on read-all (sub-code 0x16), restores
// defaults, saves to its non-volatile copy, switches its motors and its
// live-data stream (0x1E), reports device information (0x20) and answers the
// calibrations: simple and hexahedral through its 0x1C report, mechanical and
// electrical angles through old-type frames 0x79 and 0x7A. The bytes 0x00 the
// host writes between frames are skipped like any noise before a sync byte.

#include <QElapsedTimer>
#include <QTimer>

#include "monitorstream.h"
#include "parammemory.h"
#include "personality.h"

namespace sim {

class Gen2Gimbal : public PersonalityHandler
{
    Q_OBJECT
public:
    static constexpr int kBlockSize = 204;
    static constexpr int kShortBlockSize = 189;
    static constexpr int kMonitorSize = 112;
    static constexpr int kInfoSize = 14;

    Gen2Gimbal(DeviceSim &device, const SimConfig &cfg);

    // An answer frame 0x9A with two bytes: sub-code 0 (a code no command uses,
    // so no pending request of the host is freed by it) and the type byte.
    void answerProbe(int code) override;
    void handleFrame(const DeviceSim::Frame &frame) override;
    void linkReset() override;

    ParamMemory *memory() override { return &memory_; }
    bool monitorOn() const override { return monitor_.isOn(); }
    QByteArray infoRecord() const override { return info_; }
    void setInfoRecord(const QByteArray &record) override;
    void sendInfoRecord() override;

    // Factory block of a model; Orb-type devices keep an inception speed at 144.
    static QByteArray defaultBlock(quint8 typeCode, int size = kBlockSize);
    // The factory block with a few fields tuned away from it (SimConfig::tuned).
    static QByteArray tunedBlock(quint8 typeCode, int size = kBlockSize);
    // The live-data record at t seconds after the stream was switched on.
    QByteArray monitorRecord(double t) const;
    bool motorsOn() const { return motorsOn_; }

private:
    void handleCommand(const QByteArray &p);
    bool applyEdit(quint8 sub, const QByteArray &p);
    void sendBlock();
    void startCalibration(quint8 kind);
    void finishCalibration();
    void startAngleCalibration(quint8 func, quint8 axis);
    void finishAngleCalibration();
    void report(const QByteArray &payload);   // a device report 0x9A
    void acknowledge(quint8 sub);

    quint8 typeCode_;
    int calibrationDelayMs_;
    ParamMemory memory_;
    QByteArray info_;
    bool motorsOn_ = true;
    quint8 calibratedBits_ = 0x07;  // sensor ready, accelerometer and gyroscope calibrated

    MonitorStream monitor_;

    quint8 calibrationKind_ = 0;
    QTimer calibrationTimer_;
    quint8 angleFunc_ = 0;
    quint8 angleAxis_ = 0;
    QTimer angleTimer_;
    QElapsedTimer angleStarted_;
};

} // namespace sim
