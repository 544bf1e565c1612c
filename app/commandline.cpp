#include "commandline.h"

#include <QCoreApplication>

namespace kivo {

ProgramCommandLine::ProgramCommandLine()
    : port_(QStringList{QStringLiteral("port")},
            QStringLiteral("Probe serial port NAME too, whatever its description (may be repeated)."),
            QStringLiteral("NAME"))
    , updateServer_(QStringList{QStringLiteral("update-server")},
                    QStringLiteral("Use the update server at URL: the Stable channel at URL/stable/, the "
                                   "Development channel at URL/development/."),
                    QStringLiteral("URL"))
    , log_(QStringList{QStringLiteral("log")},
           QStringLiteral("Write a support log of the serial traffic, the port scan and the upgrade to FILE."),
           QStringLiteral("FILE"))
{
    // Options for service work and for the simulator: ports named here are
    // probed whatever their description says.
    parser_.setApplicationDescription(
        QStringLiteral("Configures and upgrades KIVO gimbals and the Dovad hand controller."));
    parser_.addHelpOption();
    parser_.addVersionOption();
    parser_.addOption(port_);
    parser_.addOption(updateServer_);
    parser_.addOption(QCommandLineOption(QStringLiteral("upgrade"),
                                         QStringLiteral("Upgrade without windows: --upgrade --port NAME "
                                                        "--channel stable|development [--update-server URL].")));
    parser_.addOption(QCommandLineOption(QStringLiteral("channel"),
                                         QStringLiteral("Upgrade channel of --upgrade: stable or development."),
                                         QStringLiteral("CHANNEL")));
    parser_.addOption(log_);
}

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
    if (!argument.startsWith(QLatin1Char('-')))
        return false;
    QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
    name = name.left(name.indexOf(QLatin1Char('=')));  // the whole name when there is no '='
    return toolkit.contains(name);
}

void ProgramCommandLine::answerWithoutDisplay(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    for (int i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--"))
            break;
        if (isToolkitOption(arguments.at(i)))
            return;
    }
    const bool parsed = parser_.parse(arguments);
    if (parsed && !parser_.isSet(QStringLiteral("help")) && !parser_.isSet(QStringLiteral("help-all"))
        && !parser_.isSet(QStringLiteral("version")))
        return;
    // Help, version or an error: the parser prints it and ends the process.
    // Its usage line names the program from the core application.
    QCoreApplication app(argc, argv);
    parser_.process(arguments);
}

} // namespace kivo
