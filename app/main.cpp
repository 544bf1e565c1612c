// KIVO Assistant: finds a KIVO gimbal or hand controller on a serial port and
// opens the window that fits it.

#include "appglobals.h"
#include "commandline.h"
#include "autoturnwindow.h"
#include "bootwindow.h"
#include "headlesssettings.h"
#include "headlessupgrade.h"
#include "updateconfig.h"
#include "connectserial.h"
#include "logfile.h"
#include "paramwindow.h"
#include "startup.h"
#include "startwindow.h"

#include <QApplication>
#include <QIcon>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("KIVO Assistant"));
    QCoreApplication::setOrganizationName(QString::fromLatin1(kivo::kOrganisationName));
    QCoreApplication::setApplicationVersion(QStringLiteral(KIVO_VERSION));
    // The headless upgrade needs no window system: it runs before one is set up.
    if (boot::wantsHeadlessUpgrade(argc, argv))
        return boot::runHeadlessUpgrade(argc, argv);
    // So do the parameter commands (backup, restore, compare, record).
    if (kivo::wantsHeadlessSettings(argc, argv))
        return kivo::runHeadlessSettings(argc, argv);
    // Neither do --help, --version and a wrong option: they are answered
    // before the GUI application tries to reach a display.
    kivo::ProgramCommandLine commandLine;
    commandLine.answerWithoutDisplay(argc, argv);

    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    QApplication app(argc, argv);
#ifndef Q_OS_WIN
    // Elsewhere an executable carries no icon of its own: give the task bar the
    // same application icon through the application object.
    app.setWindowIcon(QIcon(QStringLiteral(":/ico/ico/kivo.ico")));
#endif
    commandLine.process(app.arguments());
    if (commandLine.hasUpgradeOnlyOptions()) {
        std::fprintf(stderr, "kivo-assistant: --firmware and --yes go with --upgrade\n");
        return 2;
    }
    if (commandLine.wantsLog()) {
        QString error;
        if (!kivo::startLogFile(commandLine.logFile(), &error)) {
            std::fprintf(stderr, "kivo-assistant: cannot write the log %s: %s\n",
                         qPrintable(commandLine.logFile()), qPrintable(error));
            return 2;
        }
    }
    ConnectSerial::setExtraPorts(commandLine.ports());
    boot::setUpdateServerOverride(commandLine.updateServer());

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
