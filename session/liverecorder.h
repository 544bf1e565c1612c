#pragma once
// Recording the live data to a CSV file that a spreadsheet opens as it is.
//
// The file: one header line, then one row per live record, lines ended by a
// line feed, fields separated by commas, '.' as the decimal point.
// - The first column, "time [s]", is the time since the recording started,
//   in seconds with three decimals (the clock counts milliseconds).
// - Then one column per live channel, named by the channel's name with its
//   unit in brackets where it has one: "attitude_pitch [deg]", "gyro_pitch".
// - Values are written as the console shows them: with the channel's
//   decimals, or, for a real the device sends in single precision, the
//   shortest decimal that reads back to the same single-precision value.
//   What is not a number is written "nan", "inf" or "-inf".
//
// LiveRecorder writes the file; LiveRecording feeds it from a device session
// and closes it when the device goes away.

#include "devicesession.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVector>
#include <functional>
#include <utility>

class QDateTime;

namespace kivo {

// A monotonic millisecond clock; tests step one by hand.
using MillisecondClock = std::function<qint64()>;
// The clock the program runs on: milliseconds of a monotonic timer.
MillisecondClock steadyClock();

class LiveRecorder
{
    Q_DECLARE_TR_FUNCTIONS(kivo::LiveRecorder)
public:
    // Buffered rows are written out at least this often.
    static constexpr qint64 kFlushIntervalMs = 1000;

    explicit LiveRecorder(MillisecondClock clock = steadyClock());
    ~LiveRecorder();
    LiveRecorder(const LiveRecorder &) = delete;
    LiveRecorder &operator=(const LiveRecorder &) = delete;

    // Takes effect at the next start().
    void setClock(MillisecondClock clock) { clock_ = std::move(clock); }

    // Creates the file (replacing one of that name), writes the header and
    // starts the clock. Returns an empty text on success, else what went
    // wrong, in the user's language; nothing is recording then.
    QString start(const QString &path, const QVector<LiveChannel> &channels);
    bool isRecording() const { return file_.isOpen(); }
    // Writes one row. False when the row could not be written: the recording
    // is then closed and error() tells why. A record whose value count is not
    // the channel count is not written (false, the recording goes on).
    bool append(const QVector<double> &values);
    // Writes out what is buffered; false (closed, error() set) when that failed.
    bool flush();
    // Writes out what is buffered and closes the file. False when the last
    // write failed (error() tells).
    bool stop();

    QString path() const { return path_; }
    qint64 rows() const { return rows_; }
    // Milliseconds since start() (the recording's time column).
    qint64 elapsedMs() const;
    QString error() const { return error_; }

    // The pieces of the file, for whoever needs the same format.
    static QByteArray header(const QVector<LiveChannel> &channels);
    static QByteArray formatValue(double value, int decimals);
    static QByteArray formatSeconds(qint64 ms);

private:
    bool fail(const QString &what);

    MillisecondClock clock_;
    QFile file_;
    QString path_;
    QString error_;
    QVector<int> decimals_;
    qint64 startMs_ = 0;
    qint64 lastFlushMs_ = 0;
    qint64 rows_ = 0;
    qint64 savedRows_ = 0;  // rows in the file as of the last flush
    qint64 savedBytes_ = 0;  // the file's length as of the last flush: whole rows
    QByteArray line_;
};

// Records a device session's live data: start(path) opens the file, every
// live record becomes a row, stop() closes it. When the device goes away
// (unplugged, or another device answered on the port) the file is flushed and
// closed with what arrived, and stopped() says so.
class LiveRecording : public QObject
{
    Q_OBJECT
public:
    enum class StopReason {
        Requested,    // stop() was called
        DeviceLost,   // the device went away; the file holds what arrived
        WriteFailed,  // the file could not be written; error() tells why
        SessionClosed,  // the conversation with the device ended (its console closed)
    };
    Q_ENUM(StopReason)

    explicit LiveRecording(DeviceSession *session, QObject *parent = nullptr);
    ~LiveRecording() override;

    // The clock of the time column and of the flushes; ignored while recording.
    void setClock(MillisecondClock clock);

    // Starts recording to path. Empty on success, else what went wrong in the
    // user's language. A recording that runs is stopped first.
    QString start(const QString &path);
    void stop();
    bool isRecording() const { return recorder_.isRecording(); }
    QString path() const { return recorder_.path(); }
    qint64 rows() const { return recorder_.rows(); }
    qint64 elapsedMs() const { return recorder_.elapsedMs(); }
    QString error() const { return recorder_.error(); }

    // "model-yyyyMMdd-HHmmss.csv": what a file dialog offers first.
    static QString defaultFileName(const QString &model, const QDateTime &when);

signals:
    // Once a second while recording (real time): rows written and seconds recorded.
    void progress(qint64 rows, double seconds);
    // The file is closed; it holds `rows` rows.
    void stopped(const QString &path, qint64 rows, kivo::LiveRecording::StopReason reason, const QString &error);

private:
    void onRecord(const QVector<double> &values);
    void onTick();
    void finish(StopReason reason);

    QPointer<DeviceSession> session_;
    LiveRecorder recorder_;
    QTimer tick_;
    QMetaObject::Connection recordConnection_;
};

} // namespace kivo
