/*
 * Declares every option the program accepts on one QCommandLineParser and gives the first pass
 * over the raw argument vector, made before any GUI application exists. The constructor registers
 * the options, the upgrade and parameter commands included, so that --help lists them and a parse
 * does not reject them as unknown. answerWithoutDisplay converts argv and steps aside when a
 * toolkit GUI option is present. Otherwise it lets the parser print help, version or an error
 * under a short-lived core application. process later reads the same parser a second time, and the
 * accessors query it after that.
 */
#include "commandline.h"

#include <QCoreApplication>

namespace kivo {

// The options built here as members are added to the parser by reference; port, update-server and
// log are read back by the accessors, and because --port may be repeated, ports() returns every
// value given.
ProgramCommandLine::ProgramCommandLine()
    : port_(QStringList{QStringLiteral("port")},
            QStringLiteral("Probe serial port NAME too, whatever its description (may be repeated)."),
            QStringLiteral("NAME"))
    , updateServer_(QStringList{QStringLiteral("update-server")},
                    QStringLiteral("Use the update server at URL: the Stable channel at URL/stable/, the "
                                   "Development channel at URL/development/."),
                    QStringLiteral("URL"))
    , firmware_(QStringLiteral("firmware"),
                QStringLiteral("Firmware image FILE for --upgrade instead of the update server; checked and its MD5 "
                               "shown, sent only with --yes (else exit code 4)."),
                QStringLiteral("FILE"))
    , yes_(QStringLiteral("yes"), QStringLiteral("Confirm that the --firmware file is meant for the device (the "
                                                 "program cannot check its hardware type); with --restore, write the differences."))
    , log_(QStringList{QStringLiteral("log")},
           QStringLiteral("Write a support log of the serial traffic, the port scan and the upgrade to FILE."),
           QStringLiteral("FILE"))
{
    // Options for service work and for the simulator: ports named here are
    // probed whatever their description says.
    parser_.setApplicationDescription(
        QStringLiteral("Configures and upgrades KIVO gimbals and the Dovad hand controller.\n"
                       "Exit codes of --backup, --compare, --restore and --record: 0 done (no differences), "
                       "1 failed (the gimbal went away, or FILE could not be written), 2 wrong arguments, "
                       "3 no gimbal on the port or a backup of another model, 4 differences found (nothing "
                       "written), 5 the backup file was refused, 6 the gimbal did not take some parameters."));
    parser_.addHelpOption();
    parser_.addVersionOption();
    parser_.addOption(port_);
    parser_.addOption(updateServer_);
    // A switch without a value; its help text lists the two accepted forms, a server channel or a
    // local firmware file, which exclude each other.
    parser_.addOption(QCommandLineOption(QStringLiteral("upgrade"),
                                         QStringLiteral("Upgrade without windows: --upgrade --port NAME "
                                                        "--channel stable|development [--update-server URL], or "
                                                        "--upgrade --port NAME --firmware FILE [--yes].")));
    parser_.addOption(QCommandLineOption(QStringLiteral("channel"),
                                         QStringLiteral("Upgrade channel of --upgrade: stable or development."),
                                         QStringLiteral("CHANNEL")));
    parser_.addOption(firmware_);
    parser_.addOption(yes_);
    parser_.addOption(log_);
    // The parameter commands run before this parser sees the arguments (see
    // headlesssettings.h); they are here for --help.
    parser_.addOption(QCommandLineOption(QStringLiteral("backup"),
                                         QStringLiteral("Without windows: back the parameters of the gimbal on "
                                                        "--port up to FILE (JSON)."),
                                         QStringLiteral("FILE")));
    parser_.addOption(QCommandLineOption(QStringLiteral("compare"),
                                         QStringLiteral("Without windows: print the parameters that differ "
                                                        "between the gimbal on --port and the backup FILE."),
                                         QStringLiteral("FILE")));
    parser_.addOption(QCommandLineOption(QStringLiteral("restore"),
                                         QStringLiteral("Without windows: as --compare; with --yes, write the "
                                                        "differing parameters, save and read them back."),
                                         QStringLiteral("FILE")));
    parser_.addOption(QCommandLineOption(QStringLiteral("record"),
                                         QStringLiteral("Without windows: record the live data of the gimbal on "
                                                        "--port to the CSV FILE for --seconds N."),
                                         QStringLiteral("FILE")));
    parser_.addOption(QCommandLineOption(QStringLiteral("seconds"),
                                         QStringLiteral("The length of --record in seconds."), QStringLiteral("N")));
}

// Example: "--style=fusion" loses its two dashes to give "style=fusion", is cut at the '=' to
// "style" and matches. "-stylesheet" gives "stylesheet" and matches, while "--port" gives "port"
// and does not. A lone "-" or "--" leaves an empty name, which is not in the list.
bool ProgramCommandLine::isToolkitOption(const QString &argument)
{
    // The options the GUI application takes out of the arguments itself (its
    // own, the platform plugins' and the widgets'). Design choice: an argument
    // among them leaves the whole command line to the GUI application, which
    // needs a display anyway to make sense of them.
    static const QStringList toolkit = {
        QStringLiteral("platform"),     QStringLiteral("platformpluginpath"), QStringLiteral("platformtheme"),
        QStringLiteral("plugin"),       QStringLiteral("qwindowgeometry"),    QStringLiteral("geometry"),
        QStringLiteral("qwindowtitle"), QStringLiteral("title"),              QStringLiteral("qwindowicon"),
        QStringLiteral("icon"),         QStringLiteral("reverse"),            QStringLiteral("session"),
        QStringLiteral("testability"),  QStringLiteral("display"),            QStringLiteral("name"),
        QStringLiteral("visual"),       QStringLiteral("cmap"),               QStringLiteral("nograb"),
        QStringLiteral("dograb"),       QStringLiteral("sync"),               QStringLiteral("style"),
        QStringLiteral("stylesheet"),   QStringLiteral("widgetcount"),        QStringLiteral("qmljsdebugger"),
    };
    // Values and file names carry no leading dash, so they are never taken for toolkit options.
    if (!argument.startsWith(QLatin1Char('-')))
        return false;
    QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
    name = name.left(name.indexOf(QLatin1Char('=')));  // the whole name when there is no '='
    return toolkit.contains(name);
}

void ProgramCommandLine::answerWithoutDisplay(int argc, char **argv)
{
    // Each argument, the program name included, is decoded from the local 8-bit encoding; parse()
    // expects the program name first and skips it.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // Starts at 1 to skip the program name. After "--" every argument is positional, so a
    // toolkit-looking name there does not hand the command line to the GUI application.
    for (int i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--"))
            break;
        if (isToolkitOption(arguments.at(i)))
            return;
    }
    // parse() returns false on an unknown option or a missing value without printing anything;
    // help and version are only flagged as set.
    const bool parsed = parser_.parse(arguments);
    // A clean parse that asks for neither help nor version returns here without making a core
    // application, so the GUI application can still be created next.
    if (parsed && !parser_.isSet(QStringLiteral("help")) && !parser_.isSet(QStringLiteral("help-all"))
        && !parser_.isSet(QStringLiteral("version")))
        return;
    // Help, version or an error: the parser prints it and ends the process.
    // Its usage line names the program from the core application.
    QCoreApplication app(argc, argv);
    parser_.process(arguments);
}

} // namespace kivo
