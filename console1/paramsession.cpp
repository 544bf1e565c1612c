#include "paramsession.h"

#include "eventwait.h"
#include "linkwatch.h"
#include "serialworker.h"

#include <QIODevice>
#include <QMetaMethod>
#include <QSerialPort>
#include <QTimer>
#include <QTimerEvent>

#include <cstring>
#include <iterator>

using namespace gen1;

namespace {
constexpr int kOpenDelayMs = 1000;
constexpr int kDefaultsReadDelayMs = 300;
constexpr int kCloseGraceMs = 200;

// The system command's requests wait in slots of their own, one per sub-code.
constexpr int kSubCodeSlots = 0x100;

// Where a live value lies in the monitor record and how the console shows it.
enum class LiveKind {
    Hundredths,  // int16 × 0.01, computed in single precision as the console does
    SignedByte,  // int8, as it stands
    Raw16,       // uint16, as it stands
};

struct LiveSource {
    kivo::LiveChannel channel;
    int offset;
    LiveKind kind;
};

constexpr const char *kPitch = QT_TRANSLATE_NOOP("LiveData", "Pitch");
constexpr const char *kRoll = QT_TRANSLATE_NOOP("LiveData", "Roll");
constexpr const char *kYaw = QT_TRANSLATE_NOOP("LiveData", "Yaw");
constexpr const char *kAttitude = QT_TRANSLATE_NOOP("LiveData", "Attitude");
constexpr const char *kGyroscope = QT_TRANSLATE_NOOP("LiveData", "Gyroscope");
constexpr const char *kMotorPower = QT_TRANSLATE_NOOP("LiveData", "Motor power");
constexpr const char *kMachineAngle = QT_TRANSLATE_NOOP("LiveData", "Machine angle");
constexpr const char *kImuTemperature = QT_TRANSLATE_NOOP("LiveData", "IMU temperature");
constexpr const char *kJoystick = QT_TRANSLATE_NOOP("LiveData", "Joystick");

// The values are those of the record as received: the console's clamp for
// its labels and bars is no part of them.
const LiveSource kLiveSources[] = {
    {{"attitude_pitch", kAttitude, kPitch, "deg", 2}, MonitorRecord::Attitude, LiveKind::Hundredths},
    {{"attitude_roll", kAttitude, kRoll, "deg", 2}, MonitorRecord::Attitude + 2, LiveKind::Hundredths},
    {{"attitude_yaw", kAttitude, kYaw, "deg", 2}, MonitorRecord::Attitude + 4, LiveKind::Hundredths},
    {{"gyro_pitch", kGyroscope, kPitch, "", 2}, MonitorRecord::Gyro, LiveKind::Hundredths},
    {{"gyro_roll", kGyroscope, kRoll, "", 2}, MonitorRecord::Gyro + 2, LiveKind::Hundredths},
    {{"gyro_yaw", kGyroscope, kYaw, "", 2}, MonitorRecord::Gyro + 4, LiveKind::Hundredths},
    {{"power_pitch", kMotorPower, kPitch, "%", 0}, MonitorRecord::Power, LiveKind::SignedByte},
    {{"power_roll", kMotorPower, kRoll, "%", 0}, MonitorRecord::Power + 1, LiveKind::SignedByte},
    {{"power_yaw", kMotorPower, kYaw, "%", 0}, MonitorRecord::Power + 2, LiveKind::SignedByte},
    {{"machine_angle_pitch", kMachineAngle, kPitch, "deg", 2}, MonitorRecord::MachineAngle, LiveKind::Hundredths},
    {{"machine_angle_roll", kMachineAngle, kRoll, "deg", 2}, MonitorRecord::MachineAngle + 2, LiveKind::Hundredths},
    {{"machine_angle_yaw", kMachineAngle, kYaw, "deg", 2}, MonitorRecord::MachineAngle + 4, LiveKind::Hundredths},
    {{"imu_temperature", kImuTemperature, "", "degC", 2}, MonitorRecord::ImuTemperature, LiveKind::Hundredths},
    {{"joystick_pitch", kJoystick, kPitch, "", 0}, MonitorRecord::Joystick, LiveKind::Raw16},
    {{"joystick_roll", kJoystick, kRoll, "", 0}, MonitorRecord::Joystick + 2, LiveKind::Raw16},
    {{"joystick_yaw", kJoystick, kYaw, "", 0}, MonitorRecord::Joystick + 4, LiveKind::Raw16},
};

double liveValue(const MonitorRecord &r, const LiveSource &s)
{
    switch (s.kind) {
    case LiveKind::Hundredths: return double(float(r.s16(s.offset)) * 0.01f);
    case LiveKind::SignedByte: return double(qint8(r.bytes[s.offset]));
    case LiveKind::Raw16: return double(r.u16(s.offset));
    }
    return 0.0;
}

QByteArray bytes(std::initializer_list<quint8> list)
{
    QByteArray out;
    for (quint8 b : list)
        out.append(char(b));
    return out;
}
} // namespace

