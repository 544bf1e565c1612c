// KIVO Assistant: finds a KIVO gimbal or hand controller on a serial port and
// opens the window that fits it.

#include "appglobals.h"
#include "autoturnwindow.h"
#include "bootwindow.h"
#include "headlessupgrade.h"
#include "updateconfig.h"
#include "connectserial.h"
#include "logfile.h"
#include "paramwindow.h"
#include "startup.h"
#include "startwindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

#include <cstdio>

int main(int argc, char *argv[])
{
    // The headless upgrade needs no window system: it runs before one is set up.
    if (boot::wantsHeadlessUpgrade(argc, argv))
        return boot::runHeadlessUpgrade(argc, argv);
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
    QCommandLineOption updateServerOption(QStringList{QStringLiteral("update-server")},
                                          QStringLiteral("Use the update server at URL: the Stable channel at URL/stable/, "
                                                         "the Development channel at URL/development/."),
                                          QStringLiteral("URL"));
    parser.addOption(updateServerOption);
    parser.addOption(QCommandLineOption(QStringLiteral("upgrade"),
                                        QStringLiteral("Upgrade without windows: --upgrade --port NAME "
                                                       "--channel stable|development [--update-server URL], or "
                                                       "--upgrade --port NAME --firmware FILE [--yes].")));
    parser.addOption(QCommandLineOption(QStringLiteral("channel"),
                                        QStringLiteral("Upgrade channel of --upgrade: stable or development."),
                                        QStringLiteral("CHANNEL")));
    const QCommandLineOption firmwareOption(QStringLiteral("firmware"),
                                            QStringLiteral("Firmware image FILE for --upgrade instead of the update "
                                                           "server; checked and its MD5 shown, sent only with --yes "
                                                           "(else exit code 4)."),
                                            QStringLiteral("FILE"));
    parser.addOption(firmwareOption);
    const QCommandLineOption yesOption(QStringLiteral("yes"),
                                       QStringLiteral("Confirm that the --firmware file is meant for the device (the "
                                                      "program cannot check its hardware type)."));
    parser.addOption(yesOption);
    QCommandLineOption logOption(QStringList{QStringLiteral("log")},
                                 QStringLiteral("Write a support log of the serial traffic, the port scan and the upgrade to FILE."),
                                 QStringLiteral("FILE"));
    parser.addOption(logOption);
    parser.process(app);
    if (parser.isSet(firmwareOption) || parser.isSet(yesOption)) {
        // In the window, "Open image..." takes a local file.
        std::fprintf(stderr, "kivo-assistant: --firmware and --yes go with --upgrade\n");
        return 2;
    }
    if (parser.isSet(logOption)) {
        QString error;
        if (!kivo::startLogFile(parser.value(logOption), &error)) {
            std::fprintf(stderr, "kivo-assistant: cannot write the log %s: %s\n",
                         qPrintable(parser.value(logOption)), qPrintable(error));
            return 2;
        }
    }
    ConnectSerial::setExtraPorts(parser.values(portOption));
    boot::setUpdateServerOverride(parser.value(updateServerOption));

    kivo::registerMetaTypes();
    QTranslator translator;
    const QString styleName = kivo::installLanguage(app, translator, QLocale::system().name());
    kivo::applyLook(app, styleName);

    // A console that finds another device on its port after an unplug hands
    // it to the start window, which opens the window that fits before the
    // console closes (so the application does not end with its last window).
    StartWindow *start = nullptr;
    WindowRoutes routes;
    routes.firstGeneration = [&start](const QString &port, quint8 code) -> QWidget * {
        auto *console = new ParamWindow(port, code, nullptr);
        console->setAttribute(Qt::WA_DeleteOnClose);  // closing it closes its port
        QObject::connect(console, &ParamWindow::otherDeviceConnected, start, &StartWindow::deviceIdentified);
        return console;
    };
    routes.secondGeneration = [&start](const QString &port, quint8 code) -> QWidget * {
        auto *console = new AutoturnWindow(port, code, nullptr);
        console->setAttribute(Qt::WA_DeleteOnClose);  // closing it closes its port
        QObject::connect(console, &AutoturnWindow::otherDeviceConnected, start, &StartWindow::deviceIdentified);
        return console;
    };
    QPointer<QWidget> upgradeWindow;
    routes.bootLoader = [&upgradeWindow](const QString &port, const QString &deviceType, int channel) -> QWidget * {
        auto *window = new BootWindow(port, deviceType, quint8(channel), nullptr);
        upgradeWindow = window;
        return window;
    };
    start = new StartWindow(routes);
    start->show();
    const int code = app.exec();
    delete upgradeWindow.data();  // stops the upgrade worker's thread
    delete start;
    kivo::stopLogFile();
    return code;
}
