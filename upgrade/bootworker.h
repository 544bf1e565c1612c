#pragma once
// The upgrade worker: lives in a thread of its own and wires the boot-loader
// conversation (LoaderSession, pure) to the serial port and its timers, and
// the update-server client (UpdateClient) to the network. The window talks to
// it only through signals.

#include "bootcommands.h"
#include "bootimage.h"
#include "linkclock.h"
#include "loadersession.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <array>

class QSerialPort;

namespace boot {
class UpdateClient;
}

class BootWorker : public QObject, private boot::LoaderSink
{
    Q_OBJECT
public:
    enum SerialState {
        Idle = boot::LoaderSession::Idle,
        ReadingBoardInfo = boot::LoaderSession::ReadingBoardInfo,
        SendingHeader = boot::LoaderSession::SendingHeader,
        Transfer = boot::LoaderSession::Transfer,
        TransferOld = boot::LoaderSession::TransferOld,
        AwaitEndAck = boot::LoaderSession::AwaitEndAck,
        AwaitFinalAck = boot::LoaderSession::AwaitFinalAck,
    };

    static constexpr int kWatchdogMs = 100;

    BootWorker(const QString &family, quint8 channel, QObject *parent = nullptr);
    ~BootWorker() override;

    // Seams for the tests; set before the worker moves to its thread.
    void setClock(kivo::LinkClock clock) { clock_ = std::move(clock); }
    void setNetworkTimeoutMs(int ms);
    void setRequestDeadlinesMs(int textMs, int imageMs);
    void setLoaderSilenceMs(int ms) { session_.setSilenceLimitMs(ms); }

    // Seams for the fuzzing harness: bytes as one read from the loader
    // delivers them; the transfer of an image body as if it had been
    // downloaded and its digest checked (false when the image is refused);
    // the 1 ms pauses switched off.
    void receiveLoaderBytes(const QByteArray &bytes);
    bool beginTransferOf(const QByteArray &body);
    void setPauses(bool on) { pauses_ = on; }

    QString baseUrl() const;
    int serialState() const { return session_.state(); }

signals:
    void bootWorker2WinSignal(BootWork2WinCmd cmd, QString text);
    void board_info_show(QString hw_type, quint32 current_fw_ver, quint8 boards);
    void newest_version_show(QString newest_version);
    void release_note_show(QString release_note);

public slots:
    void serialDataHandler();
    void bootWin2WorkerSlot(BootWin2WorkCmd cmd, QString text);
    void deviceGone();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void createPort();
    void openPort(const QString &name);
    void closePort();
    void startUpgrade();
    void firmwareVerified(const QByteArray &body);
    bool takeImage(const QByteArray &body);
    void startTransfer();

    // boot::LoaderSink
    void write(const quint8 *data, int size, int pauseMs) override;
    void boardInfo(const boot::BoardInfo &info) override;
    void progress(int percent) override;
    void complete() override;
    void error(const char *key) override;
    void startPacing() override;
    void stopPacing() override;
    void waiting(int seconds, bool writing) override;

    void pauseMs(int ms);
    void report(BootWork2WinCmd cmd, const QString &text = QString());
    void stopTimer(int &id);
    void watch();

    QString family_;
    QSerialPort *serialPort_ = nullptr;
    boot::UpdateClient *client_ = nullptr;
    boot::LoaderSession session_;

    std::array<quint8, boot::kImageCapacity> image_;
    int imageSize_ = 0;
    boot::ImageLayout layout_;

    int transferStartTimerId_ = 0;
    int blockTimerId_ = 0;
    int watchdogTimerId_ = 0;

    kivo::LinkClock clock_;
    bool pauses_ = true;
};
