#include "connectserial.h"

#include "linkstate.h"

#include <QSerialPort>
#include <QSerialPortInfo>
#include <QElapsedTimer>
#include <QTimerEvent>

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

QList<PortCandidate> ConnectSerial::recentSystemPorts()
{
    // With no device attached the scan enumerates on every 5 ms tick. Asking
    // the system for its ports that often kept a core busy; a list at most
    // 200 ms old finds a newly plugged device as quickly for the user.
    static QElapsedTimer age;
    static QList<PortCandidate> ports;
    if (!age.isValid() || age.elapsed() >= kEnumerationReuseMs) {
        ports = systemPorts();
        age.start();
    }
    return ports;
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
        for (const PortCandidate &p : ports)
            if (isCandidateDescription(p.description))
                candidatePorts_.append(p);
        // Ports named on the command line join after the ones the filter keeps.
        for (const QString &name : qAsConst(extraPortList())) {
            bool known = false;
            for (const PortCandidate &c : qAsConst(candidatePorts_))
                known = known || c.name == name;
            if (known)
                continue;
            QString description;
            for (const PortCandidate &p : ports)
                if (p.name == name)
                    description = p.description;
            if (description.isEmpty())
                description = tr("command line");
            candidatePorts_.append({name, description});
        }
        candidateCount_ = quint32(candidatePorts_.size());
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
        worker_->setLinkPort(next.name);
        if (port->open(QIODevice::ReadWrite)) {
            killTimerId(scanTimer_);
            const quint8 probe = 0xF1;
            worker_->sendRequest(0, 1, &probe);
            probeTimer_ = startTimerMs(kProbeWaitMs);
            if (!pollTimer_)
                pollTimer_ = startTimerMs(kPollMs);
            return;
        }
    }
}

void ConnectSerial::probeTimeout()
{
    killTimerId(probeTimer_);
    if (worker_->serialPort()->isOpen())
        worker_->serialPort()->close();
    killTimerId(pollTimer_);
    scanTimer_ = startTimerMs(kRescanMs);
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
    if (secondGeneration)
        emit Fern2017_connected(name, response);
    else
        emit hw_connected(name, response);
}
