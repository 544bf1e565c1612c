#pragma once
// The one wait of the program that keeps the application alive: it returns
// after ms milliseconds, processing events (timers, serial data, clicks) all the
// while, at most 100 ms per pass.

#include <functional>

namespace kivo {
void waitProcessingEvents(int ms);
// Waits the same way until done() is true or ms milliseconds have passed;
// returns done()'s last answer.
bool waitProcessingEventsUntil(const std::function<bool()> &done, int ms);
}
