#include "gen1gimbal.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace sim {

namespace {

// Function codes of the first-generation command set.
enum : quint8 {
    kWholeBlock = 0x60,
    kReadAll = 0x61,
    kCalibrate = 0x62,
    kSystem = 0x63,
    kCalibrationResult = 0x68,
    kMonitorRecord = 0x6A,
    kInfoRecord = 0x71,
    kCamera = 0x74,
    kBootDelay = 0x75,
    kMonitorSwitch = 0x76,
};

// Sub-codes of the system command 0x63.
enum : quint8 {
    kSubRestoreDefaults = 1,
    kSubSave = 2,
    kSubConsoleOpened = 4,
    kSubConsoleClosing = 5,
};

// Calibration kinds of 0x62 and their result codes.
constexpr quint8 kCalAccel = 3;
constexpr quint8 kCalGyro = 4;
constexpr quint8 kAccelFailUnstable = 4;
constexpr quint8 kAccelSuccess = 6;
constexpr quint8 kGyroFailNotStill = 7;
constexpr quint8 kGyroSuccess = 9;

// Codes between the follow fields that the console never sends (the roll axis
// and a field per axis it does not edit). The device acknowledges them and
// leaves its block alone: which bytes they would touch is not ours to guess.
constexpr quint8 kAcknowledgedOnly[] = {0x17, 0x19, 0x1A, 0x1B, 0x1D, 0x20, 0x23};

constexpr int kInfoCamera = 0;
constexpr int kInfoBootDelay = 2;

void putFloat(QByteArray &b, int offset, float v)
{
    quint32 bits;
    std::memcpy(&bits, &v, sizeof bits);
    qToLittleEndian(bits, b.data() + offset);
}

void putInt16(QByteArray &b, int offset, double v)
{
    const double c = std::max(-32768.0, std::min(32767.0, std::round(v)));
    qToLittleEndian(qint16(c), b.data() + offset);
}

void putUInt16(QByteArray &b, int offset, double v)
{
    const double c = std::max(0.0, std::min(65535.0, std::round(v)));
    qToLittleEndian(quint16(c), b.data() + offset);
}

} // namespace

const QList<Gen1Gimbal::Field> &Gen1Gimbal::fields()
{
    static const QList<Field> table = [] {
        QList<Field> t;
        auto run = [&t](quint8 firstCode, quint16 firstOffset, int count) {
            for (int i = 0; i < count; ++i)
                t.append({quint8(firstCode + i), quint16(firstOffset + i), 1});
        };
        run(0x13, 73, 3);                      // motor power, pitch roll yaw (int8)
        t.append({0x16, 88, 4});               // follow acceleration, pitch
        t.append({0x18, 122, 4});              // follow acceleration, yaw
        t.append({0x1C, 96, 4});               // follow dead angle, pitch
        t.append({0x1E, 130, 4});              // follow dead angle, yaw
        t.append({0x1F, 100, 4});              // follow smoothing, pitch
        t.append({0x21, 134, 4});              // follow smoothing, yaw
        t.append({0x22, 104, 1});              // follow enabled, pitch
        t.append({0x24, 138, 1});              // follow enabled, yaw
        run(0x25, 139, 3);                     // thumb deadband
        run(0x2B, 145, 3);                     // thumb maximum speed
        run(0x31, 151, 3);                     // thumb smoothing
        t.append({0x37, 157, 1});              // end point minimum / maximum, per axis
        t.append({0x3A, 158, 1});
        t.append({0x38, 159, 1});
        t.append({0x3B, 160, 1});
        t.append({0x39, 161, 1});
        t.append({0x3C, 162, 1});
        t.append({0x3E, 164, 1});              // selected follow-speed preset
        run(0x3F, 165, 9);                     // follow-speed presets fast, normal, slow
        t.append({0x48, 174, 1});              // selected control-speed preset
        run(0x49, 175, 9);                     // control-speed presets
        t.append({0x56, 200, 4});              // angle offsets
        t.append({0x57, 204, 4});
        t.append({0x58, 208, 4});
        t.append({0x59, 212, 1});              // active profile slot
        t.append({0x5E, quint16(kMotorOffset), 1});  // motor switch
        return t;
    }();
    return table;
}

