#pragma once
// The live plot's data path, without any drawing: live records go in with the
// time they arrived, and what comes out is, per channel, the series of the
// chosen time window (10 to 60 s) and the latest value.
//
// - Times are milliseconds from a clock of the caller's choosing; the series'
//   x values are seconds since the first record after reset().
// - Pausing freezes the shown series where they are. Records keep being
//   taken meanwhile (the latest values move on), and resuming shows the
//   newest window again.
// - Memory is bounded: the store keeps the longest window (60 s) behind the
//   newest record, never more than kMaxRecords records, and holds at most
//   kDropBatch older ones until they are dropped together. A paused view
//   shares what it shows with the store until the store moves on, so pausing
//   costs at most one more such store.

#include <QPointF>
#include <QVector>
#include <QtGlobal>

namespace kivo {

class LiveSeries
{
public:
    static constexpr int kMinWindowSeconds = 10;
    static constexpr int kMaxWindowSeconds = 60;
    // The store's cap in records: the longest window at 200 records a second,
    // four times the fastest stream a gimbal sends. A faster stream keeps
    // its newest kMaxRecords records, a shorter stretch than the window.
    static constexpr int kMaxRecords = kMaxWindowSeconds * 200;
    // Records out of the store are dropped this many at a time.
    static constexpr int kDropBatch = 256;

    explicit LiveSeries(int channelCount = 0);

    // Forgets every record and takes records of channelCount values from now on.
    void reset(int channelCount);
    int channelCount() const { return channels_; }

    // The window's length in seconds, held within 10 .. 60.
    void setWindowSeconds(int seconds);
    int windowSeconds() const { return windowSeconds_; }

    void setPaused(bool paused);
    bool isPaused() const { return paused_; }

    // Takes one record. A record whose value count is not the channel count
    // is not taken (false). A time before the previous record's counts as the
    // previous record's time.
    bool append(qint64 timeMs, const QVector<double> &values);

    // Records taken since reset(), shown or not.
    qint64 recordsTaken() const { return taken_; }
    // The newest value of a channel exactly as it arrived, also while paused;
    // NaN before the first record.
    double latest(int channel) const;

    // The shown series: the records within the window that ends at the newest
    // shown record (the newest taken one unless paused).
    int shownCount() const;
    QPointF shownPoint(int channel, int index) const;
    QVector<QPointF> shownSeries(int channel) const;
    // The shown time range in seconds: [shownEnd() - windowSeconds(), shownEnd()].
    double shownEnd() const;
    double shownStart() const { return shownEnd() - windowSeconds_; }
    // Changes whenever the shown series or their range change: a view
    // repaints only when it moved on.
    quint64 shownRevision() const { return revision_; }

    // Records the live store holds in memory now, those waiting to be
    // dropped included (bounded as said above).
    int storedCount() const { return live_.times.size(); }

private:
    // Records in time order: times[first ..] and, per channel, values[c][first ..].
    struct Store {
        QVector<qint64> times;
        QVector<QVector<double>> values;
        int first = 0;
        int count() const { return times.size() - first; }
    };
    const Store &shown() const { return paused_ ? frozen_ : live_; }
    void trim();
    void updateShownBegin();

    int channels_ = 0;
    int windowSeconds_ = 30;
    bool paused_ = false;
    Store live_;
    Store frozen_;
    int shownBegin_ = 0;  // index into shown().times of the window's oldest record
    QVector<double> latest_;
    QVector<double> lastDrawable_;
    qint64 origin_ = 0;
    qint64 lastTime_ = 0;
    qint64 taken_ = 0;
    quint64 revision_ = 0;
};

} // namespace kivo