ParamSession::ParamSession(const QString &portName, quint8 deviceType, QObject *parent)
    : kivo::DeviceSession(portName, deviceType, parent),
      worker_(new SerialWorker(this)),
      linkWatch_(new LinkWatch(worker_->serialPort(), this)),
      table_(gen1::modelTable(deviceType))
{
    connect(worker_, &SerialWorker::serialworkRebackData, this, &ParamSession::received);
    connect(worker_, &SerialWorker::workPending, this, &ParamSession::startPolling);
    // What arrives is handled at once (the worker has read it by now), not at
    // the next tick: a streaming gimbal then wakes the session once per read.
    connect(worker_->serialPort(), &QSerialPort::readyRead, this, [this] {
        if (polling_)
            pollLink();
    });
    connect(linkWatch_, &LinkWatch::lost, this, &ParamSession::lost);
    connect(linkWatch_, &LinkWatch::restored, this, &ParamSession::restored);
    connect(linkWatch_, &LinkWatch::identifying, this, &ParamSession::identifying);
    connect(linkWatch_, &LinkWatch::replaced, this, &ParamSession::deviceReplaced);
    linkWatch_->expectDevice(deviceType, false);
}

ParamSession::~ParamSession() = default;

params::ModelTable ParamSession::modelTable() const
{
    return table_;
}

QByteArray ParamSession::block() const
{
    return hasBlock_ ? paramBlock_.toByteArray() : QByteArray();
}

std::optional<quint32> ParamSession::firmware() const
{
    if (!hasInfo_)
        return std::nullopt;
    return infoRecord_.firmware();
}

QVector<kivo::LiveChannel> ParamSession::liveChannels() const
{
    QVector<kivo::LiveChannel> out;
    for (const LiveSource &s : kLiveSources)
        out.append(s.channel);
    return out;
}

// ------------------------------------------------------------- the link

void ParamSession::open()
{
    if (openTimer_ || everOpened_ || closed_)
        return;
    openTimer_ = startTimer(kOpenDelayMs, Qt::CoarseTimer);
}

void ParamSession::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == pollTimer_) {
        pollLink();
    } else if (event->timerId() == openTimer_) {
        killTimer(openTimer_);
        openTimer_ = 0;
        openPort();
    }
}

void ParamSession::openPort()
{
    worker_->setLinkPort(portName());
    if (linkWatch_->open())
        sendOpeningRequests();  // else the device counts as away until the port opens
}

void ParamSession::sendOpeningRequests()
{
    send(MonitorSwitch, bytes({0x01}));
    send(SystemCommand, bytes({ConsoleOpened, 0x01}));
    readAll();
    polling_ = true;
    startPolling();
    if (!everOpened_) {
        everOpened_ = true;
        emit opened();
    }
}