QByteArray Gen1Gimbal::defaultBlock()
{
    QByteArray b(DeviceSim::kParamBlockSize, Qt::Uninitialized);
    for (int i = 0; i < b.size(); ++i)
        b[i] = char(quint8(i) ^ 0xA5);

    auto bytes = [&b](int offset, std::initializer_list<int> values) {
        for (int v : values)
            b[offset++] = char(quint8(v));
    };
    bytes(73, {40, 35, 45});                 // motor power
    putFloat(b, 88, 2.5f);                   // pitch follow: acceleration, dead angle, smoothing
    putFloat(b, 96, 3.0f);
    putFloat(b, 100, 0.75f);
    bytes(104, {1});
    putFloat(b, 122, 2.0f);                  // yaw follow
    putFloat(b, 130, 5.0f);
    putFloat(b, 134, 0.5f);
    bytes(138, {1});
    bytes(139, {10, 10, 10});                // thumb deadband
    bytes(145, {50, 40, 60});                // thumb maximum speed
    bytes(151, {20, 20, 20});                // thumb smoothing
    bytes(157, {45, 135, 60, 120, 0, 180});  // end points min/max: pitch, roll, yaw
    bytes(164, {1});                         // follow speed: normal
    bytes(165, {80, 80, 80, 50, 50, 50, 20, 20, 20});
    bytes(174, {1});                         // control speed: normal
    bytes(175, {90, 90, 90, 60, 60, 60, 30, 30, 30});
    putFloat(b, 200, 0.0f);                  // angle offsets
    putFloat(b, 204, 0.0f);
    putFloat(b, 208, 0.0f);
    bytes(212, {0});                         // profile slot 1
    bytes(kMotorOffset, {0});                // motors on
    return b;
}

QByteArray Gen1Gimbal::defaultInfo()
{
    // Camera EOS DSLR, 3 s boot delay, battery 86 %, firmware 1.2.3.
    return DeviceSim::makeInfoRecord(0, 3, 86, 1002003);
}

Gen1Gimbal::Gen1Gimbal(DeviceSim &device, const SimConfig &cfg)
    : PersonalityHandler(device)
    , typeCode_(cfg.typeCode)
    , calibrationDelayMs_(qMax(0, cfg.calibrationDelayMs))
    , ignoredSystemSubCodes_(cfg.ignoredSystemSubCodes)
    , memory_(defaultBlock(), cfg.nvFile, cfg.tuned ? tunedBlock() : QByteArray())
    , info_(defaultInfo())
    , monitor_(cfg.monitorHz, [this](double t) { sendRequest(kMonitorRecord, monitorRecord(t)); })
{
    calibrationTimer_.setSingleShot(true);
    connect(&calibrationTimer_, &QTimer::timeout, this, &Gen1Gimbal::finishCalibration);
    resendTimer_.setInterval(kReportResendMs);
    connect(&resendTimer_, &QTimer::timeout, this, &Gen1Gimbal::resendResult);
}

QByteArray Gen1Gimbal::tunedBlock()
{
    QByteArray b = defaultBlock();
    const auto bytes = [&b](int offset, std::initializer_list<int> values) {
        for (int v : values)
            b[offset++] = char(quint8(v));
    };
    bytes(73, {52, 47, 58});                 // motor power
    putFloat(b, 100, 0.55f);                 // pitch follow smoothing
    bytes(139, {14, 12, 16});                // thumb deadband
    bytes(145, {65, 45, 70});                // thumb maximum speed
    bytes(157, {30, 150, 60, 120, 10, 170}); // end points
    return b;
}

void Gen1Gimbal::answerProbe(int code)
{
    sendAnswer(0x00, QByteArray(1, char(code >= 0 ? quint8(code) : typeCode_)));
}

void Gen1Gimbal::handleFrame(const DeviceSim::Frame &frame)
{
    if (frame.kind == quint8(kivo::FrameKind::Answer)) {
        // The host acknowledges the calibration result report.
        if (frame.func == kCalibrationResult) {
            resendTimer_.stop();
            resendsLeft_ = 0;
        }
        return;
    }
    handleRequest(frame);
}

void Gen1Gimbal::handleRequest(const DeviceSim::Frame &frame)
{
    const quint8 func = frame.func;
    const QByteArray &p = frame.payload;
    if (device_.config().ignoredCodes.contains(func))
        return;  // no answer, nothing done

    for (const Field &f : fields()) {
        if (f.code != func)
            continue;
        // A short payload cannot be applied, nor a value the device refuses;
        // the request is still acknowledged.
        if (p.size() >= f.size && !device_.config().unstoredCodes.contains(func))
            std::memcpy(memory_.live().data() + f.offset, p.constData(), f.size);
        sendAnswer(func);
        return;
    }
    for (quint8 c : kAcknowledgedOnly) {
        if (c == func) {
            sendAnswer(func);
            return;
        }
    }

    switch (func) {
    case kWholeBlock:
        if (p.size() == DeviceSim::kParamBlockSize)
            memory_.setLive(p);
        sendAnswer(func);
        return;
    case kReadAll:
        sendAnswer(func, memory_.live());
        return;
    case kCalibrate:
        sendAnswer(func);
        if (!p.isEmpty())
            startCalibration(quint8(p[0]));
        return;
    case kSystem:
        systemCommand(p);
        return;
    case kCamera:
        sendAnswer(func);
        if (!p.isEmpty()) {
            info_[kInfoCamera] = p[0];
            sendInfoRecord();
        }
        return;
    case kBootDelay:
        sendAnswer(func);
        if (!p.isEmpty()) {
            info_[kInfoBootDelay] = p[0];
            sendInfoRecord();
        }
        return;
    case kMonitorSwitch:
        sendAnswer(func);
        if (!p.isEmpty())
            monitor_.setOn(p[0] != 0);
        return;
    default:
        // Not a code of this firmware: a real device stays silent and the host
        // gives up after its resends.
        return;
    }
}

