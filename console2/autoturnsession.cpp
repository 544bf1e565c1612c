#include "autoturnsession.h"

#include "autoturnworker.h"
#include "eventwait.h"
#include "linkwatch.h"

#include <QMetaMethod>
#include <QSerialPort>
#include <QTimer>

#include <cstring>

using namespace gen2;
using EditResult = kivo::DeviceSession::EditResult;

namespace {
constexpr int kOpenDelayMs = 1000;
constexpr int kPollMs = 1;
constexpr int kCloseGraceMs = 200;
constexpr int kBlockRetries = 3;

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(quint8(v)));
    return out;
}

// Keys of the edits that wait for their slot: sub-code and axis.
constexpr int kNoAxis = 0xFF;
int editKey(quint8 sub, int axis) { return sub << 8 | axis; }

// The live record's values in the order the device sends them: the IMU
// temperature, then each triple as roll, pitch, yaw.
struct LiveValue {
    kivo::LiveChannel channel;
    int offset;
};
#define LIVE_TRIPLE(name, quantity, unit, offset)                                              \
    {{name "_roll", quantity, QT_TRANSLATE_NOOP("LiveData", "Roll"), unit, -1}, (offset)},      \
        {{name "_pitch", quantity, QT_TRANSLATE_NOOP("LiveData", "Pitch"), unit, -1}, (offset) + 4}, \
        {{name "_yaw", quantity, QT_TRANSLATE_NOOP("LiveData", "Yaw"), unit, -1}, (offset) + 8}
const LiveValue kLiveValues[] = {
    {{"imu_temperature", QT_TRANSLATE_NOOP("LiveData", "IMU temperature"), "", "degC", -1}, MonitorBlock::ImuTemperature},
    LIVE_TRIPLE("acc", QT_TRANSLATE_NOOP("LiveData", "Accelerometer"), "", MonitorBlock::Acc),
    LIVE_TRIPLE("gyro", QT_TRANSLATE_NOOP("LiveData", "Gyroscope"), "", MonitorBlock::Gyro),
    LIVE_TRIPLE("acc_bias", QT_TRANSLATE_NOOP("LiveData", "Accelerometer bias"), "", MonitorBlock::AccBias),
    LIVE_TRIPLE("gyro_bias", QT_TRANSLATE_NOOP("LiveData", "Gyroscope bias"), "", MonitorBlock::GyroBias),
    LIVE_TRIPLE("euler", QT_TRANSLATE_NOOP("LiveData", "Euler angle"), "deg", MonitorBlock::Euler),
    LIVE_TRIPLE("mec_angle", QT_TRANSLATE_NOOP("LiveData", "Mechanical angle"), "deg", MonitorBlock::MecAngle),
    LIVE_TRIPLE("torque", QT_TRANSLATE_NOOP("LiveData", "Motor torque"), "", MonitorBlock::Torque),
    LIVE_TRIPLE("joystick", QT_TRANSLATE_NOOP("LiveData", "Joystick"), "", MonitorBlock::Joystick),
};
#undef LIVE_TRIPLE
} // namespace

AutoturnSession::AutoturnSession(const QString &portName, quint8 deviceType, QObject *parent)
    : kivo::DeviceSession(portName, deviceType, parent),
      worker_(new AutoturnWorker(this)),
      linkWatch_(new LinkWatch(worker_->serialPort(), this)),
      openTimer_(new QTimer(this)),
      deviceType_(deviceType),
      openedAs_(deviceType)
{
    connect(linkWatch_, &LinkWatch::lost, this, &AutoturnSession::onLinkLost);
    connect(linkWatch_, &LinkWatch::restored, this, &AutoturnSession::onLinkRestored);
    connect(linkWatch_, &LinkWatch::identifying, this, &AutoturnSession::identifying);
    connect(linkWatch_, &LinkWatch::replaced, this, &AutoturnSession::deviceReplaced);
    linkWatch_->expectDevice(deviceType, true);
    connect(worker_, &AutoturnWorker::autoturnWorkRebackData, this, &AutoturnSession::report);
    connect(worker_, &AutoturnWorker::autoturnWorkRebackOldTypeData, this, &AutoturnSession::oldTypeReport);
    openTimer_->setSingleShot(true);
    openTimer_->setTimerType(Qt::CoarseTimer);
    openTimer_->setInterval(kOpenDelayMs);
    connect(openTimer_, &QTimer::timeout, this, &AutoturnSession::openPort);
}

AutoturnSession::~AutoturnSession() = default;

bool AutoturnSession::modelKnown() const
{
    return deviceType_ != Orb || infoSeen_;
}

QByteArray AutoturnSession::block() const
{
    return QByteArray(reinterpret_cast<const char *>(params_.bytes), blockLength_);
}

