/*
 * Upgrades the firmware of a device in its boot loader without windows, either from an update
 * server channel or from a local image file. runHeadlessUpgrade parses and checks its own options,
 * reads and prints a local image before the port is touched, and runs a Headless object in the
 * core application's event loop. Headless probes only the named port and maps the loader's
 * response byte to a family. It then starts a BootWorker on its own thread, drives it through the
 * command and localImage signals and prints what the worker reports. Every ending goes through
 * finish, which leaves the event loop once, with the first code given.
 */
#include "headlessupgrade.h"

#include "printline.h"
#include "appglobals.h"
#include "bootimage.h"
#include "bootmessages.h"
#include "bootworker.h"
#include "connectserial.h"
#include "loadersession.h"
#include "localimage.h"
#include "logfile.h"
#include "startup.h"
#include "updateconfig.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <cstring>

namespace boot {

namespace {

constexpr int kIdentifyMs = 10000;
// Exit code when a local file was not confirmed with --yes: the image was checked, but nothing was
// sent.
constexpr int kExitNotConfirmed = 4;

void (&out)(const QString &) = kivo::printOut;
void (&err)(const QString &) = kivo::printErr;

// The family a boot loader's response byte names, as the start window routes it.
QString familyOf(quint8 response)
{
    // Any other byte gives an empty name, which identified treats as not a boot loader.
    switch (response) {
    case 0x11:
        return QString::fromLatin1(kFamilyOld);
    case 0xB1:
        return QString::fromLatin1(kFamilyKivo);
    case 0xC1:
        return QString::fromLatin1(kFamilyDovad);
    default:
        return QString();
    }
}

// Worker signals reach this object, which lives on the main thread, through queued connections, so
// report and boardInfo run on the main thread.
class Headless : public QObject
{
    Q_OBJECT
public:
    // local: image is a checked local image to send instead of asking the
    // server; confirmed: --yes was given.
    Headless(const QString &port, quint8 channel, bool local = false, const QByteArray &image = QByteArray(),
             bool confirmed = false)
        : port_(port), channel_(channel), local_(local), image_(image), confirmed_(confirmed)
    {
    }
    // quit and wait stop the worker thread first, so the worker is not deleted while it still runs
    // code there. If the deleteLater queued on finished has already run, the QPointer is null and
    // delete does nothing; otherwise the worker is deleted here.
    ~Headless() override
    {
        thread_.quit();
        thread_.wait();
        delete worker_.data();
    }

