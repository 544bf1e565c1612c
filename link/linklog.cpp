/*
 * Frame traffic goes to the logging categories here; live-data records are counted per port and
 * written as one summary line when a second has passed, when the port changes, before any other
 * line of the link, and on destruction.
 */
#include "linklog.h"

#include "linkframe.h"

// QtInfoMsg keeps debug lines off until logging rules enable the category.
Q_LOGGING_CATEGORY(lcLink, "kivo.link", QtInfoMsg)
Q_LOGGING_CATEGORY(lcScan, "kivo.scan", QtInfoMsg)
Q_LOGGING_CATEGORY(lcMonitor, "kivo.monitor", QtInfoMsg)

namespace kivo {

namespace {
constexpr quint8 kFirstGenerationMonitor = 0x6A;
constexpr quint8 kSecondGenerationFunc = 0x9A;
constexpr quint8 kSecondGenerationMonitor = 0x1E;

void writeFrame(const QLoggingCategory &(*category)(), const QString &port, const ReceivedFrame &f)
{
    qCDebug(category, "%s rx %s func %02x len %u: %s", qPrintable(port),
            f.kind == FrameKind::Answer ? "answer" : "report", f.func, f.length, f.payloadBytes().toHex(' ').constData());
}
} // namespace

FrameLog::FrameLog(LinkClock clock)
    : clock_(std::move(clock))
{
}

FrameLog::~FrameLog()
{
    writeCount();
}

bool FrameLog::isMonitorRecord(const ReceivedFrame &f)
{
    // The length test keeps an empty 0x9A frame from having its payload read.
    return f.func == kFirstGenerationMonitor
           || (f.func == kSecondGenerationFunc && f.length >= 1 && f.payload[0] == kSecondGenerationMonitor);
}

void FrameLog::received(const QString &port, const ReceivedFrame &frame)
{
    // With both categories off nothing is written and nothing is counted.
    if (!lcLink().isDebugEnabled() && !lcMonitor().isDebugEnabled())
        return;
    if (!isMonitorRecord(frame)) {
        writeCount();
        writeFrame(lcLink, port, frame);
        return;
    }
    // With kivo.monitor on, each record is written in full and none is counted.
    if (lcMonitor().isDebugEnabled()) {
        writeFrame(lcMonitor, port, frame);
        return;
    }
    const qint64 now = clock_();
    // A first record, or one from another port, writes any count still held and starts a new
    // window.
    if (records_ == 0 || port != port_) {
        writeCount();
        port_ = port;
        since_ = now;
    }
    ++records_;
    // The window is only checked when a record arrives: with since_ at 0, a record at 1000 ms
    // writes the count.
    if (now - since_ >= kSummaryPeriodMs)
        writeCount();
}

void FrameLog::sent(const QString &port, const QByteArray &bytes)
{
    if (!lcLink().isDebugEnabled())
        return;
    writeCount();
    qCDebug(lcLink, "%s tx %s", qPrintable(port), bytes.toHex(' ').constData());
}

void FrameLog::note(const QString &port, const QString &text)
{
    if (!lcLink().isDebugEnabled())
        return;
    writeCount();
    qCDebug(lcLink, "%s %s", qPrintable(port), qPrintable(text));
}

void FrameLog::writeCount()
{
    if (records_ == 0)
        return;
    qCDebug(lcLink, "%s rx %d monitor records in %lld ms", qPrintable(port_), records_,
            static_cast<long long>(clock_() - since_));
    // since_ is set again by the next record, which sees records_ at 0.
    records_ = 0;
}

} // namespace kivo
