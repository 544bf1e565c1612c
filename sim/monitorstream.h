#pragma once
// The live-data stream of a simulated gimbal: switched on and off by the
// console, it asks for one record every period and knows how long it has run,
// so the record can follow the gimbal's motion since the stream started.

#include <QElapsedTimer>
#include <QTimer>

#include <functional>

namespace sim {

class MonitorStream
{
public:
    // hz <= 0: the stream can be switched on but sends nothing (tests that
    // want a quiet line). send() is called once a period while it is on.
    MonitorStream(int hz, std::function<void(double seconds)> send);

    void setOn(bool on);
    bool isOn() const { return on_; }

private:
    int hz_;
    std::function<void(double)> send_;
    bool on_ = false;
    QTimer timer_;
    QElapsedTimer clock_;
};

} // namespace sim
