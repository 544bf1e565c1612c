/*
 * Stands in for kivo::DeviceSession in tests: the test drives live records and link changes
 * through plain methods that emit the base class's signals. Every parameter-side override returns
 * a fixed answer, so no I/O happens. up_ keeps isLinkUp() in step with the last loseLink() or
 * restoreLink(). The two free functions supply live channel lists for each generation.
 */
#pragma once
// A device session played by the test: its live channels are the test's,
// and it sends live records, loses and regains its link on command. The
// parameter side answers as an unknown device with no block.

#include "devicesession.h"

class FakeLiveSession : public kivo::DeviceSession
{
public:
    // The base class gets the same model code 0x21 that modelCode() reports.
    explicit FakeLiveSession(QVector<kivo::LiveChannel> channels, QObject *parent = nullptr)
        : kivo::DeviceSession(QStringLiteral("/dev/fake"), 0x21, parent), channels_(std::move(channels))
    {
    }

    // The test's commands.
    void sendRecord(const QVector<double> &values) { emit liveRecord(values); }
    // up_ is cleared before linkLost is emitted, so a slot that asks isLinkUp() while handling the
    // signal already sees false.
    void loseLink()
    {
        up_ = false;
        emit linkLost(0);
    }
    void restoreLink()
    {
        // Likewise set before emitting, so receivers of linkRestored see the link as up.
        up_ = true;
        emit linkRestored();
    }
    // Only modelTable() reads the caption, so it must be set before the code under test asks for
    // the table.
    void setCaption(const QString &caption) { caption_ = caption; }
    // Receivers of liveRecord now, to see who listens.
    int recordListeners() const { return receivers(SIGNAL(liveRecord(QVector<double>))); }

    params::Generation generation() const override { return params::Generation::Second; }
    quint8 modelCode() const override { return 0x21; }
    // Built fresh on each call from generation(), modelCode() and the current caption; its other
    // fields keep their defaults.
    params::ModelTable modelTable() const override
    {
        params::ModelTable table;
        table.generation = generation();
        table.model = modelCode();
        table.caption = caption_;
        return table;
    }
    QByteArray block() const override { return QByteArray(); }
    std::optional<quint32> firmware() const override { return std::nullopt; }
    void open() override {}
    void close() override {}
    void readAll() override {}
    // Every edit is refused, whatever the field or value.
    EditResult writeField(const params::FieldDescription &, double) override { return EditResult::Refused; }
    void save() override {}
    void restoreDefaults() override {}
    // Never busy, so callers that wait for idle go on at once.
    bool isBusy() const override { return false; }
    bool isLinkUp() const override { return up_; }
    // Returns the vector passed to the constructor, unchanged on every call.
    QVector<kivo::LiveChannel> liveChannels() const override { return channels_; }

private:
    QVector<kivo::LiveChannel> channels_;
    // Default caption used until setCaption() replaces it.
    QString caption_ = QStringLiteral("Zen");
    // Starts true, so a new session reports its link as up before any command.
    bool up_ = true;
};

// The channel sets of the two generations, as their sessions name them.
inline QVector<kivo::LiveChannel> firstGenerationChannels()
{
    // Sixteen channels, grouped by quantity with axes in pitch, roll, yaw order; the last field is
    // 2 or 0 here.
    return {
        {"attitude_pitch", "Attitude", "Pitch", "deg", 2},
        {"attitude_roll", "Attitude", "Roll", "deg", 2},
        {"attitude_yaw", "Attitude", "Yaw", "deg", 2},
        {"gyro_pitch", "Gyroscope", "Pitch", "", 2},
        {"gyro_roll", "Gyroscope", "Roll", "", 2},
        {"gyro_yaw", "Gyroscope", "Yaw", "", 2},
        {"power_pitch", "Motor power", "Pitch", "%", 0},
        {"power_roll", "Motor power", "Roll", "%", 0},
        {"power_yaw", "Motor power", "Yaw", "%", 0},
        {"machine_angle_pitch", "Machine angle", "Pitch", "deg", 2},
        {"machine_angle_roll", "Machine angle", "Roll", "deg", 2},
        {"machine_angle_yaw", "Machine angle", "Yaw", "deg", 2},
        {"imu_temperature", "IMU temperature", "", "degC", 2},
        {"joystick_pitch", "Joystick", "Pitch", "", 0},
        {"joystick_roll", "Joystick", "Roll", "", 0},
        {"joystick_yaw", "Joystick", "Yaw", "", 0},
    };
}

inline QVector<kivo::LiveChannel> secondGenerationChannels()
{
    // Twenty-five channels with axes in roll, pitch, yaw order and -1 as the last field
    // throughout. Some ids, such as gyro_pitch and imu_temperature, also appear in the
    // first-generation list but at other positions.
    return {
        {"imu_temperature", "IMU temperature", "", "degC", -1},
        {"acc_roll", "Accelerometer", "Roll", "", -1},
        {"acc_pitch", "Accelerometer", "Pitch", "", -1},
        {"acc_yaw", "Accelerometer", "Yaw", "", -1},
        {"gyro_roll", "Gyroscope", "Roll", "", -1},
        {"gyro_pitch", "Gyroscope", "Pitch", "", -1},
        {"gyro_yaw", "Gyroscope", "Yaw", "", -1},
        {"acc_bias_roll", "Accelerometer bias", "Roll", "", -1},
        {"acc_bias_pitch", "Accelerometer bias", "Pitch", "", -1},
        {"acc_bias_yaw", "Accelerometer bias", "Yaw", "", -1},
        {"gyro_bias_roll", "Gyroscope bias", "Roll", "", -1},
        {"gyro_bias_pitch", "Gyroscope bias", "Pitch", "", -1},
        {"gyro_bias_yaw", "Gyroscope bias", "Yaw", "", -1},
        {"euler_roll", "Euler angle", "Roll", "deg", -1},
        {"euler_pitch", "Euler angle", "Pitch", "deg", -1},
        {"euler_yaw", "Euler angle", "Yaw", "deg", -1},
        {"mec_angle_roll", "Mechanical angle", "Roll", "deg", -1},
        {"mec_angle_pitch", "Mechanical angle", "Pitch", "deg", -1},
        {"mec_angle_yaw", "Mechanical angle", "Yaw", "deg", -1},
        {"torque_roll", "Motor torque", "Roll", "", -1},
        {"torque_pitch", "Motor torque", "Pitch", "", -1},
        {"torque_yaw", "Motor torque", "Yaw", "", -1},
        {"joystick_roll", "Joystick", "Roll", "", -1},
        {"joystick_pitch", "Joystick", "Pitch", "", -1},
        {"joystick_yaw", "Joystick", "Yaw", "", -1},
    };
}
