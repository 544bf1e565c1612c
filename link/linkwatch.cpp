#include "linkwatch.h"

#include "connectserial.h"
#include "linklog.h"

#include <QFileInfo>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <poll.h>
#endif

LinkWatch::LinkWatch(QSerialPort *port, QObject *parent, bool reopen)
    : QObject(parent), port_(port), retryTimer_(new QTimer(this)), hangupTimer_(new QTimer(this)), reopen_(reopen)
{
    retryTimer_->setInterval(kRetryMs);
    connect(retryTimer_, &QTimer::timeout, this, &LinkWatch::retry);
    connect(port_, &QSerialPort::errorOccurred, this, &LinkWatch::portError);
    hangupTimer_->setInterval(kHangupCheckMs);
    hangupTimer_->setTimerType(Qt::CoarseTimer);
    connect(hangupTimer_, &QTimer::timeout, this, &LinkWatch::checkHangup);
    hangupTimer_->start();
}

void LinkWatch::setHangupCheck(bool on)
{
    if (on)
        hangupTimer_->start();
    else
        hangupTimer_->stop();
}

void LinkWatch::checkHangup()
{
    if (!port_->isOpen())
        return;
    if (lost_ && !reopen_)
        lost_ = false;  // the owner opened the port again: watch it anew
#ifdef Q_OS_UNIX
    pollfd p{int(port_->handle()), POLLIN, 0};
    if (p.fd >= 0 && ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) && !lost_ && !pending_)
        loseLink();
#endif
}

QString LinkWatch::lostText(int unconfirmedChanges)
{
    QString text = tr("The device was disconnected. Waiting for it to come back...");
    if (unconfirmedChanges > 0)
        text += QLatin1Char(' ') + tr("%n change(s) the device had not confirmed were not applied.", nullptr,
                                      unconfirmedChanges);
    return text;
}

QString LinkWatch::identifyingText()
{
    return tr("The device is back: checking which device it is...");
}

QString LinkWatch::restoredText()
{
    return tr("The device is back: reading its parameters again...");
}

void LinkWatch::portError(QSerialPort::SerialPortError error)
{
    // A device that goes away shows as a resource error on the open port
    // (the read fails); the others come from operations on a port that is
    // fine, or from opening it.
    const bool gone = error == QSerialPort::ResourceError || error == QSerialPort::DeviceNotFoundError;
    if (!gone || lost_ || pending_ || !port_->isOpen())
        return;
    // The port is in the middle of its own read when it reports this: close
    // it once that has returned.
    pending_ = true;
    QMetaObject::invokeMethod(this, &LinkWatch::loseLink, Qt::QueuedConnection);
}

void LinkWatch::loseLink()
{
    pending_ = false;
    if (lost_)
        return;
    const QString reason = port_->error() == QSerialPort::NoError ? QStringLiteral("the port hung up") : port_->errorString();
    qCDebug(lcLink, "%s: device gone (%s); trying to open it again every %d ms", qPrintable(port_->portName()),
            qPrintable(reason), kRetryMs);
    lost_ = true;
    ++losses_;
    if (port_->isOpen())
        port_->close();
    port_->clearError();
    if (reopen_)
        retryTimer_->start();
    emit lost(reason);
}

bool LinkWatch::open()
{
    if (port_->isOpen() || port_->open(QIODevice::ReadWrite))
        return true;
    if (!lost_)
        loseLink();
    return false;
}

void LinkWatch::expectDevice(quint8 response, bool secondGeneration)
{
    expecting_ = true;
    expectedResponse_ = response;
    expectedSecondGeneration_ = secondGeneration;
}

void LinkWatch::retry()
{
    if (!QFileInfo::exists(ConnectSerial::canonicalPortPath(port_->portName())))
        return;  // not back yet
    if (!expecting_) {
        reopen();
        return;
    }
    // The scan's own probe, on this port only, until something answers; the
    // owner's port stays closed meanwhile, so nothing of its conversation
    // reaches whatever is there.
    retryTimer_->stop();
    qCDebug(lcLink, "%s: port back, identifying the device", qPrintable(port_->portName()));
    scanner_ = new ConnectSerial(this);
    scanner_->setOnlyPort(port_->portName());
    connect(scanner_, &ConnectSerial::hw_connected, this,
            [this](const QString &, quint8 response) { identified(response, false); });
    connect(scanner_, &ConnectSerial::Fern2017_connected, this,
            [this](const QString &, quint8 response) { identified(response, true); });
    emit identifying();
}

void LinkWatch::identified(quint8 response, bool secondGeneration)
{
    scanner_->deleteLater();
    scanner_ = nullptr;
    if (response == expectedResponse_ && secondGeneration == expectedSecondGeneration_) {
        retryTimer_->start();
        reopen();
        return;
    }
    qCDebug(lcLink, "%s: another device came back (%s response 0x%02x)", qPrintable(port_->portName()),
            secondGeneration ? "second-generation" : "first-generation or loader", response);
    emit replaced(port_->portName(), response, secondGeneration);
}

void LinkWatch::reopen()
{
    if (!port_->open(QIODevice::ReadWrite)) {
        port_->clearError();
        return;  // back, but not ready (or held by another program): next time
    }
    qCDebug(lcLink, "%s: device back, port open again", qPrintable(port_->portName()));
    retryTimer_->stop();
    lost_ = false;
    emit restored();
}
