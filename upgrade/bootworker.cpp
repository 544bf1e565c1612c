#include "bootworker.h"

#include "bootmessages.h"
#include "linkwatch.h"
#include "updateconfig.h"
#include "upgradelog.h"
#include "appglobals.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSerialPort>
#include <QThread>
#include <QTime>
#include <QTimerEvent>
#include <QUrl>

namespace {

QString hexBytes(const QByteArray &bytes)
{
    QString s;
    s.reserve(bytes.size() * 3);
    for (const char c : bytes)
        s += QString::number(quint8(c), 16) + QLatin1Char(' ');
    return s;
}

} // namespace

BootWorker::BootWorker(const QString &family, quint8 channel, QObject *parent)
    : QObject(parent)
    , family_(family)
    , baseUrl_(boot::updateBaseUrl(channel))
    , clock_(&kivo::monotonicMs)
{
    qRegisterMetaType<BootWin2WorkCmd>("BootWin2WorkCmd");
    qRegisterMetaType<BootWork2WinCmd>("BootWork2WinCmd");
    // Design choice: the buffers are cleared once here, so no run can ever read
    // bytes left over from somewhere else.
    sendSequence_.fill(0);
    record_.fill(0);
    block_.fill(0);
    image_.fill(0);
    network_ = new QNetworkAccessManager(this);
    connect(network_, SIGNAL(finished(QNetworkReply*)), this, SLOT(kivofinishedSlot(QNetworkReply*)));
}

BootWorker::~BootWorker()
{
    delete serialPort_;
}

// ---------------------------------------------------------------------------
// Commands

void BootWorker::bootWin2WorkerSlot(BootWin2WorkCmd cmd, QString text)
{
    switch (cmd) {
    case CreatePort:
        createPort();
        break;
    case OpenPort:
        openPort(text);
        break;
    case ClosePort:
        closePort();
        break;
    case StartUpgrade:
        requestMd5();
        break;
    }
}

void BootWorker::createPort()
{
    if (serialPort_)
        return;
    serialPort_ = new QSerialPort();
    connect(serialPort_, SIGNAL(readyRead()), this, SLOT(serialDataHandler()));
    // An unplugged device is noticed at once; the window's commands open the
    // port again, not the watch.
    auto *watch = new LinkWatch(serialPort_, this, false);
    connect(watch, SIGNAL(lost(QString)), this, SLOT(deviceGone()));
}

void BootWorker::openPort(const QString &name)
{
    if (!serialPort_)
        return;
    if (serialPort_->isOpen())
        serialPort_->close();
    // A new identification: nothing of an earlier transfer may go on writing.
    stopPacing();
    stopTimer(watchdogTimerId_);
    stopTimer(transferStartTimerId_);
    serialPort_->setPortName(name);
    serialPort_->setBaudRate(QSerialPort::Baud115200);
    serialPort_->setDataBits(QSerialPort::Data8);
    serialPort_->setParity(QSerialPort::NoParity);
    serialPort_->setStopBits(QSerialPort::OneStop);
    serialPort_->setFlowControl(QSerialPort::NoFlowControl);
    completed_ = false;
    // Design choice: a port that does not open is reported, so the window
    // (and the headless run) does not wait for ever.
    if (!serialPort_->open(QIODevice::ReadWrite)) {
        qCDebug(lcUpgrade) << "cannot open" << name << serialPort_->errorString();
        serialPort_->clearError();
        serialState_ = Idle;
        error(boot::kErrorCannotOpenPort);
        return;
    }
    recordCount_ = 0;
    qCDebug(lcUpgrade) << "send cmd" << boot::kQueryBoardInfo;
    writeByte(boot::kQueryBoardInfo);
    serialState_ = ReadingBoardInfo;
    // A loader that never answers the query is caught by the same watchdog as
    // one that falls silent during the transfer.
    touchLoader();
    watchdogTimerId_ = startTimer(kWatchdogMs, Qt::CoarseTimer);
}