std::optional<quint32> AutoturnSession::firmware() const
{
    if (!infoSeen_)
        return std::nullopt;
    return info_.firmware();
}

bool AutoturnSession::isLinkUp() const
{
    return worker_->serialPort()->isOpen() && !worker_->isLinkDown() && !replaced_ && !linkWatch_->isLost()
           && !linkWatch_->isIdentifying();
}

bool AutoturnSession::isBusy() const
{
    if (!deferred_.isEmpty() || !worker_->busySubCodes().isEmpty())
        return true;
    for (int func = 0; func < AutoturnWorker::kFuncCount; ++func)
        if (!worker_->pendingSlot(func).isFree())
            return true;
    return false;
}

QVector<kivo::LiveChannel> AutoturnSession::liveChannels() const
{
    QVector<kivo::LiveChannel> out;
    for (const LiveValue &v : kLiveValues)
        out.append(v.channel);
    return out;
}

// ------------------------------------------------------------------- link

void AutoturnSession::open()
{
    if (closed_ || portTried_ || openTimer_->isActive())
        return;
    openTimer_->start();
}

void AutoturnSession::openPort()
{
    portTried_ = true;
    worker_->setLinkPort(portName());
    // The poll runs a thousand times a second while the link is up, on a
    // timer of a plain object.
    pollClock_ = new QTimer(this);
    pollClock_->setTimerType(Qt::PreciseTimer);
    pollClock_->setInterval(kPollMs);
    connect(pollClock_, &QTimer::timeout, this, &AutoturnSession::pollLink);
    if (!linkWatch_->open())
        return;  // the device counts as away until the port opens
    sendOpeningRequests();
    pollClock_->start();
    opened_ = true;
    emit opened();
}

void AutoturnSession::sendOpeningRequests()
{
    // The opening and closing requests go out or are dropped as requests do;
    // only edits wait for their slot. The live-data switch asks for what the
    // console wants now (an Orb's user may have switched the stream off
    // before the device went away).
    send(bytes({ConsoleAttached, 1}));
    send(bytes({MonitorSwitch, liveDataWanted_ ? 1 : 0}));
    readAll();
}

void AutoturnSession::pollLink()
{
    worker_->poll();
    if (!deferred_.isEmpty())
        retryDeferred();
}

void AutoturnSession::close()
{
    if (closed_)
        return;
    closed_ = true;
    if (replaced_ || !portTried_) {
        // The port was never opened (closed within the first second), or
        // another device is on it: nothing to tell anyone.
        openTimer_->stop();
        return;
    }
    // The last word wins over the first: an opening request still waiting
    // for its answer would make the device drop the closing one.
    for (quint8 sub : {quint8(ConsoleAttached), quint8(MonitorSwitch)}) {
        worker_->withdrawRequest(AutoturnWorker::kFunc, sub);
        deferred_.remove(editKey(sub, kNoAxis));
    }
    send(bytes({ConsoleAttached, 0}));
    send(bytes({MonitorSwitch, 0}));
    kivo::waitProcessingEvents(kCloseGraceMs);
}

void AutoturnSession::onLinkLost()
{
    // What the device had not confirmed is lost with it, and so are the
    // edits still waiting for their slot: say how many. The opening requests
    // are no changes of the user's.
    int unconfirmed = deferred_.size();
    bool saveUnconfirmed = false;
    for (quint8 sub : worker_->busySubCodes()) {
        unconfirmed += (sub == ReadAll || sub == MonitorSwitch || sub == ConsoleAttached) ? 0 : 1;
        saveUnconfirmed |= sub == SaveAll;
    }
    for (auto it = deferred_.constBegin(); it != deferred_.constEnd(); ++it) {
        const quint8 sub = quint8(it.key() >> 8);
        unconfirmed -= (sub == MonitorSwitch || sub == ConsoleAttached) ? 1 : 0;
    }
    deferred_.clear();
    worker_->setLinkDown(true);
    if (pollClock_)
        pollClock_->stop();
    // Design choice: a save the device never confirmed may not have happened,
    // so the changes count as unsaved again.
    if (saveUnconfirmed)
        setUnsavedChanges(true);
    emit linkLost(unconfirmed);
}

void AutoturnSession::onLinkRestored()
{
    // Closed while the device was away: the conversation is over, and the
    // device that comes back hears nothing of it.
    if (closed_)
        return;
    // The same device is back (the watch identified it): everything is read
    // again, and its next information record tells whether an Orb is still
    // an Orb.
    modelCheckPending_ = infoSeen_;
    blockRetries_ = 0;
    worker_->setLinkDown(false);
    sendOpeningRequests();
    if (pollClock_)
        pollClock_->start();
    emit linkRestored();
    if (!opened_) {
        opened_ = true;
        emit opened();
    }
}

