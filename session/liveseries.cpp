/*
 * Keeps a bounded in-memory store of timed records per channel and serves the part that falls
 * inside the chosen window. append() forces times to be non-decreasing, stores each channel's last
 * finite value, trims the store, then recomputes the window start and bumps the revision. Pausing
 * makes shown() return a frozen copy of the store instead of the live one. shownBegin_ is an
 * absolute index into whichever store shown() returns, so it is recomputed whenever that store or
 * the window changes.
 */
#include "liveseries.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kivo {

LiveSeries::LiveSeries(int channelCount)
{
    reset(channelCount);
}

void LiveSeries::reset(int channelCount)
{
    channels_ = std::max(0, channelCount);
    live_ = Store();
    live_.values.resize(channels_);
    frozen_ = Store();
    shownBegin_ = 0;
    latest_.fill(std::numeric_limits<double>::quiet_NaN(), channels_);
    lastDrawable_.fill(0.0, channels_);
    origin_ = 0;
    lastTime_ = 0;
    taken_ = 0;
    ++revision_;
    // Reset while paused also empties the frozen view, so the plot shows nothing and stays paused.
    if (paused_)
        frozen_ = live_;
}

void LiveSeries::setWindowSeconds(int seconds)
{
    // Out-of-range requests are held at the limits, e.g. 5 becomes 10 and 90 becomes 60; an
    // unchanged result leaves the revision alone.
    const int held = std::clamp(seconds, kMinWindowSeconds, kMaxWindowSeconds);
    if (held == windowSeconds_)
        return;
    windowSeconds_ = held;
    updateShownBegin();
    ++revision_;
}

void LiveSeries::setPaused(bool paused)
{
    if (paused == paused_)
        return;
    paused_ = paused;
    // The frozen view shares the store's arrays until the store changes them.
    frozen_ = paused ? live_ : Store();
    // Resuming recomputes the window against the live store, so the newest window shows at once.
    updateShownBegin();
    ++revision_;
}

bool LiveSeries::append(qint64 timeMs, const QVector<double> &values)
{
    if (values.size() != channels_)
        return false;
    // The first record after reset fixes origin_, so its x value is 0 s.
    if (taken_ == 0)
        origin_ = lastTime_ = timeMs;
    // Times never go backwards, which keeps lower_bound valid: arrivals at 1000, 1500 and 1400 are
    // stored as 1000, 1500 and 1500.
    const qint64 t = std::max(timeMs, lastTime_);
    lastTime_ = t;
    ++taken_;
    live_.times.append(t);
    for (int c = 0; c < channels_; ++c) {
        const double v = values[c];
        latest_[c] = v;
        // A curve cannot draw what is not a number: it holds its last value
        // there, while latest() still tells what arrived (design choice).
        if (std::isfinite(v))
            lastDrawable_[c] = v;
        // The stored value is the drawable one, not the raw one that latest_ holds.
        live_.values[c].append(lastDrawable_[c]);
    }
    trim();
    // While paused, the frozen view and its revision do not move.
    if (!paused_) {
        updateShownBegin();
        ++revision_;
    }
    return true;
}

void LiveSeries::trim()
{
    Store &s = live_;
    // Keeps 60 s behind the newest record: with a newest time of 70000, times from 10000 on stay.
    const qint64 oldestKept = s.times.last() - qint64(kMaxWindowSeconds) * 1000;
    const auto begin = s.times.cbegin() + s.first;
    s.first = int(std::lower_bound(begin, s.times.cend(), oldestKept) - s.times.cbegin());
    // The record cap wins over the time rule when a stream is faster than 200 records a second.
    if (s.count() > kMaxRecords)
        s.first = s.times.size() - kMaxRecords;
    // Dropped records are removed in batches, so a record costs little on average.
    if (s.first >= kDropBatch) {
        s.times.remove(0, s.first);
        for (QVector<double> &v : s.values)
            v.remove(0, s.first);
        s.first = 0;
    }
}

void LiveSeries::updateShownBegin()
{
    const Store &s = shown();
    if (s.count() == 0) {
        // An empty store starts the window at its first slot, so shownCount() is 0.
        shownBegin_ = s.first;
        return;
    }
    // With a 30 s window and a newest time of 45000, the window starts at the first record at or
    // after 15000.
    const qint64 from = s.times.last() - qint64(windowSeconds_) * 1000;
    shownBegin_ = int(std::lower_bound(s.times.cbegin() + s.first, s.times.cend(), from) - s.times.cbegin());
}

double LiveSeries::latest(int channel) const
{
    if (channel < 0 || channel >= channels_)
        return std::numeric_limits<double>::quiet_NaN();
    return latest_[channel];
}

int LiveSeries::shownCount() const
{
    // Uses times.size() because shownBegin_ counts from the array's start, not from first.
    return shown().times.size() - shownBegin_;
}

QPointF LiveSeries::shownPoint(int channel, int index) const
{
    const Store &s = shown();
    if (channel < 0 || channel >= channels_ || index < 0 || index >= shownCount())
        return QPointF();
    const int at = shownBegin_ + index;
    return QPointF(double(s.times[at] - origin_) / 1000.0, s.values[channel][at]);
}

QVector<QPointF> LiveSeries::shownSeries(int channel) const
{
    QVector<QPointF> out;
    if (channel < 0 || channel >= channels_)
        return out;
    const int n = shownCount();
    out.reserve(n);
    for (int i = 0; i < n; ++i)
        out.append(shownPoint(channel, i));
    return out;
}

double LiveSeries::shownEnd() const
{
    const Store &s = shown();
    return s.count() == 0 ? 0.0 : double(s.times.last() - origin_) / 1000.0;
}

} // namespace kivo
