#pragma once
// The headless commands' output: one line at a time, flushed at once so a
// script reading the pipe sees each step as it happens.
#include <QString>
#include <cstdio>

namespace kivo {

inline void printLine(std::FILE *stream, const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stream);
    std::fflush(stream);
}

inline void printOut(const QString &line) { printLine(stdout, line); }
inline void printErr(const QString &line) { printLine(stderr, line); }

} // namespace kivo