void BootWorker::deviceGone()
{
    qCDebug(lcUpgrade) << "device gone" << (completed_ ? "after the upgrade" : "");
    if (completed_)
        return;  // powered off or unplugged once done, as the user is told to
    // The watch has closed the port. Whatever the worker was doing with the
    // device ends with a clear error, during identification as during the
    // transfer, and so does what it was asking the server for that device.
    stopTimer(releaseNoteTimerId_);
    stopTimer(downloadTimerId_);
    stopTimer(transferStartTimerId_);
    if (QNetworkReply *reply = currentReply_) {
        currentReply_ = nullptr;  // its end is no longer waited for
        reply->abort();
    }
    failTransfer(boot::kErrorDeviceDisconnected);
}

void BootWorker::closePort()
{
    if (serialPort_ && serialPort_->isOpen()) {
        // Nothing more is written, and a loader that can no longer answer is
        // not reported as silent.
        stopPacing();
        stopTimer(watchdogTimerId_);
        serialPort_->close();
    }
}

// ---------------------------------------------------------------------------
// Update server

void BootWorker::sendRequest(const QString &name)
{
    QByteArray record(reinterpret_cast<const char *>(record_.data()), boot::recordSize(family_));
    const QString url = boot::requestUrl(baseUrl_, name, hwType_, kivo::languageCode, boot::infoHex(record));
    QNetworkRequest request{QUrl(url)};
    // A server that never answers ends in the same error as a broken network.
    request.setTransferTimeout(networkTimeoutMs_);
    requestName_ = name;
    qCDebug(lcServer) << "GET" << url;
    currentReply_ = network_->get(request);
}

void BootWorker::requestNewestVersion()
{
    sendRequest(QStringLiteral("get_newest_version"));
}

void BootWorker::requestReleaseNote()
{
    sendRequest(QStringLiteral("get_release_note"));
}

void BootWorker::requestMd5()
{
    if (boot::recordSize(family_) == 0)
        return;
    if (!serialPort_ || !serialPort_->isOpen()) {
        error(boot::kErrorDeviceDisconnected);  // gone since it was identified
        return;
    }
    sendRequest(QStringLiteral("get_md5"));
    report(LoadProgress, QStringLiteral("0"));
}

void BootWorker::requestFirmware()
{
    if (boot::recordSize(family_) == 0)
        return;
    downloadTooLarge_ = false;
    sendRequest(QStringLiteral("download_firmware"));
    connect(currentReply_, SIGNAL(downloadProgress(qint64,qint64)), this,
            SLOT(updateDownloadProgress(qint64,qint64)));
}

void BootWorker::updateDownloadProgress(qint64 bytesReceived, qint64 bytesTotal)
{
    if (bytesReceived > boot::kImageCapacity || bytesTotal > boot::kImageCapacity) {
        // More than the image buffer holds: stop the download now rather than
        // keep a body we will refuse anyway.
        if (currentReply_ && sender() == currentReply_ && !downloadTooLarge_) {
            downloadTooLarge_ = true;
            currentReply_->abort();
        }
        return;
    }
    const QString percent = boot::downloadPercent(bytesReceived, bytesTotal);
    if (!percent.isEmpty())
        report(LoadProgress, percent);
}

