#pragma once
// The program's command line. It is read twice: once from the bare argument
// vector before any GUI application exists, so that --help, --version and a
// mistyped option are answered over ssh or in a script without a display,
// and once more after the GUI application has taken its own options
// (-platform, -style, ...) out of the arguments.

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

namespace kivo {

class ProgramCommandLine
{
public:
    ProgramCommandLine();

    // Run before the GUI application is created. When the arguments ask for
    // help or the version, or hold an option the program does not know, this
    // answers on the terminal through a plain core application and ends the
    // process (exit status 0 for help and version, 1 for a wrong option).
    // Otherwise, or when an argument is one of the toolkit's own GUI options
    // (which only the GUI application understands), it returns and the
    // program goes on.
    void answerWithoutDisplay(int argc, char **argv);

    // Run once the GUI application exists: reads the options it left over
    // (and answers help, version and errors the same way).
    void process(const QStringList &arguments) { parser_.process(arguments); }

    QStringList ports() const { return parser_.values(port_); }
    QString updateServer() const { return parser_.value(updateServer_); }
    bool wantsLog() const { return parser_.isSet(log_); }
    QString logFile() const { return parser_.value(log_); }

    // True when an argument is one of the toolkit's own GUI options, written
    // with one or two dashes and possibly with "=value".
    static bool isToolkitOption(const QString &argument);

private:
    QCommandLineParser parser_;
    QCommandLineOption port_;
    QCommandLineOption updateServer_;
    QCommandLineOption log_;
};

} // namespace kivo