void AutoturnSession::deviceReplaced(const QString &port, quint8 response, bool secondGeneration)
{
    // Not the device this session was made for: nothing more of this
    // conversation may reach it, not even the closing requests.
    replaced_ = true;
    worker_->setLinkDown(true);
    if (pollClock_)
        pollClock_->stop();
    if (worker_->serialPort()->isOpen())
        worker_->serialPort()->close();
    emit replaced(port, response, secondGeneration);
}

// --------------------------------------------------------------- requests

void AutoturnSession::send(const QByteArray &payload)
{
    worker_->sendRequest(AutoturnWorker::kFunc, quint16(payload.size()),
                         reinterpret_cast<const quint8 *>(payload.constData()));
}

EditResult AutoturnSession::sendKept(const QByteArray &payload, int key)
{
    // A value whose sub-code is still pending (a quick edit of another axis,
    // a switch toggled twice) waits for the slot instead of being lost; a
    // later value of the same key replaces the waiting one. Nothing waits
    // while the device is away: it would reach the device when it is back.
    if (worker_->isLinkDown())
        return EditResult::Refused;
    if (deferred_.contains(key) || !worker_->sendRequest(AutoturnWorker::kFunc, quint16(payload.size()),
                                                         reinterpret_cast<const quint8 *>(payload.constData()))) {
        deferred_.insert(key, payload);
        return EditResult::Waiting;
    }
    return EditResult::Sent;
}

void AutoturnSession::retryDeferred()
{
    for (auto it = deferred_.begin(); it != deferred_.end();) {
        const QByteArray &p = it.value();
        if (worker_->sendRequest(AutoturnWorker::kFunc, quint16(p.size()), reinterpret_cast<const quint8 *>(p.constData())))
            it = deferred_.erase(it);
        else
            ++it;
    }
}

void AutoturnSession::readAll()
{
    if (closed_)
        return;  // the device was told the console is closing
    blockRetries_ = 0;
    send(bytes({ReadAll}));
}

// Design choice: the unsaved-changes flag follows what the device forgets at
// its next power-off. Edits of table fields (through writeField or the
// console's own controls) and restoring the defaults set it; a save clears
// it once the request is out. The motor switch, the camera, the profile, the
// boot delay, the calibrations, autoturn and factory reset leave it alone:
// they are no parameters a save keeps, or the device keeps them itself.
EditResult AutoturnSession::writeField(const params::FieldDescription &field, double value)
{
    // Only a field of this generation and model, with a value its control
    // could hold, on a device that is there, within the block it sent (a
    // Fern2 sends a shorter one: what lies beyond is not known to exist).
    if (!isLinkUp() || field.code != AutoturnWorker::kFunc || field.sub < 1 || field.sub >= AutoturnWorker::kSubCodeCount
        || field.offset < 0 || field.offset + field.size() > (blockLength_ > 0 ? blockLength_ : kBlockSize)
        || (!field.models.isEmpty() && !field.models.contains(deviceType_)) || !params::acceptsValue(field, value))
        return EditResult::Refused;
    const QByteArray stored = params::encodeValue(field, value);
    std::memcpy(params_.bytes + field.offset, stored.constData(), size_t(stored.size()));
    const params::EditRequest request = params::editRequest(field, value);
    const EditResult result = sendKept(request.payload, editKey(quint8(field.sub), field.axis >= 0 ? field.axis : kNoAxis));
    if (result != EditResult::Refused)
        setUnsavedChanges(true);
    return result;
}

EditResult AutoturnSession::editControl(const ParamField &field, double value)
{
    storeEdit(params_, field, value);
    const bool axis = field.type != FieldType::RealNoAxis && field.type != FieldType::Speed;
    const EditResult result = sendKept(encodeEdit(field, value), editKey(field.sub, axis ? field.axis : kNoAxis));
    if (result != EditResult::Refused)
        setUnsavedChanges(true);
    return result;
}

namespace {
// The request is out, or one like it is still waiting for its answer.
bool isOut(bool queued, const AutoturnWorker &worker, quint8 sub)
{
    return queued || !worker.subSlot(sub).isFree();
}
} // namespace

void AutoturnSession::save()
{
    const QByteArray p = bytes({SaveAll});
    const bool queued = worker_->sendRequest(AutoturnWorker::kFunc, 1, reinterpret_cast<const quint8 *>(p.constData()));
    if (isOut(queued, *worker_, SaveAll))
        setUnsavedChanges(false);
}