    void start()
    {
        // The scanner is a child of this object and is released once identification succeeds; with
        // an empty enumerator it probes only the extra port.
        scanner_ = new ConnectSerial(this);
        scanner_->setEnumerator([] { return QList<PortCandidate>(); });
        ConnectSerial::setExtraPorts({port_});
        connect(scanner_, &ConnectSerial::hw_connected, this, &Headless::identified);
        // A device that answers through Fern2017_connected is reported as not in its boot loader,
        // exit 3.
        connect(scanner_, &ConnectSerial::Fern2017_connected, this,
                [this](const QString &, quint8 r) { notALoader(r); });
        // Only the identification is limited; an upgrade under way is not.
        QTimer::singleShot(kIdentifyMs, this, [this] {
            // The timer fires once; if a family has been set by then, identification succeeded and
            // nothing happens, so a long upgrade is never cut off.
            if (family_.isEmpty()) {
                err(QStringLiteral("No device answered on %1.").arg(port_));
                finish(3);
            }
        });
    }

signals:
    void command(BootWin2WorkCmd cmd, QString text);
    void localImage(QByteArray image);

private:
    // Runs from the scanner's own signal, so the scanner is released with deleteLater rather than
    // deleted while it is still emitting.
    void identified(const QString &port, quint8 response)
    {
        const QString family = familyOf(response);
        if (family.isEmpty()) {
            notALoader(response);
            return;
        }
        family_ = family;
        scanner_->deleteLater();
        scanner_ = nullptr;
        out(QStringLiteral("Boot loader found on %1: %2").arg(port_, family));
        // A channel value of 1 reads as stable and 0 as development, matching how
        // runHeadlessUpgrade sets it; a local image prints no channel line.
        if (!local_)
            out(QStringLiteral("Channel: %1 (%2)")
                    .arg(channel_ != 0 ? QStringLiteral("stable") : QStringLiteral("development"),
                         updateBaseUrl(channel_)));
        // The worker has no parent, as moveToThread requires, and it is deleted on the thread's
        // finished signal or by the destructor.
        worker_ = new BootWorker(family, channel_);
        worker_->setAskServer(!local_);
        worker_->moveToThread(&thread_);
        connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
        // The worker lives on thread_, so these connections are queued, and the commands reach it
        // in the order they are emitted: CreatePort before OpenPort.
        connect(this, SIGNAL(command(BootWin2WorkCmd,QString)), worker_, SLOT(bootWin2WorkerSlot(BootWin2WorkCmd,QString)));
        connect(this, &Headless::localImage, worker_, &BootWorker::upgradeFromImage);
        connect(worker_, &BootWorker::bootWorker2WinSignal, this, &Headless::report);
        connect(worker_, &BootWorker::board_info_show, this, &Headless::boardInfo);
        connect(worker_, &BootWorker::newest_version_show, this, [this](const QString &v) {
            newest_ = v;
            out(QStringLiteral("Newest version: %1").arg(v));
        });
        connect(worker_, &BootWorker::release_note_show, this,
                [](const QString &n) { out(QStringLiteral("Release note:\n%1").arg(n)); });
        thread_.start();
        emit command(CreatePort, QString());
        emit command(OpenPort, port);
    }

    void notALoader(quint8 response)
    {
        err(QStringLiteral("The device on %1 is not in its boot loader (it answered 0x%2).")
                .arg(port_)
                .arg(response, 2, 16, QLatin1Char('0')));
        finish(3);
    }

    // A version of 0 is shown as "- - -", and Dovad devices get no module lines. In server mode
    // nothing more happens here. With a local image this is the last step before sending: it
    // either stops with exit 4 or emits localImage.
    void boardInfo(const QString &hwType, quint32 version, quint8 boards)
    {
        out(QStringLiteral("Hardware type: %1").arg(hwType));
        out(QStringLiteral("Current version: %1").arg(version ? versionText(version) : QStringLiteral("- - -")));
        if (family_ != QLatin1String(kFamilyDovad))
            for (const QString &line : moduleLines(boards))
                out(line);
        if (!local_)
            return;
        // Design choice: headless, the confirmation of a local file is --yes
        // on the command line. Without it the run shows the device and the
        // file side by side and stops before the first image byte.
        out(QStringLiteral("Warning: KIVO Assistant cannot check that the firmware file was made for this "
                           "device (%1). Firmware made for another hardware type can leave the device unable to "
                           "work.")
                .arg(hwType));
        if (!confirmed_) {
            err(QStringLiteral("Nothing was sent. Compare the MD5 with the one given with the file and run again "
                               "with --yes to send it."));
            finish(kExitNotConfirmed);
            return;
        }
        out(QStringLiteral("Sending the firmware file (--yes)."));
        emit localImage(image_);
    }