void BootWorker::kivofinishedSlot(QNetworkReply *reply)
{
    reply->deleteLater();
    if (reply != currentReply_)
        return;  // a reply we no longer wait for
    currentReply_ = nullptr;
    const bool failed = reply->error() != QNetworkReply::NoError;
    qCDebug(lcServer) << requestName_ << "reply:" << reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt()
                      << (failed ? reply->errorString() : QStringLiteral("ok")) << reply->bytesAvailable() << "bytes";
    if (requestName_ == QLatin1String("get_newest_version")) {
        if (failed) {
            error(boot::kErrorCannotGetVersion);
            return;
        }
        emit newest_version_show(boot::bodyText(reply->readAll()));
        releaseNoteTimerId_ = startOneShot(2);
    } else if (requestName_ == QLatin1String("get_release_note")) {
        if (failed) {
            error(boot::kErrorCannotGetRelease);
            return;
        }
        emit release_note_show(boot::bodyText(reply->readAll()));
        report(ServerConnected);
    } else if (requestName_ == QLatin1String("get_md5")) {
        if (failed) {
            error(boot::kErrorCannotGetMd5);
            return;
        }
        expectedMd5_ = reply->readAll();
        if (boot::isNoFirmwareReply(expectedMd5_)) {
            error(boot::kErrorNoSuchFirmware);
            return;
        }
        downloadTimerId_ = startOneShot(2);
    } else if (requestName_ == QLatin1String("download_firmware")) {
        firmwareArrived(reply);
    }
}

void BootWorker::firmwareArrived(QNetworkReply *reply)
{
    if (downloadTooLarge_) {
        error(boot::kErrorImageTooLarge);
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        // Reported, so the window does not stay on "Loading Firmware..." for ever.
        error(boot::kErrorCannotGetFirmware);
        return;
    }
    const QByteArray body = reply->readAll();
    if (!boot::digestMatches(body, expectedMd5_)) {
        error(boot::kErrorMd5CheckFail);
        return;
    }
    // An image that cannot be sent whole is refused before the loader sees a byte.
    const QString refusal = boot::readImage(body, &layout_);
    if (!refusal.isEmpty()) {
        emit bootWorker2WinSignal(UpgradeError, refusal);
        return;
    }
    report(UpgradeProgress, QStringLiteral("0"));
    memcpy(image_.data(), body.constData(), size_t(body.size()));
    imageSize_ = body.size();
    memcpy(finalWord_, layout_.finalWord, sizeof finalWord_);
    transferStartTimerId_ = startOneShot(2);
}

// ---------------------------------------------------------------------------
// Boot loader

void BootWorker::serialDataHandler()
{
    if (!serialPort_)
        return;
    const QByteArray bytes = serialPort_->readAll();
    qCDebug(lcUpgrade).noquote() << QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz"))
                              << "V the serial receive Data:" << serialState_ << hexBytes(bytes);
    receiveLoaderBytes(bytes);
}

void BootWorker::receiveLoaderBytes(const QByteArray &bytes)
{
    bool dropRest = false;
    for (int i = 0; i < bytes.size() && !dropRest; ++i)
        handleByte(quint8(bytes[i]), &dropRest);
}

bool BootWorker::beginTransferOf(const QByteArray &body)
{
    if (!boot::readImage(body, &layout_).isEmpty())
        return false;
    memcpy(image_.data(), body.constData(), size_t(body.size()));
    imageSize_ = body.size();
    memcpy(finalWord_, layout_.finalWord, sizeof finalWord_);
    startTransfer();
    return true;
}

