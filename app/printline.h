#pragma once
// The headless commands' output: one line at a time, flushed at once so a
// script reading the pipe sees each step as it happens.
#include <QString>
#include <cstdio>

namespace kivo {

// Texts from a file (a model's name in a backup) may hold control
// characters: an escape sequence would act on the terminal the line is
// printed to, a carriage return would overwrite what the line says. They
// are printed as '?'; line breaks (a text's CR LF among them) and tabs stay.
inline QString printable(QString line)
{
    line.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    for (QChar &c : line)
        if (c.category() == QChar::Other_Control && c != QLatin1Char('\n') && c != QLatin1Char('\t'))
            c = QLatin1Char('?');
    return line;
}

inline void printLine(std::FILE *stream, const QString &line)
{
    std::fputs(qPrintable(printable(line) + QLatin1Char('\n')), stream);
    std::fflush(stream);
}

inline void printOut(const QString &line) { printLine(stdout, line); }
inline void printErr(const QString &line) { printLine(stderr, line); }

} // namespace kivo