    void report(BootWork2WinCmd cmd, const QString &text)
    {
        switch (cmd) {
        // StartUpgrade goes to the worker only after it reports ServerConnected.
        case ServerConnected:
            out(QStringLiteral("Server answered; starting the upgrade."));
            emit command(StartUpgrade, QString());
            break;
        case LoadProgress:
            // Progress text is printed only when it changes, so repeated reports of the same
            // percentage give one line.
            if (text != lastLoad_)
                out(QStringLiteral("Loading firmware: %1 %").arg(text));
            lastLoad_ = text;
            break;
        case UpgradeProgress:
            if (text != lastUpgrade_)
                out(QStringLiteral("Upgrading: %1 %").arg(text));
            lastUpgrade_ = text;
            break;
        case UpgradeComplete:
            out(QStringLiteral("Firmware upgrade complete."));
            if (!local_)
                out(QStringLiteral("Installed version: %1").arg(newest_));
            else
                out(QStringLiteral("Installed: the firmware file with MD5 %1").arg(QString::fromLatin1(md5Hex(image_))));
            finish(0);
            break;
        case WaitingForDevice:
        case WaitingForWrite: {
            // Every second would flood a log: the first notice, then every 10 s.
            const int seconds = text.toInt();
            // Example: with a first notice at N seconds, lines appear at N, 10, 20, 30 and so on.
            // A value of 0 or below means the device answered again.
            if (seconds <= 0)
                out(QStringLiteral("The device answered again."));
            else if (cmd == WaitingForWrite && (seconds == waitNotice_ || seconds % 10 == 0))
                out(QStringLiteral("The device may still be writing the firmware: waiting, %1 s so far.").arg(seconds));
            else if (cmd == WaitingForDevice && (seconds == waitNotice_ || seconds % 10 == 0))
                out(QStringLiteral("Waiting for the device: no answer for %1 s (gives up after %2 s).")
                        .arg(seconds)
                        .arg(LoaderSession::kSilenceLimitMs / 1000));
            break;
        }
        case UpgradeError: {
            // Repeats of the same error text are dropped; the first one also ends the run with
            // exit 1.
            if (text == reported_)
                break;  // shown once
            reported_ = text;
            // errorMessage may give null for a code it does not know, and then only the raw text
            // is printed.
            const ErrorMessage *m = errorMessage(text);
            err(m ? QStringLiteral("%1: %2").arg(text, QString::fromLatin1(m->text)) : text);
            finish(1);
            break;
        }
        }
    }

    // The first call fixes the exit code; later calls, such as the identification timer after an
    // error, are ignored. QCoreApplication::exit makes app.exec return that code.
    void finish(int code)
    {
        if (done_)
            return;
        done_ = true;
        QCoreApplication::exit(code);
    }

