#pragma once
// The upgrade worker: owns the serial port to the boot loader, the network
// access to the update server and the image buffers; identifies the board,
// asks the server for the newest firmware and its release note, and on the
// window's command downloads, checks and transfers the image block by block.
// Lives in a thread of its own; the window talks to it only through signals.

#include "bootcommands.h"
#include "bootimage.h"
#include "linkclock.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <array>

class QNetworkAccessManager;
class QNetworkReply;
class QSerialPort;

class BootWorker : public QObject
{
    Q_OBJECT
public:
    enum SerialState {
        Idle = 0,
        ReadingBoardInfo = 1,
        SendingHeader = 2,
        Transfer = 3,
        TransferOld = 4,
        AwaitEndAck = 5,
        AwaitFinalAck = 6,
    };

    // A request the server does not answer ends like a network error after this.
    static constexpr int kNetworkTimeoutMs = 30000;
    // A loader that says nothing for this long while it is being identified or
    // in the middle of a transfer (a block takes about 180 ms on the line) is
    // reported as silent.
    static constexpr int kLoaderSilenceMs = 5000;
    static constexpr int kWatchdogMs = 100;

    BootWorker(const QString &family, quint8 channel, QObject *parent = nullptr);
    ~BootWorker() override;

    // Seams for the tests; set before the worker moves to its thread.
    void setClock(kivo::LinkClock clock) { clock_ = std::move(clock); }
    void setNetworkTimeoutMs(int ms) { networkTimeoutMs_ = ms; }
    void setLoaderSilenceMs(int ms) { loaderSilenceMs_ = ms; }
    // Design choice: a block's first 200 bytes go out at once rather than on
    // the first 10 ms tick; the loader cannot tell, and the transfer gains
    // about 5 % of the line rate (docs/performance.md). Off: every chunk waits
    // for its tick.
    void setImmediateFirstChunk(bool on) { immediateFirstChunk_ = on; }

    // Seams for the fuzzing harness: bytes as one read from the loader
    // delivers them; the transfer of an image body as if it had been
    // downloaded and its digest checked (false when the image is refused);
    // the 1 ms pauses switched off.
    void receiveLoaderBytes(const QByteArray &bytes);
    bool beginTransferOf(const QByteArray &body);
    void setPauses(bool on) { pauses_ = on; }

    QString baseUrl() const { return baseUrl_; }
    int serialState() const { return serialState_; }

signals:
    void bootWorker2WinSignal(BootWork2WinCmd cmd, QString text);
    void board_info_show(QString hw_type, quint32 current_fw_ver, quint8 boards);
    void newest_version_show(QString newest_version);
    void release_note_show(QString release_note);

public slots:
    void serialDataHandler();
    void bootWin2WorkerSlot(BootWin2WorkCmd cmd, QString text);
    void kivofinishedSlot(QNetworkReply *reply);
    void updateDownloadProgress(qint64 bytesReceived, qint64 bytesTotal);
    void deviceGone();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void createPort();
    void openPort(const QString &name);
    void closePort();

    void requestNewestVersion();
    void requestReleaseNote();
    void requestMd5();
    void requestFirmware();
    void sendRequest(const QString &name);
    void firmwareArrived(QNetworkReply *reply);

    void startTransfer();
    void handleByte(quint8 b, bool *dropRest);
    void readBoardInfoByte(quint8 b, bool *dropRest);
    void sendBlock();
    void startPacing(int total);
    void pacingStep();
    void stopPacing();
    void finishTransfer();
    void failTransfer(const char *key);

    void writeBytes(const quint8 *data, int size);
    void writeByte(quint8 b);
    void pauseMs(int ms);
    void report(BootWork2WinCmd cmd, const QString &text = QString());
    void error(const char *key);
    int startOneShot(int ms);
    void stopTimer(int &id);
    bool awaitsLoader() const;  // identifying, or in a transfer: the loader must answer
    void touchLoader();

    QString family_;
    quint8 moduleByte_ = 0;
    QString baseUrl_;
    QSerialPort *serialPort_ = nullptr;
    QNetworkAccessManager *network_ = nullptr;
    QNetworkReply *currentReply_ = nullptr;
    QString requestName_;
    int serialState_ = Idle;

    std::array<quint8, boot::kSequenceCapacity> sendSequence_;
    int sendLength_ = 0;
    int sendPos_ = 0;
    std::array<quint8, boot::kRecordSize> record_;
    quint8 recordCount_ = 0;
    QString hwType_;
    QByteArray expectedMd5_;
    quint32 firmwareVersion_ = 0;
    quint8 finalWord_[boot::kFinalWordSize] = {};
    std::array<quint8, boot::kBlockWithCheck> block_;
    std::array<quint8, boot::kImageCapacity> image_;
    int imageSize_ = 0;
    boot::ImageLayout layout_;
    int sectionBlocksLeft_ = 0;  // blocks of the current section not yet asked for

    int releaseNoteTimerId_ = 0;
    int downloadTimerId_ = 0;
    int transferStartTimerId_ = 0;
    int blockTimerId_ = 0;
    int watchdogTimerId_ = 0;
    int blockTotal_ = 0;
    int blockRemaining_ = 0;

    kivo::LinkClock clock_;
    qint64 lastLoaderActivity_ = 0;
    int networkTimeoutMs_ = kNetworkTimeoutMs;
    int loaderSilenceMs_ = kLoaderSilenceMs;
    bool immediateFirstChunk_ = true;
    bool downloadTooLarge_ = false;
    // The transfer completed: the user now powers the device off or unplugs
    // it, which is no failure.
    bool completed_ = false;
    bool pauses_ = true;
};