void ParamSession::lost()
{
    // What the device had not confirmed is lost with it; housekeeping is no
    // change of the user's. Edits waiting for their slot are dropped and
    // counted too: the device is away, and nothing asked meanwhile may go out
    // when it comes back, long after the user stopped expecting it.
    int unconfirmed = 0;
    bool saveUnconfirmed = false;
    for (const auto &request : worker_->busyRequests()) {
        const bool system = request.first == SystemCommand;
        const bool housekeeping = request.first == ReadAll || request.first == MonitorSwitch
                                  || (system && (request.second == ConsoleOpened || request.second == ConsoleClosing));
        unconfirmed += housekeeping ? 0 : 1;
        saveUnconfirmed |= system && request.second == SaveAll;
    }
    for (const auto &w : waiting_) {
        ++unconfirmed;
        saveUnconfirmed |= w.first == kSubCodeSlots + SaveAll;
    }
    waiting_.clear();
    worker_->setLinkDown(true);
    stopPolling();
    // Design choice: a save the device never confirmed may not have happened,
    // so the changes count as unsaved again.
    if (saveUnconfirmed)
        setUnsavedChanges(true);
    emit linkLost(unconfirmed);
}

void ParamSession::restored()
{
    // Closed while the device was away: the conversation is over, and the
    // device that comes back hears nothing of it.
    if (closed_)
        return;
    reconnecting_ = true;
    worker_->setLinkDown(false);
    emit linkRestored();
    sendOpeningRequests();
}

void ParamSession::deviceReplaced(const QString &port, quint8 response, bool secondGeneration)
{
    // Not the device this session was made for: nothing more of this
    // conversation may reach it, not even the closing requests.
    replaced_ = true;
    waiting_.clear();
    worker_->setLinkDown(true);
    stopPolling();
    if (worker_->serialPort()->isOpen())
        worker_->serialPort()->close();
    emit replaced(port, response, secondGeneration);
}

bool ParamSession::isLinkUp() const
{
    return everOpened_ && !closed_ && !replaced_ && !worker_->isLinkDown() && !linkWatch_->isLost()
           && worker_->serialPort()->isOpen();
}

void ParamSession::close()
{
    if (closed_)
        return;
    closed_ = true;
    if (openTimer_) {
        // Closed within the first second: the port was never opened.
        killTimer(openTimer_);
        openTimer_ = 0;
        return;
    }
    if (replaced_ || !everOpened_)
        return;
    closing_ = true;
    // The last word wins over the first: an opening request still waiting
    // for its answer would make the device drop the closing one. Edits still
    // waiting for their slot are given up with it (isBusy() told of them).
    waiting_.clear();
    worker_->withdrawRequest(MonitorSwitch);
    worker_->withdrawRequest(SystemCommand, ConsoleOpened);
    send(MonitorSwitch, bytes({0x00}));
    send(SystemCommand, bytes({ConsoleClosing, 0x01}));
    kivo::waitProcessingEvents(kCloseGraceMs);
    closing_ = false;
}

// ------------------------------------------------------------- polling

void ParamSession::stopPolling()
{
    polling_ = false;
    if (pollTimer_) {
        killTimer(pollTimer_);
        pollTimer_ = 0;
    }
}

void ParamSession::startPolling()
{
    if (polling_ && !pollTimer_)
        pollTimer_ = startTimer(1, Qt::CoarseTimer);
}

void ParamSession::pollLink()
{
    worker_->poll();
    sendWaiting();
    // Nothing left to do: stop until the worker has work again. A console left
    // open on a streaming gimbal then wakes only for what arrives.
    if (worker_->hasWork())
        startPolling();
    else if (pollTimer_) {
        killTimer(pollTimer_);
        pollTimer_ = 0;
    }
}

// ------------------------------------------------------------- requests

bool ParamSession::send(quint8 func, const QByteArray &payload)
{
    return worker_->sendRequest(func, quint16(payload.size()), reinterpret_cast<const quint8 *>(payload.constData()));
}

int ParamSession::slotOf(quint8 func, const QByteArray &payload)
{
    if (func == SystemCommand && !payload.isEmpty())
        return kSubCodeSlots + quint8(payload.at(0));
    return func;
}