void BootWorker::handleByte(quint8 b, bool *dropRest)
{
    if (awaitsLoader())
        touchLoader();
    switch (serialState_) {
    case ReadingBoardInfo:
        readBoardInfoByte(b, dropRest);
        return;
    case SendingHeader: {
        qCDebug(lcUpgrade) << "Iap Start";
        if (sendPos_ >= sendLength_)
            return;
        // Any byte acknowledges the section number: the block count follows.
        const quint8 count = sendSequence_[size_t(sendPos_)];
        writeBytes(&count, 1);
        ++sendPos_;
        sectionBlocksLeft_ = count;
        serialState_ = boot::isOldLoader(family_) ? TransferOld : Transfer;
        return;
    }
    case Transfer:
        if (b == boot::kNextBlock) {
            sendBlock();
        } else if (b == boot::kResendBlock) {
            if (blockTotal_ > 0)
                startPacing(blockTotal_);
        } else if (b == boot::kSectionDone) {
            if (sendPos_ >= sendLength_) {
                stopPacing();
                pauseMs(1);
                qCDebug(lcUpgrade) << "send cmd" << boot::kTransferEnd;
                writeByte(boot::kTransferEnd);
                serialState_ = AwaitEndAck;
            } else {
                qCDebug(lcUpgrade) << "send cmd" << sendSequence_[size_t(sendPos_)];
                writeByte(sendSequence_[size_t(sendPos_)]);
                ++sendPos_;
                serialState_ = SendingHeader;
            }
        }
        return;
    case TransferOld:
        if (b == boot::kSectionDone) {
            if (sendPos_ >= sendLength_) {
                stopPacing();
                pauseMs(1);
                writeByte(boot::kOldTransferEnd);
                pauseMs(1);
                writeBytes(finalWord_, boot::kFinalWordSize);
                finishTransfer();
            } else {
                writeBytes(&sendSequence_[size_t(sendPos_)], 1);
                ++sendPos_;
                serialState_ = SendingHeader;
            }
        } else {
            sendBlock();
        }
        return;
    case AwaitEndAck:
        if (b == boot::kNextBlock) {
            pauseMs(1);
            writeBytes(finalWord_, boot::kFinalWordSize);
            serialState_ = AwaitFinalAck;
        }
        return;
    case AwaitFinalAck:
        if (b == boot::kNextBlock)
            finishTransfer();
        return;
    default:
        return;  // Idle: nothing is expected
    }
}

void BootWorker::readBoardInfoByte(quint8 b, bool *dropRest)
{
    const int size = boot::recordSize(family_);
    if (size == 0)
        return;  // a family without a record: nothing to collect (and nowhere to put it)
    if (recordCount_ != 0)
        record_[size_t(recordCount_ - 1)] = b;  // the leading byte is counted, not kept
    ++recordCount_;
    if (recordCount_ != size + 1)
        return;
    recordCount_ = 0;
    const boot::BoardInfo info = boot::decodeBoardInfo(family_, record_.data());
    if (!info.ok) {
        stopTimer(watchdogTimerId_);  // the loader did answer: no second error for silence
        error(boot::kErrorWrongKivoType);
        // The gimbal loader's record ends the read; the hand controller's
        // following bytes start a new record.
        if (size == boot::kRecordSize)
            *dropRest = true;
        return;
    }
    hwType_ = info.hwType;
    firmwareVersion_ = info.version;
    moduleByte_ = info.modules;
    emit board_info_show(hwType_, firmwareVersion_, moduleByte_);
    serialState_ = Idle;
    requestNewestVersion();
}

void BootWorker::startTransfer()
{
    if (!serialPort_ || !serialPort_->isOpen()) {
        error(boot::kErrorDeviceDisconnected);
        return;
    }
    sendLength_ = boot::buildSendSequence(image_.data(), imageSize_, layout_, sendSequence_.data(),
                                          boot::kSequenceCapacity);
    if (sendLength_ <= 0) {
        sendLength_ = 0;
        error(boot::kErrorImageDamaged);
        return;
    }
    sendPos_ = 0;
    blockTotal_ = 0;
    sectionBlocksLeft_ = 0;
    qCDebug(lcUpgrade) << "send cmd" << sendSequence_[0];
    writeByte(sendSequence_[0]);
    sendPos_ = 1;
    serialState_ = SendingHeader;
    touchLoader();
    stopTimer(watchdogTimerId_);
    watchdogTimerId_ = startTimer(kWatchdogMs, Qt::CoarseTimer);
}

void BootWorker::sendBlock()
{
    // Design choice: a loader that asks for more blocks than its section has
    // gets nothing; no byte beyond the section (or the sequence) goes out.
    if (sectionBlocksLeft_ <= 0 || sendPos_ + boot::kBlockSize > sendLength_) {
        qCDebug(lcUpgrade) << "block asked for beyond the section: ignored";
        return;
    }
    --sectionBlocksLeft_;
    memcpy(block_.data(), &sendSequence_[size_t(sendPos_)], boot::kBlockSize);
    const bool withCheck = !boot::isOldLoader(family_);
    if (withCheck)
        block_[boot::kBlockSize] = boot::blockCheckByte(block_.data());
    startPacing(withCheck ? boot::kBlockWithCheck : boot::kBlockSize);
    sendPos_ += boot::kBlockSize;
    report(UpgradeProgress, QString::number(boot::transferPercent(sendPos_, sendLength_)));
}