    QString port_;
    quint8 channel_;
    bool local_ = false;
    QByteArray image_;
    bool confirmed_ = false;
    QString family_;
    ConnectSerial *scanner_ = nullptr;
    QThread thread_;
    QPointer<BootWorker> worker_;
    QString lastLoad_, lastUpgrade_;
    QString newest_;
    QString reported_;
    // Seconds at which the first waiting notice appears, taken from the loader session's notice
    // time in milliseconds.
    static constexpr int waitNotice_ = LoaderSession::kWaitNoticeMs / 1000;
    bool done_ = false;
};

} // namespace

// Only the exact argument "--upgrade" counts; "--upgrade=x" does not.
bool wantsHeadlessUpgrade(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--upgrade") == 0)
            return true;
    return false;
}

int runHeadlessUpgrade(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("KIVO Assistant"));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Upgrades the firmware of a KIVO device in its boot loader.\n"
                       "Exit codes: 0 upgraded, 1 the upgrade failed, 2 wrong arguments, 3 no boot loader on the "
                       "port, 4 a --firmware file not confirmed with --yes (nothing was sent)."));
    parser.addHelpOption();
    const QCommandLineOption upgradeOpt(QStringLiteral("upgrade"), QStringLiteral("Upgrade without windows."));
    const QCommandLineOption portOpt(QStringLiteral("port"), QStringLiteral("Serial port of the device."),
                                     QStringLiteral("NAME"));
    const QCommandLineOption channelOpt(QStringLiteral("channel"), QStringLiteral("stable or development."),
                                        QStringLiteral("CHANNEL"));
    const QCommandLineOption serverOpt(QStringLiteral("update-server"),
                                       QStringLiteral("Base URL of the update servers: the stable channel is asked "
                                                      "at URL/stable/, the development channel at URL/development/."),
                                       QStringLiteral("URL"));
    const QCommandLineOption logOpt(QStringLiteral("log"),
                                    QStringLiteral("Write a support log of the port scan and the upgrade to FILE."),
                                    QStringLiteral("FILE"));
    const QCommandLineOption firmwareOpt(QStringLiteral("firmware"),
                                         QStringLiteral("Send the firmware image FILE instead of asking an update "
                                                        "server. It is checked before the port is touched; its MD5 "
                                                        "is shown. Nothing is sent without --yes (exit code 4)."),
                                         QStringLiteral("FILE"));
    const QCommandLineOption yesOpt(QStringLiteral("yes"),
                                    QStringLiteral("Confirm that the --firmware file is meant for the device: "
                                                   "the program cannot check its hardware type."));
    parser.addOptions({upgradeOpt, portOpt, channelOpt, serverOpt, firmwareOpt, yesOpt, logOpt});
    if (!parser.parse(app.arguments())) {
        err(parser.errorText());
        return 2;
    }
    // Help is printed from helpText and returns 0 here, so the parser's process() and its exit are
    // not used.
    if (parser.isSet(QStringLiteral("help"))) {
        out(parser.helpText());
        return 0;
    }
    // The channel is compared in lower case, so "Stable" is accepted.
    const QString channel = parser.value(channelOpt).toLower();
    const bool local = parser.isSet(firmwareOpt);
    // A local file and a server channel exclude each other; --yes confirms a
    // local file only.
    const bool serverOk = channel == QLatin1String("stable") || channel == QLatin1String("development");
    const bool localOk = !parser.isSet(channelOpt) && !parser.isSet(serverOpt);
    // Example: --firmware together with --channel or --update-server is refused, and so is a
    // server run with --yes or with a channel other than stable or development. Each gives the
    // usage text and exit 2.
    if (!parser.isSet(portOpt) || (local ? !localOk : (!serverOk || parser.isSet(yesOpt)))) {
        err(QStringLiteral("usage: kivo-assistant --upgrade --port NAME --channel stable|development "
                           "[--update-server URL] [--log FILE]\n"
                           "       kivo-assistant --upgrade --port NAME --firmware FILE [--yes] [--log FILE]"));
        return 2;
    }
    if (parser.isSet(logOpt)) {
        QString error;
        if (!kivo::startLogFile(parser.value(logOpt), &error)) {
            err(QStringLiteral("cannot write the log %1: %2").arg(parser.value(logOpt), error));
            return 2;
        }
    }
    kivo::registerMetaTypes();
    kivo::languageCode = QStringLiteral("en");
    // The override is set before any worker exists that could ask the server.
    if (parser.isSet(serverOpt))
        setUpdateServerOverride(parser.value(serverOpt));
    QByteArray image;
    // An unreadable or invalid image ends the run with exit 1, after stopping the log and before
    // any device is probed; the error code is printed with its message when errorMessage knows it.
    if (local) {
        // The file is checked before anything goes to the port.
        const QString path = parser.value(firmwareOpt);
        const LocalImage file = readImageFile(path);
        out(QStringLiteral("Firmware file: %1").arg(path));
        if (!file.error.isEmpty()) {
            const ErrorMessage *m = errorMessage(file.error);
            err(QStringLiteral("%1: %2").arg(file.error, m ? QString::fromLatin1(m->text) : QString()));
            kivo::stopLogFile();
            return 1;
        }
        out(QStringLiteral("Size: %1 bytes").arg(file.body.size()));
        out(QStringLiteral("Sections: %1").arg(sectionSummary(file.layout)));
        out(QStringLiteral("MD5: %1").arg(QString::fromLatin1(file.md5)));
        image = file.body;
    }
    int code = 0;
    {
        // stable maps to channel 1; development, and the empty channel of a local run, map to 0.
        // The block destroys run, and with it the worker thread, before the log is stopped.
        Headless run(parser.value(portOpt), channel == QLatin1String("stable") ? 1 : 0, local, image,
                     parser.isSet(yesOpt));
        run.start();
        // exec runs until finish calls QCoreApplication::exit.
        code = app.exec();
    }
    kivo::stopLogFile();
    return code;
}

} // namespace boot

#include "headlessupgrade.moc"
