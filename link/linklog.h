#pragma once
// Logging categories of the serial links. Off by default (only messages of
// info level and above pass); `kivo-assistant --log FILE` switches them on.
//   kivo.link     frames in and out, in hex (lower case), with their direction
//   kivo.scan     the port scan: enumerations, ports opened, answers
//   kivo.monitor  every live-data record in full. A console's gimbal sends
//                 about fifty a second, which would bury everything else, so
//                 the support log leaves this one off and kivo.link writes a
//                 count of them once a second instead;
//                 QT_LOGGING_RULES="kivo.monitor.debug=true" asks for them.

#include "linkclock.h"

#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcLink)
Q_DECLARE_LOGGING_CATEGORY(lcScan)
Q_DECLARE_LOGGING_CATEGORY(lcMonitor)

namespace kivo {

struct ReceivedFrame;

// What one link writes into the log about its frames: every frame in full,
// except the live-data records, which are written in full under kivo.monitor
// when that is on and otherwise counted: one kivo.link line per second of
// records ("... rx 50 monitor records in 1000 ms"), and the count so far
// before any other line of the link (and when the link goes away), so the
// lines stay in the order the bytes came.
class FrameLog
{
public:
    explicit FrameLog(LinkClock clock);
    ~FrameLog();
    FrameLog(const FrameLog &) = delete;
    FrameLog &operator=(const FrameLog &) = delete;

    void received(const QString &port, const ReceivedFrame &frame);
    void sent(const QString &port, const QByteArray &bytes);
    // A line about the link that is no frame (a signature, the device gone).
    void note(const QString &port, const QString &text);

    // The live-data records: first-generation monitor records (function code
    // 0x6A) and second-generation monitor blocks (0x9A with sub-code 0x1E).
    static bool isMonitorRecord(const ReceivedFrame &frame);

    static constexpr qint64 kSummaryPeriodMs = 1000;

private:
    void writeCount();

    LinkClock clock_;
    QString port_;
    int records_ = 0;
    qint64 since_ = 0;
};

} // namespace kivo