bool ParamSession::slotBusy(int slot) const
{
    if (slot >= kSubCodeSlots) {
        const int sub = slot - kSubCodeSlots;
        return sub >= SerialWorker::kSubCodeFirst && sub <= SerialWorker::kSubCodeLast && !worker_->subSlot(sub).isFree();
    }
    return slot < LinkWorker::kFuncCount && !worker_->pendingSlot(slot).isFree();
}

kivo::DeviceSession::EditResult ParamSession::sendOrWait(quint8 func, const QByteArray &payload)
{
    const int slot = slotOf(func, payload);
    for (auto &w : waiting_) {
        if (w.first == slot) {
            w.second = {func, payload};  // the later value replaces the one waiting
            return EditResult::Waiting;
        }
    }
    if (slotBusy(slot)) {
        waiting_.append({slot, {func, payload}});
        return EditResult::Waiting;
    }
    return send(func, payload) ? EditResult::Sent : EditResult::Refused;
}

void ParamSession::sendWaiting()
{
    for (int i = 0; i < waiting_.size();) {
        if (slotBusy(waiting_[i].first)) {
            ++i;
            continue;
        }
        const auto request = waiting_.takeAt(i).second;
        send(request.first, request.second);
    }
}

bool ParamSession::isBusy() const
{
    return !waiting_.isEmpty() || !worker_->busyRequests().isEmpty();
}

void ParamSession::readAll()
{
    if (closed_)
        return;  // the device was told the console is closing
    send(ReadAll);
}

kivo::DeviceSession::EditResult ParamSession::writeField(const params::FieldDescription &field, double value)
{
    // Only a field of this model's table, as the table describes it: nothing
    // invented reaches the device.
    const params::FieldDescription *own = table_.field(field.name);
    const bool known = own && own->offset == field.offset && own->encoding == field.encoding && own->code == field.code
                       && own->sub == field.sub && own->axis == field.axis;
    if (!known || !isLinkUp() || !params::acceptsValue(*own, value))
        return EditResult::Refused;
    const params::EditRequest request = params::editRequest(*own, value);
    const EditResult result = sendOrWait(request.code, request.payload);
    if (result == EditResult::Refused)
        return result;
    QByteArray block = paramBlock_.toByteArray();
    params::storeValue(*own, block, value);
    paramBlock_.assign(block);
    setUnsavedChanges(true);
    return result;
}

void ParamSession::save()
{
    if (!isLinkUp())
        return;
    if (sendOrWait(SystemCommand, bytes({SaveAll, 0x00})) != EditResult::Refused)
        setUnsavedChanges(false);
}

void ParamSession::restoreDefaults()
{
    if (!isLinkUp())
        return;
    // A defaults request still out is carried out all the same: either way
    // the device restores its defaults, and is read 300 ms later.
    requestDefaults();
    setUnsavedChanges(true);
    const int losses = linkWatch_->lossCount();
    QTimer::singleShot(kDefaultsReadDelayMs, this, [this, losses] {
        if (isLinkUp() && linkWatch_->lossCount() == losses)
            readAll();
    });
}

// Design choice: what counts as a change the device forgets at its next
// power-off is what a save keeps: the table's fields (edited one by one, or
// all at once by a profile file) and the defaults. The motor switch, the
// camera preset, the profile slot and the boot delay do not count: they are no
// parameters a save keeps, or the device keeps them by itself. Reading
// changes nothing.

bool ParamSession::editField(int row, double value)
{
    if (row < 0 || row >= kParamFieldCount)
        return false;
    const ParamField &f = kParamFields[row];
    const QByteArray payload = encodeField(f.type, value);
    storeField(paramBlock_, f, payload);
    if (!worker_->isLinkDown())
        setUnsavedChanges(true);
    return send(f.code, payload);
}

bool ParamSession::chooseSpeedPreset(const RadioChoice &choice)
{
    paramBlock_.set(choice.offset, choice.number);
    if (!worker_->isLinkDown())
        setUnsavedChanges(true);
    return send(choice.code, bytes({choice.number}));
}

bool ParamSession::requestSave()
{
    if (!send(SystemCommand, bytes({SaveAll, 0x00})))
        return false;
    setUnsavedChanges(false);
    return true;
}