void BootWorker::startPacing(int total)
{
    stopTimer(blockTimerId_);  // a block in progress is superseded
    blockTotal_ = total;
    blockRemaining_ = total;
    blockTimerId_ = startTimer(boot::kPacingMs, Qt::CoarseTimer);
    if (immediateFirstChunk_)
        pacingStep();
}

void BootWorker::pacingStep()
{
    const int offset = blockTotal_ - blockRemaining_;
    if (blockRemaining_ <= boot::kChunkSize) {
        writeBytes(block_.data() + offset, blockRemaining_);
        stopTimer(blockTimerId_);
        blockRemaining_ = 0;
    } else {
        writeBytes(block_.data() + offset, boot::kChunkSize);
        blockRemaining_ -= boot::kChunkSize;
    }
}

void BootWorker::stopPacing()
{
    stopTimer(blockTimerId_);
    blockRemaining_ = 0;
}

void BootWorker::finishTransfer()
{
    stopTimer(watchdogTimerId_);
    serialState_ = Idle;
    completed_ = true;
    report(UpgradeComplete);
}

void BootWorker::failTransfer(const char *key)
{
    stopTimer(watchdogTimerId_);
    stopPacing();
    serialState_ = Idle;
    error(key);
}

bool BootWorker::awaitsLoader() const
{
    return serialState_ == ReadingBoardInfo || serialState_ >= SendingHeader;
}

void BootWorker::touchLoader()
{
    lastLoaderActivity_ = clock_();
}

void BootWorker::writeBytes(const quint8 *data, int size)
{
    if (!serialPort_ || !serialPort_->isOpen() || size <= 0)
        return;
    qCDebug(lcUpgrade) << "send len" << size;
    serialPort_->write(reinterpret_cast<const char *>(data), size);
    serialPort_->flush();
    if (awaitsLoader())
        touchLoader();
}

void BootWorker::writeByte(quint8 b)
{
    writeBytes(&b, 1);
}

void BootWorker::pauseMs(int ms)
{
    // Design choice: the pause sleeps instead of processing events, so no other
    // handler of the worker can run in the middle of a step.
    if (!pauses_)
        return;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QThread::usleep(200);
}

// ---------------------------------------------------------------------------
// Timers and reports

void BootWorker::timerEvent(QTimerEvent *event)
{
    const int id = event->timerId();
    if (id == 0)
        return;
    if (id == releaseNoteTimerId_) {
        stopTimer(releaseNoteTimerId_);
        requestReleaseNote();
    } else if (id == downloadTimerId_) {
        stopTimer(downloadTimerId_);
        requestFirmware();
    } else if (id == transferStartTimerId_) {
        stopTimer(transferStartTimerId_);
        startTransfer();
    } else if (id == blockTimerId_) {
        pacingStep();
    } else if (id == watchdogTimerId_) {
        if (!awaitsLoader())
            stopTimer(watchdogTimerId_);  // identified, or done: nothing to watch until the transfer
        else if (clock_() - lastLoaderActivity_ >= loaderSilenceMs_)
            failTransfer(boot::kErrorLoaderSilent);
    }
}

int BootWorker::startOneShot(int ms)
{
    return startTimer(ms, Qt::CoarseTimer);
}

void BootWorker::stopTimer(int &id)
{
    if (id != 0)
        killTimer(id);
    id = 0;
}

void BootWorker::report(BootWork2WinCmd cmd, const QString &text)
{
    emit bootWorker2WinSignal(cmd, text);
}

void BootWorker::error(const char *key)
{
    report(UpgradeError, QString::fromLatin1(key));
}
