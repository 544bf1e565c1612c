#include "gen2gimbal.h"

#include <QtEndian>

#include <cmath>
#include <cstring>

namespace sim {

namespace {
constexpr quint8 kGen2Func = 0x9A;
constexpr quint8 kProbeSubCode = 0x00;
constexpr quint8 kMecAngle = 0x79;
constexpr quint8 kElecAngle = 0x7A;

// Sub-codes.
enum : quint8 {
    kMotorSwitch = 0x14,
    kReadAll = 0x15,
    kBlockReport = 0x16,
    kProfile = 0x17,
    kDefaults = 0x18,
    kSave = 0x19,
    kAutoturn = 0x1B,
    kCalibrate = 0x1C,
    kMonitorReport = 0x1E,
    kMonitorSwitch = 0x1F,
    kInfoReport = 0x20,
    kAttached = 0x21,
    kCamera = 0x22,
    kBootDelay = 0x23,
    kFactoryReset = 0x35,
};

// Edits of one field per axis: sub-code, offset of the roll value, size of one value.
struct AxisEdit {
    quint8 sub;
    quint16 offset;
    quint8 size;
};
const AxisEdit kAxisEdits[] = {
    {0x01, 4, 4},   {0x02, 16, 4},  {0x03, 28, 4},  {0x04, 40, 4},  {0x06, 52, 4},  {0x07, 64, 4},
    {0x08, 76, 4},  {0x09, 88, 4},  {0x0B, 112, 1}, {0x0C, 116, 1}, {0x2A, 120, 4}, {0x2B, 132, 4},
    {0x2E, 156, 4}, {0x31, 100, 4}, {0x32, 144, 4}, {0x33, 172, 1}, {0x34, 176, 4}, {0x37, 188, 1},
    {0x38, 192, 4},
};
constexpr quint8 kCpK = 0x12;          // float at 168, no axis
constexpr quint8 kFollowSpeed = 0x0D;  // quint8, derives 140
constexpr quint8 kCtrlSpeed = 0x0F;    // quint8, derives 164
constexpr quint8 kInception = 0x39;    // axis 2, float at 144

void putFloat(QByteArray &b, int offset, float v)
{
    qToLittleEndian(v, b.data() + offset);
}

void putTriple(QByteArray &b, int offset, float r, float p, float y)
{
    putFloat(b, offset, r);
    putFloat(b, offset + 4, p);
    putFloat(b, offset + 8, y);
}

bool isOrbType(quint8 type) { return type == 0x51 || type == 0x81; }
} // namespace

QByteArray Gen2Gimbal::defaultBlock(quint8 typeCode, int size)
{
    QByteArray b(kBlockSize, Qt::Uninitialized);
    for (int i = 0; i < b.size(); ++i)
        b[i] = char(quint8(i) ^ 0x5A);  // bytes no field names
    b[0] = 0;                           // profile 1
    putTriple(b, 4, 3200, 2800, 4100);  // speed loop P, I, D, F
    putTriple(b, 16, 120, 90, 150);
    putTriple(b, 28, 40, 35, 60);
    putTriple(b, 40, 0.25f, 0.30f, 0.35f);
    putTriple(b, 52, 2.5f, 3.0f, 1.75f);  // angle loop
    putTriple(b, 64, 0.1f, 0.12f, 0.08f);
    putTriple(b, 76, 0.05f, 0.06f, 0.04f);
    putTriple(b, 88, 0.3f, 0.4f, 0.5f);
    putTriple(b, 100, 0.5f, 0.6f, 0.7f);  // low-pass filter
    b[112] = char(60);                    // motor power
    b[113] = char(55);
    b[114] = char(70);
    b[116] = 0;                           // follow enable
    b[117] = 1;
    b[118] = 1;
    putTriple(b, 120, 3.0f, 5.0f, 8.0f);  // deadband
    putTriple(b, 132, 0.0002f, 0.0003f, 0.0004f);  // follow smoothing; yaw gives speed 99
    putTriple(b, 144, 0.2f, 0.3f, 0.4f);  // minimum coefficients
    if (isOrbType(typeCode))
        putFloat(b, 144, 45.0f);          // inception speed
    putTriple(b, 156, 30.0f, 0.0001f, 0.00012f);  // external control; yaw gives speed 60
    putFloat(b, 168, 0.125f);             // attitude filter gain
    b[172] = 1;                           // motion enable
    b[173] = 0;
    b[174] = 1;
    putTriple(b, 176, 0.25f, 0.5f, 0.75f);
    b[188] = 0;                           // manual position
    b[189] = 1;
    b[190] = 0;
    putTriple(b, 192, 2.5f, 5.0f, 7.5f);
    return b.left(size);
}

QByteArray Gen2Gimbal::tunedBlock(quint8 typeCode, int size)
{
    QByteArray b = defaultBlock(typeCode, kBlockSize);
    b[112] = char(72);                    // motor power
    b[113] = char(64);
    b[114] = char(81);
    putTriple(b, 120, 2.0f, 4.0f, 6.0f);  // deadband
    putFloat(b, 168, 0.15f);              // attitude filter gain
    putTriple(b, 52, 2.8f, 3.2f, 2.0f);   // angle loop P
    return b.left(size);
}

Gen2Gimbal::Gen2Gimbal(DeviceSim &device, const SimConfig &cfg)
    : PersonalityHandler(device)
    , typeCode_(cfg.typeCode)
    , calibrationDelayMs_(qMax(0, cfg.calibrationDelayMs))
    // Fern2 firmware reports the short block; the later models the full one.
    , memory_(defaultBlock(cfg.typeCode, cfg.typeCode == 0x12 ? kShortBlockSize : kBlockSize), cfg.nvFile,
              cfg.tuned ? tunedBlock(cfg.typeCode, cfg.typeCode == 0x12 ? kShortBlockSize : kBlockSize) : QByteArray())
    , monitor_(cfg.monitorHz, [this](double t) { report(QByteArray(1, char(kMonitorReport)) + monitorRecord(t)); })
{
    // Camera Alpha, the OrbSpan variant when asked for, 3 s boot delay,
    // battery 77 %, firmware 2.1.5.
    info_ = QByteArray(kInfoSize, '\0');
    info_[0] = 2;
    info_[1] = cfg.orbSpan ? 1 : 0;
    info_[2] = 3;
    info_[4] = char(77);
    qToLittleEndian(quint32(2001005), info_.data() + 6);

    calibrationTimer_.setSingleShot(true);
    connect(&calibrationTimer_, &QTimer::timeout, this, &Gen2Gimbal::finishCalibration);
    angleTimer_.setSingleShot(true);
    connect(&angleTimer_, &QTimer::timeout, this, &Gen2Gimbal::finishAngleCalibration);
}

void Gen2Gimbal::answerProbe(int code)
{
    QByteArray payload;
    payload.append(char(kProbeSubCode));
    payload.append(char(code >= 0 ? quint8(code) : typeCode_));
    sendAnswer(kGen2Func, payload);
}

void Gen2Gimbal::linkReset()
{
    // The host went away: its live data stops until it asks again.
    monitor_.setOn(false);
}

void Gen2Gimbal::report(const QByteArray &payload)
{
    sendRequest(kGen2Func, payload);
}

void Gen2Gimbal::acknowledge(quint8 sub)
{
    sendAnswer(kGen2Func, QByteArray(1, char(sub)));
}

void Gen2Gimbal::handleFrame(const DeviceSim::Frame &frame)
{
    if (frame.kind != quint8(kivo::FrameKind::Request))
        return;  // the host never answers this device's reports
    if (frame.func == kMecAngle || frame.func == kElecAngle) {
        if (!frame.payload.isEmpty())
            startAngleCalibration(frame.func, quint8(frame.payload[0]));
        return;
    }
    if (frame.func == kGen2Func && !frame.payload.isEmpty())
        handleCommand(frame.payload);
}

bool Gen2Gimbal::applyEdit(quint8 sub, const QByteArray &p)
{
    QByteArray &b = memory_.live();
    for (const AxisEdit &e : kAxisEdits) {
        if (e.sub != sub)
            continue;
        // sub-code, axis 0..2, value; anything shorter or off the axes is ignored.
        if (p.size() >= 2 + e.size && quint8(p[1]) <= 2) {
            const int offset = e.offset + quint8(p[1]) * e.size;
            if (offset + e.size <= b.size())
                b.replace(offset, e.size, p.constData() + 2, e.size);
        }
        return true;
    }
    switch (sub) {
    case kCpK:
        if (p.size() >= 5)
            b.replace(168, 4, p.constData() + 1, 4);
        return true;
    case kInception:
        if (p.size() >= 6 && quint8(p[1]) == 2)
            b.replace(144, 4, p.constData() + 2, 4);
        return true;
    case kFollowSpeed:
        // The firmware derives its smoothing from the speed.
        if (p.size() >= 2)
            putFloat(b, 140, float(quint8(p[1])) / 100.0f / 2500.0f);
        return true;
    case kCtrlSpeed:
        if (p.size() >= 2)
            putFloat(b, 164, float(quint8(p[1])) / 100.0f / 5000.0f);
        return true;
    default:
        return false;
    }
}

void Gen2Gimbal::handleCommand(const QByteArray &p)
{
    const quint8 sub = quint8(p[0]);
    const quint8 arg = p.size() >= 2 ? quint8(p[1]) : 0;
    if (device_.config().ignoredCodes.contains(sub))
        return;  // no answer, nothing done
    if (device_.config().unstoredCodes.contains(sub)) {
        acknowledge(sub);  // answered, the old value kept
        return;
    }
    if (applyEdit(sub, p)) {
        acknowledge(sub);
        return;
    }
    switch (sub) {
    case kReadAll:
        sendBlock();  // the block report also ends the host's resending
        return;
    case kMotorSwitch:
        acknowledge(sub);
        if (p.size() >= 2)
            motorsOn_ = arg != 0;
        return;
    case kProfile:
        acknowledge(sub);
        if (p.size() >= 2 && arg < 4)
            memory_.live()[0] = char(arg);
        return;
    case kDefaults:
        acknowledge(sub);
        {
            const char profile = memory_.live().at(0);
            memory_.restoreDefaults();
            memory_.live()[0] = profile;
        }
        sendBlock();
        return;
    case kSave: {
        acknowledge(sub);
        QString error;
        if (!memory_.save(&error))
            qWarning("kivo-sim: cannot write the non-volatile copy: %s", qPrintable(error));
        return;
    }
    case kFactoryReset: {
        acknowledge(sub);
        memory_.restoreDefaults();
        QString error;
        if (!memory_.save(&error))
            qWarning("kivo-sim: cannot write the non-volatile copy: %s", qPrintable(error));
        sendBlock();
        return;
    }
    case kAutoturn:
        acknowledge(sub);
        return;
    case kCalibrate:
        acknowledge(sub);
        if (p.size() >= 2)
            startCalibration(arg);
        return;
    case kMonitorSwitch:
        acknowledge(sub);
        if (p.size() >= 2)
            monitor_.setOn(arg != 0);
        return;
    case kAttached:
        acknowledge(sub);
        if (arg == 1)
            sendInfoRecord();
        return;
    case kCamera:
        acknowledge(sub);
        if (p.size() >= 2) {
            info_[0] = char(arg);
            sendInfoRecord();
        }
        return;
    case kBootDelay:
        acknowledge(sub);
        if (p.size() >= 2) {
            info_[2] = char(arg);
            sendInfoRecord();
        }
        return;
    default:
        return;  // not a command of this firmware: no answer
    }
}

void Gen2Gimbal::sendBlock()
{
    report(QByteArray(1, char(kBlockReport)) + memory_.live());
}

void Gen2Gimbal::setInfoRecord(const QByteArray &record)
{
    QByteArray r = record.left(kInfoSize);
    r.append(QByteArray(kInfoSize - r.size(), '\0'));
    info_ = r;
}

void Gen2Gimbal::sendInfoRecord()
{
    report(QByteArray(1, char(kInfoReport)) + info_);
}

QByteArray Gen2Gimbal::monitorRecord(double t) const
{
    // A gimbal held in a slowly swaying hand: the Euler angles follow sines,
    // the gyroscope their rates, the motors push against the motion.
    constexpr double kTwoPi = 6.283185307179586;
    const double amp[3] = {6.0, 12.0, 35.0};   // degrees, roll pitch yaw
    const double hz[3] = {0.25, 0.2, 0.05};
    QByteArray r(kMonitorSize, '\0');
    putFloat(r, 8, float(36.5 + 0.4 * std::sin(kTwoPi * t / 60.0)));
    for (int a = 0; a < 3; ++a) {
        const double w = kTwoPi * hz[a];
        const double angle = amp[a] * std::sin(w * t + a);
        const double rate = amp[a] * w * std::cos(w * t + a) * kTwoPi / 360.0;
        putFloat(r, 12 + 4 * a, float(a == 2 ? 9.81 : 0.3 * std::sin(w * t)));  // accelerometer, m/s²
        putFloat(r, 24 + 4 * a, float(rate));                                    // gyroscope, rad/s
        putFloat(r, 36 + 4 * a, float(0.01 * (a + 1)));                          // biases
        putFloat(r, 48 + 4 * a, float(-0.002 * (a + 1)));
        putFloat(r, 60 + 4 * a, float(angle));                                   // Euler angles
        putFloat(r, 72 + 4 * a, float(angle + 10.0 * (a - 1)));                  // mechanical angles
        putFloat(r, 84 + 4 * a, float(motorsOn_ ? -9000.0 * std::sin(w * t + a) : 0.0));  // torque
        putFloat(r, 96 + 4 * a, float(200.0 * std::sin(kTwoPi * 0.1 * t + a)));  // joystick
    }
    r[108] = char(calibratedBits_ | (motorsOn_ ? 0x08 : 0x00));
    return r;
}

void Gen2Gimbal::startCalibration(quint8 kind)
{
    if (kind < 1 || kind > 3 || calibrationTimer_.isActive())
        return;  // unknown, or busy: a repeated start does not restart it
    calibrationKind_ = kind;
    calibrationTimer_.start(calibrationDelayMs_);
}

void Gen2Gimbal::finishCalibration()
{
    // The simple calibrations need the motors off; the hexahedral one is
    // done with the device in the hand and always succeeds here.
    const bool ok = calibrationKind_ == 1 || !motorsOn_;
    if (ok && calibrationKind_ == 2)
        calibratedBits_ |= 0x02;
    if (ok && calibrationKind_ == 3)
        calibratedBits_ |= 0x04;
    QByteArray p;
    p.append(char(kCalibrate));
    p.append(char(calibrationKind_));
    p.append(char(ok ? 1 : 0));
    report(p);
}

void Gen2Gimbal::startAngleCalibration(quint8 func, quint8 axis)
{
    // The host sends the request four times, 100 ms apart, and no answer
    // stops it: the first starts the work, the repeats within a second are
    // recognised as such.
    if (angleTimer_.isActive()
        || (angleStarted_.isValid() && angleStarted_.elapsed() < 1000 && func == angleFunc_ && axis == angleAxis_))
        return;
    angleStarted_.start();
    angleFunc_ = func;
    angleAxis_ = axis;
    angleTimer_.start(calibrationDelayMs_);
}

void Gen2Gimbal::finishAngleCalibration()
{
    // Axes 2 pitch, 3 roll, 4 yaw; anything else fails.
    QByteArray p;
    p.append(char(angleAxis_));
    p.append(char(angleAxis_ >= 2 && angleAxis_ <= 4 ? 1 : 0));
    sendAnswer(angleFunc_, p);
}

} // namespace sim
