// KIVO Assistant: finds a KIVO gimbal or hand controller on a serial port and
// opens the window that fits it.

#include "appglobals.h"
#include "autoturnwindow.h"
#include "connectserial.h"
#include "paramwindow.h"
#include "startup.h"
#include "startwindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QLocale>
#include <QTranslator>

int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    QCoreApplication::setApplicationName(QStringLiteral("KIVO Assistant"));
    QCoreApplication::setOrganizationName(QString::fromLatin1(kivo::kOrganisationName));
    QCoreApplication::setApplicationVersion(QStringLiteral(KIVO_VERSION));
    QApplication app(argc, argv);
#ifndef Q_OS_WIN
    // Elsewhere an executable carries no icon of its own: give the task bar the
    // same application icon through the application object.
    app.setWindowIcon(QIcon(QStringLiteral(":/ico/ico/kivo.ico")));
#endif

    // Options for service work and for the simulator: ports named here are
    // probed whatever their description says.
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Configures and upgrades KIVO gimbals and the Dovad hand controller."));
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption portOption(QStringList{QStringLiteral("port")},
                                  QStringLiteral("Probe serial port NAME too, whatever its description (may be repeated)."),
                                  QStringLiteral("NAME"));
    parser.addOption(portOption);
    parser.process(app);
    ConnectSerial::setExtraPorts(parser.values(portOption));

    kivo::registerMetaTypes();
    QTranslator translator;
    const QString styleName = kivo::installLanguage(app, translator, QLocale::system().name());
    kivo::applyLook(app, styleName);

    WindowRoutes routes;
    routes.firstGeneration = [](const QString &port, quint8 code) -> QWidget * {
        auto *console = new ParamWindow(port, code, nullptr);
        console->setAttribute(Qt::WA_DeleteOnClose);  // closing it closes its port
        return console;
    };
    routes.secondGeneration = [](const QString &port, quint8 code) -> QWidget * {
        auto *console = new AutoturnWindow(port, code, nullptr);
        console->setAttribute(Qt::WA_DeleteOnClose);  // closing it closes its port
        return console;
    };
    StartWindow *start = new StartWindow(routes);
    start->show();
    const int code = app.exec();
    delete start;
    return code;
}