bool ParamSession::requestDefaults()
{
    if (!send(SystemCommand, bytes({RestoreDefaults, 0x00})))
        return false;
    setUnsavedChanges(true);
    return true;
}

bool ParamSession::setMotors(bool on)
{
    const quint8 motor = on ? 0 : 1;
    paramBlock_.set(kMotorOffset, motor);
    return send(MotorSwitch, bytes({motor}));
}

bool ParamSession::selectCamera(int index)
{
    if (index < 0 || index > 0xFF || quint8(index) == infoRecord_.bytes[InfoRecord::Camera])
        return false;
    infoRecord_.bytes[InfoRecord::Camera] = quint8(index);
    return send(CameraPreset, bytes({quint8(index)}));
}

bool ParamSession::selectProfile(int slot)
{
    if (slot < 0 || slot > 0xFF || slot == paramBlock_.at(kProfileSlotOffset))
        return false;
    paramBlock_.set(kProfileSlotOffset, quint8(slot));
    return send(SelectProfile, bytes({quint8(slot)}));
}

bool ParamSession::setBootDelay(int seconds)
{
    if (seconds < 0 || seconds > 0xFF || seconds == infoRecord_.bytes[InfoRecord::BootDelay])
        return false;
    infoRecord_.bytes[InfoRecord::BootDelay] = quint8(seconds);
    return send(BootDelay, bytes({quint8(seconds)}));
}

bool ParamSession::startGyroCalibration()
{
    return send(StartCalibration, bytes({0x04}));
}

bool ParamSession::startAccelerometerCalibration()
{
    return send(StartCalibration, bytes({0x03}));
}

bool ParamSession::writeProfile(QIODevice &file, quint8 slot)
{
    // Loaded into a copy: a file too short to send leaves the block as the
    // device has it, so the console never shows values the device does not hold.
    gen1::ParamBlock loaded = paramBlock_;
    if (!loadProfile(file, loaded, slot))
        return false;
    paramBlock_ = loaded;
    if (!worker_->isLinkDown())
        setUnsavedChanges(true);
    send(WriteBlock, paramBlock_.toByteArray());
    return true;
}

// ------------------------------------------------------------- what arrives

void ParamSession::received(quint8 func, quint16 length)
{
    kivo::PayloadQueue &rx = worker_->rxPayload();
    // Codes the worker announces without queuing bytes leave nothing to take.
    const bool queued = !(func == 0x79 || func == 0x7A || func == SerialWorker::kSignatureFunc);
    const QByteArray payload = queued ? rx.take(length) : QByteArray();
    if (payload.size() != length)
        return;  // fewer bytes than announced: nothing sound to show
    if (func == ReadAll && length == kParamBlockSize) {
        paramBlock_.assign(payload);
        hasBlock_ = true;
        emit blockRead();
        if (reconnecting_) {
            reconnecting_ = false;
            emit linkResumed();
        }
    } else if (func == CalibrationResult && length == 1) {
        emit calibrationResult(quint8(payload.at(0)));
    } else if (func == MonitorRecordCode && (length == kMonitorRecordSize || length == kMonitorRecordShortSize)) {
        monitorRecord_.assign(payload);
        emitLiveRecord();
        emit monitorRecordRead();
    } else if (func == InfoRecordCode && length == kInfoRecordSize) {
        std::memcpy(infoRecord_.bytes, payload.constData(), kInfoRecordSize);
        hasInfo_ = true;
        emit infoRead();
    }
}

void ParamSession::emitLiveRecord()
{
    // The stream costs nothing while no plot or recorder listens.
    static const QMetaMethod signal = QMetaMethod::fromSignal(&kivo::DeviceSession::liveRecord);
    if (!isSignalConnected(signal))
        return;
    QVector<double> values;
    values.reserve(int(std::size(kLiveSources)));
    for (const LiveSource &s : kLiveSources)
        values.append(liveValue(monitorRecord_, s));
    emit liveRecord(values);
}
