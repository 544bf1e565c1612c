#pragma once
// The conversation with one second-generation gimbal, without any window: the
// link worker polled every millisecond, the watch over its port, the opening
// and closing requests, the parameter block and the live-data and
// information records as last received, and every request the console makes
// (edits, save, defaults, calibrations, the selectors and switches). The
// console window binds its form to it; a headless command or the backup code
// drives it alike.
//
// The wire is the console's: the port opens one second after open(); the
// opening requests are console attached, live data as wanted and read all;
// edits wait for their slot by sub-code and axis; close() withdraws what the
// opening asked and sends console detached and live data off, with a grace
// of 200 ms for them to go out.

#include "autoturnrecords.h"
#include "autoturntable.h"
#include "devicesession.h"

#include <QByteArray>
#include <QMap>
#include <QString>

class AutoturnWorker;
class LinkWatch;
class QTimer;

class AutoturnSession : public kivo::DeviceSession
{
    Q_OBJECT
public:
    // deviceType is the type byte the device answered the scan's probe with.
    AutoturnSession(const QString &portName, quint8 deviceType, QObject *parent = nullptr);
    ~AutoturnSession() override;

    params::Generation generation() const override { return params::Generation::Second; }
    quint8 modelCode() const override { return deviceType_; }
    // An Orb and an OrbSpan answer the probe alike: an Orb's model is known
    // once its first information record has told them apart.
    bool modelKnown() const override;
    params::ModelTable modelTable() const override { return gen2::modelTable(deviceType_); }
    // The mirror as long as the last block the device reported (189 bytes
    // for the short form: what lies beyond it the device did not send).
    QByteArray block() const override;
    std::optional<quint32> firmware() const override;

    void open() override;
    void close() override;
    void readAll() override;
    EditResult writeField(const params::FieldDescription &field, double value) override;
    // Save and defaults go out as the console's buttons send them: a request
    // already pending drops the repeat. Edits just written go out in the
    // order of their sub-codes, not of the calls: wait until isBusy() is
    // false before saving them.
    void save() override;
    void restoreDefaults() override;
    bool isBusy() const override;
    bool isLinkUp() const override;
    QVector<kivo::LiveChannel> liveChannels() const override;

    // ---- what the console window uses besides

    AutoturnWorker *worker() const { return worker_; }
    const gen2::ParamBlock &params() const { return params_; }
    const gen2::MonitorBlock &monitor() const { return monitor_; }
    const gen2::InfoBlock &info() const { return info_; }
    // The console's own edit of a table control: the mirror takes the value,
    // the request waits for its slot when that is busy. Refused only while
    // the device is away (the mirror keeps the value all the same).
    EditResult editControl(const gen2::ParamField &field, double value);
    // The live-data switch (the console's monitor box): sent now, and asked
    // for again whenever the conversation opens.
    void setLiveDataWanted(bool on);
    bool liveDataWanted() const { return liveDataWanted_; }
    void switchMotors(bool on);
    // The selectors: a value the device already holds sends nothing.
    void selectCamera(int index);
    void selectProfile(int index);
    void selectBootDelay(int index);
    void startAutoturn();
    void factoryReset();
    // Simple and hexahedral calibrations (1 hexahedral, 2 accelerometer,
    // 3 gyroscope; results through calibrationResult) and the angle
    // calibrations (old-type code 0x79 mechanical, 0x7A electrical; axis 2
    // pitch, 3 roll, 4 yaw; results through angleCalibrationResult).
    void startCalibration(quint8 kind);
    void startAngleCalibration(quint8 func, quint8 axis);

signals:
    void calibrationResult(quint8 kind, quint8 result);
    // An old-type frame of the device (the angle calibrations answer so):
    // its code and payload.
    void angleCalibrationResult(quint8 func, QByteArray payload);

private:
    void openPort();
    void sendOpeningRequests();
    void pollLink();
    void send(const QByteArray &payload);
    EditResult sendKept(const QByteArray &payload, int key);
    void retryDeferred();
    void report(quint8 func, quint16 length);
    void oldTypeReport(quint8 func, const QByteArray &payload);
    void takeInfo(const QByteArray &data);
    void takeMonitor(const QByteArray &data);
    void onLinkLost();
    void onLinkRestored();
    void deviceReplaced(const QString &port, quint8 response, bool secondGeneration);

    AutoturnWorker *worker_;
    LinkWatch *linkWatch_;
    QTimer *openTimer_;
    QTimer *pollClock_ = nullptr;  // the 1 ms poll, made when the port is first opened
    quint8 deviceType_;
    quint8 openedAs_;                 // the type byte the device identified itself with
    bool portTried_ = false;          // the open delay ran out: the port was (or is being) opened
    bool opened_ = false;             // the port opened once
    bool closed_ = false;
    bool infoSeen_ = false;           // an information record has told Orb from OrbSpan
    bool modelCheckPending_ = false;  // the next information record is of a returned device
    bool replaced_ = false;           // another device is on the port: nothing more goes out
    bool liveDataWanted_ = true;
    int blockRetries_ = 0;
    int blockLength_ = 0;             // of the last block accepted; 0: none yet

    gen2::ParamBlock params_;
    gen2::MonitorBlock monitor_;
    gen2::InfoBlock info_;
    QMap<int, QByteArray> deferred_;  // edits waiting for their slot, by sub-code and axis
};
