#include "liverecorder.h"

#include <QFileInfo>

#include <QCoreApplication>
#include <QDateTime>
#include <algorithm>
#include <cfloat>
#include <charconv>
#include <chrono>
#include <cmath>

namespace kivo {

namespace {

// One CSV field: quoted when it holds a separator, a quote or a line break.
QByteArray csvField(const QByteArray &text)
{
    if (!text.contains(',') && !text.contains('"') && !text.contains('\n') && !text.contains('\r'))
        return text;
    QByteArray quoted = text;
    quoted.replace('"', "\"\"");
    return '"' + quoted + '"';
}

} // namespace

MillisecondClock steadyClock()
{
    return [] {
        using namespace std::chrono;
        return qint64(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    };
}

LiveRecorder::LiveRecorder(MillisecondClock clock) : clock_(std::move(clock))
{
}

LiveRecorder::~LiveRecorder()
{
    stop();
}

QString LiveRecorder::start(const QString &path, const QVector<LiveChannel> &channels)
{
    stop();
    path_ = path;
    error_.clear();
    rows_ = 0;
    savedRows_ = 0;
    savedBytes_ = 0;
    decimals_.clear();
    for (const LiveChannel &c : channels)
        decimals_.append(c.decimals);
    file_.setFileName(path);
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error_ = tr("Cannot create the file %1: %2").arg(path, file_.errorString());
        return error_;
    }
    startMs_ = lastFlushMs_ = clock_();
    // The header goes out at once: a file that cannot be written is told now,
    // not a second into the recording.
    const QByteArray head = header(channels);
    if (file_.write(head) != head.size())
        fail(tr("Cannot write the file %1: %2"));
    else
        flush();
    return error_;
}

bool LiveRecorder::append(const QVector<double> &values)
{
    if (!isRecording() || values.size() != decimals_.size())
        return false;
    line_ = formatSeconds(elapsedMs());
    for (int i = 0; i < values.size(); ++i) {
        line_ += ',';
        line_ += formatValue(values[i], decimals_[i]);
    }
    line_ += '\n';
    if (file_.write(line_) != line_.size())
        return fail(tr("Cannot write the file %1: %2"));
    ++rows_;
    if (clock_() - lastFlushMs_ >= kFlushIntervalMs)
        return flush();
    return true;
}

bool LiveRecorder::flush()
{
    if (!isRecording())
        return false;
    if (!file_.flush())
        return fail(tr("Cannot write the file %1: %2"));
    lastFlushMs_ = clock_();
    savedRows_ = rows_;
    savedBytes_ = file_.pos();
    return true;
}

bool LiveRecorder::stop()
{
    if (!isRecording())
        return error_.isEmpty();
    if (!flush())
        return false;
    file_.close();
    return true;
}

bool LiveRecorder::fail(const QString &what)
{
    error_ = what.arg(path_, file_.errorString());
    // What is still buffered cannot be written either: drop it with the file.
    // A full disk may have taken part of it, ending the file in the middle
    // of a row (a number cut short would read as a value): the file is cut
    // back to the whole rows it held at the last flush, and those are the
    // rows it keeps. Shrinking a file needs no free space.
    file_.close();
    if (QFileInfo(path_).size() > savedBytes_)
        QFile::resize(path_, savedBytes_);
    rows_ = savedRows_;
    return false;
}

qint64 LiveRecorder::elapsedMs() const
{
    return isRecording() ? std::max<qint64>(0, clock_() - startMs_) : 0;
}

QByteArray LiveRecorder::header(const QVector<LiveChannel> &channels)
{
    QByteArray line = "time [s]";
    for (const LiveChannel &c : channels) {
        QByteArray column = c.name;
        if (c.unit && *c.unit)
            column += QByteArray(" [") + c.unit + ']';
        line += ',';
        line += csvField(column);
    }
    line += '\n';
    return line;
}

QByteArray LiveRecorder::formatValue(double value, int decimals)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value > 0 ? "inf" : "-inf";
    char buffer[400];  // the longest fixed form: 309 digits, a sign, a point and 17 decimals
    std::to_chars_result r;
    if (decimals >= 0) {
        // More than 17 decimals say nothing more about a double.
        r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, std::min(decimals, 17));
    } else if (std::fabs(value) <= double(FLT_MAX)) {
        r = std::to_chars(buffer, buffer + sizeof buffer, float(value));
    } else {
        // Beyond single precision the value did not come as one: its own shortest form.
        r = std::to_chars(buffer, buffer + sizeof buffer, value);
    }
    if (r.ec != std::errc())
        return "nan";
    return QByteArray(buffer, int(r.ptr - buffer));
}

QByteArray LiveRecorder::formatSeconds(qint64 ms)
{
    ms = std::max<qint64>(0, ms);
    const QByteArray fraction = QByteArray::number(ms % 1000);
    return QByteArray::number(ms / 1000) + '.' + QByteArray(3 - fraction.size(), '0') + fraction;
}

LiveRecording::LiveRecording(DeviceSession *session, QObject *parent) : QObject(parent), session_(session)
{
    tick_.setInterval(1000);
    connect(&tick_, &QTimer::timeout, this, &LiveRecording::onTick);
    if (!session)
        return;
    auto lost = [this] {
        if (isRecording())
            finish(StopReason::DeviceLost);
    };
    connect(session, &DeviceSession::linkLost, this, lost);
    // After an unplug whatever answers is a new device: the same file does not go on.
    connect(session, &DeviceSession::replaced, this, lost);
    connect(session, &QObject::destroyed, this, [this] {
        if (isRecording())
            finish(StopReason::SessionClosed);
    });
}

LiveRecording::~LiveRecording() = default;

void LiveRecording::setClock(MillisecondClock clock)
{
    if (!isRecording())
        recorder_.setClock(std::move(clock));
}

QString LiveRecording::start(const QString &path)
{
    stop();
    if (!session_ || !session_->isLinkUp())
        return tr("The device is not connected: nothing to record.");
    const QString error = recorder_.start(path, session_->liveChannels());
    if (!error.isEmpty())
        return error;
    recordConnection_ = connect(session_, &DeviceSession::liveRecord, this, &LiveRecording::onRecord);
    tick_.start();
    return QString();
}

void LiveRecording::stop()
{
    if (isRecording())
        finish(StopReason::Requested);
}

void LiveRecording::onRecord(const QVector<double> &values)
{
    if (!recorder_.append(values) && !recorder_.isRecording())
        finish(StopReason::WriteFailed);
}

void LiveRecording::onTick()
{
    if (!recorder_.flush()) {
        finish(StopReason::WriteFailed);
        return;
    }
    emit progress(recorder_.rows(), recorder_.elapsedMs() / 1000.0);
}

void LiveRecording::finish(StopReason reason)
{
    disconnect(recordConnection_);
    tick_.stop();
    if (!recorder_.stop())
        reason = StopReason::WriteFailed;
    emit stopped(recorder_.path(), recorder_.rows(), reason, recorder_.error());
}

QString LiveRecording::defaultFileName(const QString &model, const QDateTime &when)
{
    QString stem;
    for (const QChar ch : model.trimmed())
        stem += (ch.isLetterOrNumber() || ch == QLatin1Char('-') || ch == QLatin1Char('_')) ? ch : QLatin1Char('_');
    if (stem.isEmpty())
        stem = QStringLiteral("kivo");
    return stem + QLatin1Char('-') + when.toString(QStringLiteral("yyyyMMdd-HHmmss")) + QStringLiteral(".csv");
}

} // namespace kivo
