#include "connectserial.h"

#include "linklog.h"
#include "linkstate.h"

#include <QSerialPort>
#include <QSerialPortInfo>
#include <QDir>
#include <QFile>
#include <QMetaEnum>
#include <QFileInfo>
#include <QTimerEvent>

#include <cerrno>
#include <unistd.h>

namespace kivo {
bool portScanning = true;
}

namespace {
QStringList &extraPortList()
{
    static QStringList list;
    return list;
}

// Response bytes of a first-generation answer to the probe (gimbals and the
// current boot loaders) and of a second-generation 0x9A answer.
bool isFirstGenResponse(quint8 r)
{
    switch (r) {
    case 0x12: case 0x21: case 0x31: case 0x41: case 0x51: case 0x61: case 0x71:
    case 0xB1: case 0xC1:
        return true;
    default:
        return false;
    }
}

bool isSecondGenResponse(quint8 r)
{
    return r == 0x12 || r == 0x21 || r == 0x51;
}

constexpr quint8 kOldLoaderResponse = 0x11;
constexpr quint8 kSecondGenFunc = 0x9A;
} // namespace

ConnectSerial::ConnectSerial(QObject *parent, ScanTimers *timers)
    : QObject(parent), worker_(new SerialWorker(this)), timers_(timers), enumerate_(&ConnectSerial::recentSystemPorts)
{
    connect(worker_, SIGNAL(serialworkRebackData(quint8,quint16)), this,
            SLOT(serialworkRebackData(quint8,quint16)));
    // The 1 ms poll runs only while a candidate port is open: with the port
    // closed a pass has nothing to do, and a start window left waiting for a
    // device would otherwise wake a thousand times a second.
    scanTimer_ = startTimerMs(kFirstScanMs);
}

ConnectSerial::~ConnectSerial() = default;

void ConnectSerial::setOnlyPort(const QString &name)
{
    onlyPort_ = true;
    enumerate_ = [name] { return QList<PortCandidate>{{name, QString()}}; };
    worker_->setWatchSignature(true);
}

void ConnectSerial::setExtraPorts(const QStringList &names)
{
    extraPortList() = names;
}

QStringList ConnectSerial::extraPorts()
{
    return extraPortList();
}

QList<PortCandidate> ConnectSerial::systemPorts()
{
    QList<PortCandidate> out;
    const auto infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : infos)
        out.append({info.portName(), info.description()});
    return out;
}

QList<PortCandidate> PortListCache::ports()
{
    const qint64 now = clock_();
    if (!valid_ || now - takenAt_ >= maxAgeMs_) {
        ports_ = lister_();
        takenAt_ = now;
        valid_ = true;
    }
    return ports_;
}

QList<PortCandidate> ConnectSerial::recentSystemPorts()
{
    static PortListCache cache(&ConnectSerial::systemPorts, &kivo::monotonicMs, kEnumerationReuseMs);
    return cache.ports();
}