void AutoturnSession::restoreDefaults()
{
    const QByteArray p = bytes({RestoreDefaults});
    const bool queued = worker_->sendRequest(AutoturnWorker::kFunc, 1, reinterpret_cast<const quint8 *>(p.constData()));
    if (isOut(queued, *worker_, RestoreDefaults))
        setUnsavedChanges(true);
}

void AutoturnSession::setLiveDataWanted(bool on)
{
    liveDataWanted_ = on;
    sendKept(bytes({MonitorSwitch, on ? 1 : 0}), editKey(MonitorSwitch, kNoAxis));
}

void AutoturnSession::switchMotors(bool on)
{
    sendKept(bytes({MotorSwitch, on ? 1 : 0}), editKey(MotorSwitch, kNoAxis));
}

void AutoturnSession::selectCamera(int index)
{
    if (index < 0 || quint8(index) == info_.bytes[InfoBlock::Camera])
        return;
    info_.bytes[InfoBlock::Camera] = quint8(index);
    sendKept(bytes({SelectCamera, index}), editKey(SelectCamera, kNoAxis));
}

void AutoturnSession::selectProfile(int index)
{
    if (index < 0 || quint8(index) == params_.bytes[0])
        return;
    params_.bytes[0] = quint8(index);
    sendKept(bytes({SelectProfile, index}), editKey(SelectProfile, kNoAxis));
}

void AutoturnSession::selectBootDelay(int index)
{
    if (index < 0 || quint8(index) == info_.bytes[InfoBlock::BootDelay])
        return;
    info_.bytes[InfoBlock::BootDelay] = quint8(index);
    sendKept(bytes({BootDelay, index}), editKey(BootDelay, kNoAxis));
}

void AutoturnSession::startAutoturn()
{
    send(bytes({StartAutoturn}));
}

void AutoturnSession::factoryReset()
{
    send(bytes({FactoryReset}));
}

void AutoturnSession::startCalibration(quint8 kind)
{
    send(bytes({Calibration, kind}));
}

void AutoturnSession::startAngleCalibration(quint8 func, quint8 axis)
{
    worker_->sendRequest(func, 1, &axis);
}

// --------------------------------------------------------- device reports

void AutoturnSession::report(quint8 func, quint16 length)
{
    // Exactly length bytes belong to this report, used or not.
    const QByteArray p = worker_->rxPayload().take(length);
    if (func != AutoturnWorker::kFunc || p.size() != length || p.isEmpty())
        return;
    const quint8 sub = quint8(p.at(0));
    const QByteArray data = p.mid(1);
    switch (sub) {
    case BlockReport:
        if (params_.accept(data)) {
            blockRetries_ = 0;
            blockLength_ = data.size();
            emit blockRead();
        } else if (blockRetries_ < kBlockRetries) {
            // A block of a length we cannot read has still ended the read-all
            // request: ask again, a few times, rather than stay empty.
            ++blockRetries_;
            send(bytes({ReadAll}));
        }
        return;
    case Calibration:
        if (length == 3)
            emit calibrationResult(quint8(p.at(1)), quint8(p.at(2)));
        return;
    case MonitorReport:
        if (data.size() == kMonitorSize)
            takeMonitor(data);
        return;
    case InfoReport:
        if (data.size() == kInfoSize)
            takeInfo(data);
        return;
    default:
        return;
    }
}

void AutoturnSession::oldTypeReport(quint8 func, const QByteArray &payload)
{
    emit angleCalibrationResult(func, payload);
}

void AutoturnSession::takeMonitor(const QByteArray &data)
{
    std::memcpy(monitor_.bytes, data.constData(), kMonitorSize);
    // Fifty records a second cost nothing while no plot or recorder listens.
    static const QMetaMethod live = QMetaMethod::fromSignal(&kivo::DeviceSession::liveRecord);
    if (!isSignalConnected(live))
        return;
    QVector<double> values;
    values.reserve(int(sizeof(kLiveValues) / sizeof(kLiveValues[0])));
    for (const LiveValue &v : kLiveValues)
        values.append(double(monitor_.real(v.offset)));
    emit liveRecord(values);
}

void AutoturnSession::takeInfo(const QByteArray &data)
{
    std::memcpy(info_.bytes, data.constData(), kInfoSize);
    if (modelCheckPending_) {
        // An Orb and an OrbSpan answer the probe alike: only this record
        // tells whether the same model came back.
        modelCheckPending_ = false;
        if (info_.isOrbSpan() != (deviceType_ == OrbSpan)) {
            deviceReplaced(portName(), openedAs_, true);
            return;
        }
    }
    infoSeen_ = true;
    if (info_.isOrbSpan() && deviceType_ != OrbSpan)
        deviceType_ = OrbSpan;
    emit infoRead();
}
