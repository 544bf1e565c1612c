#include "bootworker.h"

#include "bootmessages.h"
#include "linkwatch.h"
#include "updateclient.h"
#include "updateconfig.h"
#include "upgradelog.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <QThread>
#include <QTime>
#include <QTimerEvent>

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
    , client_(new boot::UpdateClient(boot::updateBaseUrl(channel), this))
    , session_(family, this)
    , clock_(&kivo::monotonicMs)
{
    qRegisterMetaType<BootWin2WorkCmd>("BootWin2WorkCmd");
    qRegisterMetaType<BootWork2WinCmd>("BootWork2WinCmd");
    image_.fill(0);
    connect(client_, &boot::UpdateClient::newestVersion, this, &BootWorker::newest_version_show);
    connect(client_, &boot::UpdateClient::releaseNote, this, [this](const QString &note) {
        emit release_note_show(note);
        report(ServerConnected);
    });
    connect(client_, &boot::UpdateClient::loadProgress, this,
            [this](const QString &percent) { report(LoadProgress, percent); });
    connect(client_, &boot::UpdateClient::firmwareVerified, this, &BootWorker::firmwareVerified);
    connect(client_, &boot::UpdateClient::failed, this, [this](const QString &key) { report(UpgradeError, key); });
}

BootWorker::~BootWorker()
{
    delete serialPort_;
}

void BootWorker::setNetworkTimeoutMs(int ms)
{
    client_->setTransferTimeoutMs(ms);
}

void BootWorker::setRequestDeadlinesMs(int textMs, int imageMs)
{
    client_->setDeadlinesMs(textMs, imageMs);
}

QString BootWorker::baseUrl() const
{
    return client_->baseUrl();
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
        startUpgrade();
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
    // port again, not the watch: whatever comes back is a new device.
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
    session_.stop();
    stopTimer(watchdogTimerId_);
    stopTimer(transferStartTimerId_);
    serialPort_->setPortName(name);
    serialPort_->setBaudRate(QSerialPort::Baud115200);
    serialPort_->setDataBits(QSerialPort::Data8);
    serialPort_->setParity(QSerialPort::NoParity);
    serialPort_->setStopBits(QSerialPort::OneStop);
    serialPort_->setFlowControl(QSerialPort::NoFlowControl);
    // Design choice: a port that does not open is reported, so the window
    // (and the headless run) does not wait for ever.
    if (!serialPort_->open(QIODevice::ReadWrite)) {
        qCDebug(lcUpgrade) << "cannot open" << name << serialPort_->errorString();
        serialPort_->clearError();
        error(boot::kErrorCannotOpenPort);
        return;
    }
    session_.opened(clock_());
    watch();
}

void BootWorker::deviceGone()
{
    qCDebug(lcUpgrade) << "device gone" << (session_.completed() ? "after the upgrade" : "");
    stopTimer(watchdogTimerId_);
    stopTimer(transferStartTimerId_);
    if (session_.completed())
        return;  // powered off or unplugged once done, as the user is told to
    // The watch has closed the port. Whatever the worker was doing with the
    // device ends with a clear error, during identification as during the
    // transfer, and so does what it was asking the server for that device.
    client_->abort();
    session_.stop();
    error(boot::kErrorDeviceDisconnected);
}

void BootWorker::closePort()
{
    if (serialPort_ && serialPort_->isOpen()) {
        // Nothing more is written, and a loader that can no longer answer is
        // not reported as silent.
        session_.stop();
        stopTimer(watchdogTimerId_);
        serialPort_->close();
    }
}

void BootWorker::startUpgrade()
{
    if (boot::recordSize(family_) == 0)
        return;
    if (!serialPort_ || !serialPort_->isOpen()) {
        error(boot::kErrorDeviceDisconnected);  // gone since it was identified
        return;
    }
    client_->requestMd5();
}

void BootWorker::firmwareVerified(const QByteArray &body)
{
    // An image that cannot be sent whole is refused before the loader sees a byte.
    if (!takeImage(body))
        return;
    report(UpgradeProgress, QStringLiteral("0"));
    transferStartTimerId_ = startTimer(2, Qt::CoarseTimer);
}

bool BootWorker::takeImage(const QByteArray &body)
{
    const QString refusal = boot::readImage(body, &layout_);
    if (!refusal.isEmpty()) {
        report(UpgradeError, refusal);
        return false;
    }
    memcpy(image_.data(), body.constData(), size_t(body.size()));
    imageSize_ = body.size();
    return true;
}

void BootWorker::startTransfer()
{
    if (!serialPort_ || !serialPort_->isOpen()) {
        error(boot::kErrorDeviceDisconnected);
        return;
    }
    if (session_.startTransfer(image_.data(), imageSize_, layout_, clock_()))
        watch();
}

// ---------------------------------------------------------------------------
// Boot loader

void BootWorker::serialDataHandler()
{
    if (!serialPort_)
        return;
    const QByteArray bytes = serialPort_->readAll();
    qCDebug(lcUpgrade).noquote() << QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz"))
                              << "V the serial receive Data:" << session_.state() << hexBytes(bytes);
    receiveLoaderBytes(bytes);
}

void BootWorker::receiveLoaderBytes(const QByteArray &bytes)
{
    session_.receive(reinterpret_cast<const quint8 *>(bytes.constData()), bytes.size(), clock_());
}

bool BootWorker::beginTransferOf(const QByteArray &body)
{
    return takeImage(body) && session_.startTransfer(image_.data(), imageSize_, layout_, clock_());
}

void BootWorker::write(const quint8 *data, int size, int pauseMs)
{
    if (!serialPort_ || !serialPort_->isOpen() || size <= 0)
        return;
    if (pauseMs > 0)
        this->pauseMs(pauseMs);
    qCDebug(lcUpgrade) << "send len" << size;
    serialPort_->write(reinterpret_cast<const char *>(data), size);
    serialPort_->flush();
}

void BootWorker::boardInfo(const boot::BoardInfo &info)
{
    emit board_info_show(info.hwType, info.version, info.modules);
    client_->setDevice(info.hwType, session_.record());
    client_->requestNewestVersion();
}

void BootWorker::progress(int percent)
{
    report(UpgradeProgress, QString::number(percent));
}

void BootWorker::complete()
{
    report(UpgradeComplete);
}

void BootWorker::error(const char *key)
{
    report(UpgradeError, QString::fromLatin1(key));
}

void BootWorker::startPacing()
{
    stopTimer(blockTimerId_);  // a block in progress is superseded
    blockTimerId_ = startTimer(boot::kPacingMs, Qt::CoarseTimer);
}

void BootWorker::stopPacing()
{
    stopTimer(blockTimerId_);
}

void BootWorker::waiting(int seconds, bool writing)
{
    report(writing ? WaitingForWrite : WaitingForDevice, QString::number(seconds));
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

void BootWorker::watch()
{
    if (watchdogTimerId_ == 0)
        watchdogTimerId_ = startTimer(kWatchdogMs, Qt::CoarseTimer);
}

void BootWorker::timerEvent(QTimerEvent *event)
{
    const int id = event->timerId();
    if (id == 0)
        return;
    if (id == transferStartTimerId_) {
        stopTimer(transferStartTimerId_);
        startTransfer();
    } else if (id == blockTimerId_) {
        session_.pacingTick(clock_());
    } else if (id == watchdogTimerId_) {
        session_.checkSilence(clock_());
    }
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