QString ConnectSerial::canonicalPortPath(const QString &name)
{
    // A bare name is a device node under /dev, as the serial port takes it.
    QString path = name;
    if (!path.startsWith(QLatin1Char('/')) && !path.startsWith(QLatin1Char('.')))
        path.prepend(QStringLiteral("/dev/"));
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

ConnectSerial::PortProblem ConnectSerial::classifyOpenFailure(const QString &name, int serialPortError,
                                                              bool listedBySystem)
{
    const QString path = canonicalPortPath(name);
    const QByteArray native = QFile::encodeName(path);
    if (serialPortError == QSerialPort::DeviceNotFoundError || !QFileInfo::exists(path))
        return listedBySystem ? Vanished : NotFound;
    // The port refuses with a permission error both when the user may not
    // open the node and when another program holds it (its lock file, or an
    // exclusive open): the node's own permissions tell the two apart.
    if (::access(native.constData(), R_OK | W_OK) != 0 && errno == EACCES)
        return PermissionDenied;
    if (serialPortError == QSerialPort::PermissionError)
        return Busy;
    return OtherProblem;
}

bool ConnectSerial::isCandidateDescription(const QString &description)
{
    const QString head = description.left(2);
    return head == QLatin1String("ST") || head == QLatin1String("CP") || head == QLatin1String("Si");
}

int ConnectSerial::startTimerMs(int ms)
{
    return timers_ ? timers_->start(this, ms) : startTimer(ms, Qt::CoarseTimer);
}

void ConnectSerial::killTimerId(int &id)
{
    if (id) {
        if (timers_)
            timers_->kill(this, id);
        else
            killTimer(id);
    }
    id = 0;
}

void ConnectSerial::timerEvent(QTimerEvent *event)
{
    onTimer(event->timerId());
}

void ConnectSerial::onTimer(int id)
{
    if (id == 0 || identified_)
        return;
    if (id == pollTimer_)
        worker_->poll();
    else if (id == scanTimer_)
        scanTick();
    else if (id == probeTimer_)
        probeTimeout();
}

void ConnectSerial::scanTick()
{
    if (candidatePorts_.isEmpty()) {
        ++scanCount_;
        emit connect_state_singale(QStringLiteral("Start_Scan"), QString::number(scanCount_));
        const QList<PortCandidate> ports = enumerate_();
        // A port is probed once however often and however it is named: the
        // system's own ports first, as listed and described by it, then the
        // ports named on the command line that the filter did not keep.
        QStringList seen;
        for (const PortCandidate &p : ports) {
            if (!onlyPort_ && !isCandidateDescription(p.description))
                continue;
            const QString key = canonicalPortPath(p.name);
            if (seen.contains(key))
                continue;
            seen.append(key);
            candidatePorts_.append(p);
        }
        for (const QString &name : onlyPort_ ? QStringList() : extraPortList()) {
            const QString key = canonicalPortPath(name);
            if (seen.contains(key))
                continue;
            seen.append(key);
            PortCandidate extra{name, tr("command line"), false};
            for (const PortCandidate &p : ports) {
                if (canonicalPortPath(p.name) == key) {
                    extra = p;  // the system knows it: its name and description
                    break;
                }
            }
            candidatePorts_.append(extra);
        }
        candidateCount_ = quint32(candidatePorts_.size());
        // With nothing to probe the scan enumerates every 5 ms: the log tells
        // of an enumeration when its outcome differs from the last one's.
        QString enumeration = QStringLiteral("%1 of %2 ports are candidates").arg(candidateCount_).arg(ports.size());
        for (const PortCandidate &c : qAsConst(candidatePorts_))
            enumeration += QLatin1Char(' ') + c.name;
        if (enumeration != lastEnumeration_) {
            qCDebug(lcScan, "scan %d: %s", scanCount_, qPrintable(enumeration));
            lastEnumeration_ = enumeration;
        }
        QList<QString> names, descriptions;
        for (const PortCandidate &c : qAsConst(candidatePorts_)) {
            names.append(c.name);
            descriptions.append(c.description);
        }
        emit serial_list_signal(candidateCount_, names, descriptions);
        if (candidatePorts_.isEmpty())
            return;
    }
    QSerialPort *port = worker_->serialPort();
    while (!candidatePorts_.isEmpty()) {
        const PortCandidate next = candidatePorts_.takeFirst();
        emit connect_state_singale(QStringLiteral("Connect_Port"), next.name);
        // Nothing of the last candidate may reach this one: a half frame or an
        // answer left from it would be credited to this port.
        worker_->resetLink();
        worker_->setLinkPort(next.name);
        const bool opened = port->open(QIODevice::ReadWrite);
        const int problem = opened ? NoProblem : classifyOpenFailure(next.name, port->error(), next.listed);
        qCDebug(lcScan, "%s (%s): %s", qPrintable(next.name), qPrintable(next.description),
                opened ? "opened, probing"
                       : qPrintable(QStringLiteral("cannot open (%1): %2")
                                        .arg(QLatin1String(QMetaEnum::fromType<PortProblem>().valueToKey(problem)),
                                             port->errorString())));
        if (problems_.value(next.name, NoProblem) != problem) {
            problems_.insert(next.name, problem);
            emit port_problem_signal(next.name, problem, opened ? QString() : port->errorString());
        }
        if (opened) {
            killTimerId(scanTimer_);
            const quint8 probe = 0xF1;
            worker_->sendRequest(0, 1, &probe);
            probeTimer_ = startTimerMs(kProbeWaitMs);
            if (!pollTimer_)
                pollTimer_ = startTimerMs(kPollMs);
            return;
        }
        emit connect_state_singale(QStringLiteral("Open_Failed"), next.name);
    }
    // No candidate opened. A port that failed to open will not open a few
    // milliseconds later either: the scan goes on at the pace it keeps after
    // a probe without answer instead of the quick first ticks.
    setScanInterval(kRescanMs);
}

void ConnectSerial::setScanInterval(int ms)
{
    if (scanTimer_ && scanInterval_ == ms)
        return;
    killTimerId(scanTimer_);
    scanTimer_ = startTimerMs(ms);
    scanInterval_ = ms;
}

void ConnectSerial::probeTimeout()
{
    killTimerId(probeTimer_);
    // An answer that arrived just before the wait ran out belongs to this
    // port: read and parse it before the port is closed.
    worker_->drainPort();
    if (identified_)
        return;
    qCDebug(lcScan, "%s: no answer within %d ms", qPrintable(worker_->serialPort()->portName()), kProbeWaitMs);
    if (worker_->serialPort()->isOpen())
        worker_->serialPort()->close();
    worker_->resetLink();
    killTimerId(pollTimer_);
    setScanInterval(kRescanMs);
}

void ConnectSerial::serialworkRebackData(quint8 func, quint16 length)
{
    kivo::PayloadQueue &rx = worker_->rxPayload();
    if (!identified_) {
        if (func == 0 && length == 1) {
            const quint8 r = rx.first();
            if (isFirstGenResponse(r)) {
                rx.drop(1);
                identified(r, false);
                return;
            }
        } else if (func == kSecondGenFunc && length == 2) {
            const quint8 r = rx.at(1);
            if (isSecondGenResponse(r)) {
                rx.drop(2);
                identified(r, true);
                return;
            }
        } else if (func == SerialWorker::kSignatureFunc && length == SerialWorker::kSignatureLength) {
            identified(kOldLoaderResponse, false);
            return;
        }
    }
    if (func == SerialWorker::kSignatureFunc && length == SerialWorker::kSignatureLength)
        return;  // announced without queued bytes
    if (func == 0x79 || func == 0x7A)
        return;  // announced without queued bytes
    rx.drop(length);
}

void ConnectSerial::identified(quint8 response, bool secondGeneration)
{
    killTimerId(probeTimer_);
    killTimerId(pollTimer_);
    killTimerId(scanTimer_);
    identified_ = true;
    kivo::portScanning = false;
    QSerialPort *port = worker_->serialPort();
    if (port->isOpen())
        port->close();
    const QString name = port->portName();
    qCDebug(lcScan, "%s: %s device, response 0x%02x", qPrintable(name), secondGeneration ? "second-generation" : "first-generation or loader", response);
    if (secondGeneration)
        emit Fern2017_connected(name, response);
    else
        emit hw_connected(name, response);
}
