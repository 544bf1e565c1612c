#pragma once
// The one wait of the program that keeps the application alive: it returns
// after ms milliseconds, processing events (timers, serial data, clicks) all the
// while, at most 100 ms per pass.

namespace kivo {
void waitProcessingEvents(int ms);
}