void Gen1Gimbal::systemCommand(const QByteArray &p)
{
    // The answer carries the sub-code: the host keeps one pending request per
    // sub-code and frees that one. Without a sub-code there is nothing to answer.
    if (p.isEmpty())
        return;
    const quint8 sub = quint8(p[0]);
    if (ignoredSystemSubCodes_.contains(sub))
        return;  // a firmware that does not know it: no answer, nothing done
    sendAnswer(kSystem, QByteArray(1, char(sub)));
    switch (sub) {
    case kSubRestoreDefaults: {
        // The motors stay as they are: restoring parameters does not switch them.
        const char motor = memory_.live().at(kMotorOffset);
        memory_.restoreDefaults();
        memory_.live()[kMotorOffset] = motor;
        return;
    }
    case kSubSave: {
        QString error;
        if (!memory_.save(&error))
            qWarning("kivo-sim: cannot write the non-volatile copy: %s", qPrintable(error));
        return;
    }
    case kSubConsoleOpened:
        sendInfoRecord();
        return;
    case kSubConsoleClosing:
    default:
        return;
    }
}

void Gen1Gimbal::startCalibration(quint8 kind)
{
    if (kind != kCalAccel && kind != kCalGyro)
        return;
    if (calibrationTimer_.isActive())
        return;  // busy: a repeated start does not restart the measurement
    calibrationKind_ = kind;
    calibrationTimer_.start(calibrationDelayMs_);
}

void Gen1Gimbal::finishCalibration()
{
    // The verdict is taken at the end of the measurement: motors running at any
    // time until then keep the sensor from being still.
    const bool gyro = calibrationKind_ == kCalGyro;
    quint8 code;
    if (motorsOff())
        code = gyro ? kGyroSuccess : kAccelSuccess;
    else
        code = gyro ? kGyroFailNotStill : kAccelFailUnstable;
    resultPayload_ = QByteArray(1, char(code));
    resendsLeft_ = kReportResends;
    sendRequest(kCalibrationResult, resultPayload_);
    resendTimer_.start();
}

void Gen1Gimbal::resendResult()
{
    if (resendsLeft_ <= 0) {
        resendTimer_.stop();
        return;
    }
    --resendsLeft_;
    sendRequest(kCalibrationResult, resultPayload_);
    if (resendsLeft_ == 0)
        resendTimer_.stop();
}

bool Gen1Gimbal::motorsOff() const
{
    return quint8(memory_.live().at(kMotorOffset)) == 1;
}

void Gen1Gimbal::setInfoRecord(const QByteArray &record)
{
    QByteArray r = record.left(DeviceSim::kInfoRecordSize);
    r.append(QByteArray(DeviceSim::kInfoRecordSize - r.size(), '\0'));
    info_ = r;
}

void Gen1Gimbal::sendInfoRecord()
{
    sendRequest(kInfoRecord, info_);
}

QByteArray Gen1Gimbal::monitorRecord(double t) const
{
    // A gimbal held in a hand that sways slowly: each axis follows a sine, the
    // rates are their derivatives, the motors work against the motion.
    constexpr double kTwoPi = 6.283185307179586;
    struct Axis {
        double amplitude;  // 0.01 degree
        double hz;
        double phase;
    };
    const Axis axes[3] = {{500, 0.20, 0.0}, {200, 0.30, 1.0}, {3000, 0.05, 2.0}};
    const double machineOffset[3] = {150, -80, 0};
    const double powerBase[3] = {25, 18, 30};
    const double joystickSwing[3] = {60, 30, 80};
    const bool motorsRun = !motorsOff();

    QByteArray r(kMonitorRecordSize, '\0');
    for (int a = 0; a < 3; ++a) {
        const double w = kTwoPi * axes[a].hz;
        const double angle = axes[a].amplitude * std::sin(w * t + axes[a].phase);
        const double rate = axes[a].amplitude * w * std::cos(w * t + axes[a].phase);
        putInt16(r, 0 + 2 * a, angle);
        putInt16(r, 6 + 2 * a, rate);
        const double power = motorsRun ? powerBase[a] + 8 * std::sin(w * t) : 0;
        r[24 + a] = char(qint8(std::lround(power)));
        putInt16(r, 27 + 2 * a, angle + machineOffset[a]);
        putUInt16(r, 35 + 2 * a, 1500 + joystickSwing[a] * std::sin(kTwoPi * 0.1 * t + a));
    }
    putInt16(r, 33, 3512 + 40 * std::sin(kTwoPi * t / 60.0));  // 35.12 C, slow drift
    return r;
}

} // namespace sim
