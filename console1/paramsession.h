#pragma once
// The conversation with one first-generation gimbal, without any window: the
// link worker and its watch, the polling, the opening delay and the opening
// and closing requests, the parameter block and the information and monitor
// records as the device last sent them, and what the console asks of the
// device (edits, save, defaults, calibrations, camera, profile and boot-delay
// selections, the motor switch). The console window binds its form to it.

#include "devicesession.h"
#include "monitorview.h"
#include "paramtable.h"

#include <QPair>

class LinkWatch;
class QIODevice;
class SerialWorker;

class ParamSession : public kivo::DeviceSession
{
    Q_OBJECT
public:
    // The port and the device type code the scan identified there.
    ParamSession(const QString &portName, quint8 deviceType, QObject *parent = nullptr);
    ~ParamSession() override;

    // ------------------------------------------------------------ the session
    params::Generation generation() const override { return params::Generation::First; }
    quint8 modelCode() const override { return response(); }
    params::ModelTable modelTable() const override;
    QByteArray block() const override;
    std::optional<quint32> firmware() const override;

    // Waits one second (the gimbal is still settling after the scan), then
    // opens the port and sends the opening requests: the monitor stream on,
    // "console opened", read all.
    void open() override;
    // Withdraws the opening requests still waiting for their answer and the
    // edits waiting for their slot, sends the monitor stream off and "console
    // closing", and waits 200 ms processing events so they go out. Nothing is
    // sent when the port never opened or another device took its place.
    // Nothing goes out after it, not even when the device was away and
    // comes back.
    void close() override;
    // Nothing once the session is closed.
    void readAll() override;
    EditResult writeField(const params::FieldDescription &field, double value) override;
    // The save, waiting for its slot when an earlier one is still out.
    void save() override;
    // Defaults, then a read-all 300 ms later (not when the device went away or
    // the session closed meanwhile).
    void restoreDefaults() override;
    bool isBusy() const override;
    bool isLinkUp() const override;
    QVector<kivo::LiveChannel> liveChannels() const override;

    // ------------------------------------------- what the console window needs
    SerialWorker *worker() const { return worker_; }
    const LinkWatch *linkWatch() const { return linkWatch_; }
    const gen1::ParamBlock &paramBlock() const { return paramBlock_; }
    // The records as received (not clamped).
    const gen1::MonitorRecord &monitorRecord() const { return monitorRecord_; }
    const gen1::InfoRecord &infoRecord() const { return infoRecord_; }
    // The opening delay still runs: the port was never opened.
    bool isOpenPending() const { return openTimer_ != 0; }
    // Another device answered on the port: nothing more goes out.
    bool isReplaced() const { return replaced_; }
    // The closing requests are going out (close() is waiting).
    bool isClosing() const { return closing_; }

    // Queues a request as it stands. Dropped (false) while the same code, or
    // sub-code of the system command, still waits for its answer, and while
    // the device is away: the console's own controls work this way.
    bool send(quint8 func, const QByteArray &payload = QByteArray());

    // The console's own edits, sent at once or dropped as send() is.
    // A row of the parameter table set to a control's value.
    bool editField(int row, double value);
    // A speed-preset radio button chosen.
    bool chooseSpeedPreset(const gen1::RadioChoice &choice);
    // Save (0x63 [02 00]) and the first step of restoring defaults
    // (0x63 [01 00]); the second is readAll(), 300 ms later.
    bool requestSave();
    bool requestDefaults();
    // Switches the motors on or off (not a saved parameter).
    bool setMotors(bool on);
    // Camera preset, active profile slot and boot delay: sent only when they
    // differ from what the device was last told or last reported; false when
    // there was nothing to send or it was dropped.
    bool selectCamera(int index);
    bool selectProfile(int slot);
    bool setBootDelay(int seconds);
    // The simple calibrations; the device reports with calibrationResult().
    bool startGyroCalibration();
    bool startAccelerometerCalibration();
    // A profile file written into the device's working memory with the given
    // slot (see gen1::loadProfile). False, and nothing sent, for a file
    // shorter than a block (its bytes stay in the block as they were read).
    bool writeProfile(QIODevice &file, quint8 slot);

signals:
    // A monitor record arrived; monitorRecord() holds it.
    void monitorRecordRead();
    // The device reported the result of a simple calibration.
    void calibrationResult(quint8 code);
    // The block read again after the device came back arrived: the
    // conversation is where it was before the loss.
    void linkResumed();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    // A request slot: the function code, or 0x100 + sub-code for the system
    // command.
    static int slotOf(quint8 func, const QByteArray &payload);
    bool slotBusy(int slot) const;
    EditResult sendOrWait(quint8 func, const QByteArray &payload);
    void sendWaiting();
    void received(quint8 func, quint16 length);
    void emitLiveRecord();
    void openPort();
    void sendOpeningRequests();
    void lost();
    void restored();
    void deviceReplaced(const QString &port, quint8 response, bool secondGeneration);
    void startPolling();
    void stopPolling();
    void pollLink();

    SerialWorker *worker_;
    LinkWatch *linkWatch_;
    const params::ModelTable table_;
    gen1::ParamBlock paramBlock_;
    gen1::MonitorRecord monitorRecord_;
    gen1::InfoRecord infoRecord_;
    bool hasBlock_ = false;
    bool hasInfo_ = false;
    int openTimer_ = 0;
    int pollTimer_ = 0;            // runs while the worker has work, once the port is open
    bool polling_ = false;
    bool everOpened_ = false;      // the opening requests went out once
    bool reconnecting_ = false;    // reading the parameters again after a reconnect
    bool replaced_ = false;
    bool closing_ = false;
    bool closed_ = false;
    // Requests waiting for their busy slot, by slot, in the order they came.
    QVector<QPair<int, QPair<quint8, QByteArray>>> waiting_;
};
