// kivo-sim: a simulated KIVO device on a pseudo-terminal, for trying the
// assistant without hardware. Prints the port to open on its first line and
// runs until SIGTERM or SIGINT.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegExp>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

#include "devicesim.h"

namespace {

// A connected socket pair that turns a signal into an event: the handler writes to index 1 and a
// QSocketNotifier on index 0 wakes the event loop. Both stay -1 until the socketpair call in main.
int signalPipe[2] = {-1, -1};

// Only a write() happens here because it is async-signal-safe; no Qt call may run inside a
// handler. The byte's value is never read, and the result is discarded because a handler has no
// way to report it.
void onSignal(int)
{
    const char b = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &b, 1);
}

// One row per --kind name, copied into SimConfig in main; orbSpan stays false except where a row
// sets it.
struct Kind {
    const char *name;
    sim::Personality personality;
    quint8 typeCode;
    bool orbSpan = false;
};

// The same type code can appear under two personalities, e.g. 0x12 for both fern2 and gen2-fern2;
// with Gen2Gimbal that code selects the short 189-byte block. The order here fixes the order of
// names in --help and in error messages, and the index returned by indexOf on kindNames, which is
// built from this array, picks the row.
const Kind kKinds[] = {
    {"fern2", sim::Personality::Gen1Gimbal, 0x12},
    {"zen", sim::Personality::Gen1Gimbal, 0x21},
    {"duoa", sim::Personality::Gen1Gimbal, 0x31},
    {"duob", sim::Personality::Gen1Gimbal, 0x41},
    {"orb", sim::Personality::Gen1Gimbal, 0x51},
    {"gen1-0x61", sim::Personality::Gen1Gimbal, 0x61},
    {"gen1-0x71", sim::Personality::Gen1Gimbal, 0x71},
    {"gen2-fern2", sim::Personality::Gen2Gimbal, 0x12},
    {"gen2-zen", sim::Personality::Gen2Gimbal, 0x21},
    {"gen2-orb", sim::Personality::Gen2Gimbal, 0x51},
    {"gen2-orbspan", sim::Personality::Gen2Gimbal, 0x51, true},
    {"loader", sim::Personality::LoaderCurrent, 0xB1},
    {"loader-dovad", sim::Personality::LoaderDovad, 0xC1},
    {"loader-old", sim::Personality::LoaderOld, 0x11},
};

// Every setup failure in main returns this 2 as the exit status after one prefixed line on stderr.
int fail(const QString &message)
{
    std::fprintf(stderr, "kivo-sim: %s\n", qPrintable(message));
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    // The application object has to exist before parser.process(app) and before the
    // QSocketNotifier is made.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kivo-sim"));

    QStringList kindNames;
    for (const Kind &k : kKinds)
        kindNames << QString::fromLatin1(k.name);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Simulated KIVO device on a pseudo-terminal. Prints the port path on the "
                       "first line, then runs until SIGTERM or SIGINT."));
    parser.addHelpOption();
    // The value is lowercased before lookup, so "--kind ZEN" selects zen.
    const QCommandLineOption kindOpt(QStringLiteral("kind"),
                                     QStringLiteral("Device to play: %1 (default fern2).")
                                         .arg(kindNames.join(QStringLiteral(", "))),
                                     QStringLiteral("KIND"), QStringLiteral("fern2"));
    const QCommandLineOption linkOpt(QStringLiteral("link"),
                                     QStringLiteral("Also make a symbolic link PATH to the port."),
                                     QStringLiteral("PATH"));
    const QCommandLineOption lineRateOpt(QStringLiteral("line-rate"),
                                         QStringLiteral("Pace output at 115200 baud."));
    const QCommandLineOption nvOpt(QStringLiteral("nv"),
                                   QStringLiteral("File holding the saved parameter block."),
                                   QStringLiteral("FILE"));
    const QCommandLineOption hzOpt(QStringLiteral("monitor-hz"),
                                   QStringLiteral("Monitor stream rate (default 50)."),
                                   QStringLiteral("N"), QStringLiteral("50"));
    const QCommandLineOption silentOpt(QStringLiteral("silent"), QStringLiteral("Never answer."));
    const QCommandLineOption wrongOpt(QStringLiteral("wrong-response"),
                                      QStringLiteral("Answer the probe with this byte instead."),
                                      QStringLiteral("HEX"));
    const QCommandLineOption garbageOpt(QStringLiteral("garbage"),
                                        QStringLiteral("Bytes written before each probe answer."),
                                        QStringLiteral("HEX"));
    const QCommandLineOption refuseOpt(QStringLiteral("refuse"),
                                       QStringLiteral("Edits the gimbal answers but does not take (hex function "
                                                      "codes, second generation 9A sub-codes), e.g. 20,2b."),
                                       QStringLiteral("HEX,..."));
    const QCommandLineOption tunedOpt(QStringLiteral("tuned"),
                                      QStringLiteral("Start tuned away from the factory values (unless the --nv "
                                                     "file holds a saved block)."));
    // parser.process below adds --help handling and rejects options not registered here.
    parser.addOptions({kindOpt, linkOpt, lineRateOpt, nvOpt, hzOpt, silentOpt, wrongOpt, garbageOpt, refuseOpt,
                       tunedOpt});
    // Boot loaders: the record they identify with, where the received image
    // goes, and their faults.
    const QCommandLineOption loaderTypeOpt(QStringLiteral("loader-type"),
                                           QStringLiteral("Loader: hardware type code in the record (hex)."),
                                           QStringLiteral("HEX"));
    const QCommandLineOption loaderVariantOpt(QStringLiteral("loader-variant"),
                                              QStringLiteral("Loader: variant code (1 or 7 for compact models)."),
                                              QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption loaderImuOpt(QStringLiteral("loader-imu"),
                                          QStringLiteral("Loader: IMU board code (hex, default 31)."),
                                          QStringLiteral("HEX"), QStringLiteral("31"));
    const QCommandLineOption loaderModulesOpt(QStringLiteral("loader-modules"),
                                              QStringLiteral("Loader: boards that answer, bits 1-5 camera, IMU, "
                                                             "pitch, roll, yaw (hex, default 3E)."),
                                              QStringLiteral("HEX"), QStringLiteral("3E"));
    const QCommandLineOption loaderVersionOpt(QStringLiteral("loader-version"),
                                              QStringLiteral("Loader: firmware version as MAJOR.MINOR.PATCH."),
                                              QStringLiteral("V"), QStringLiteral("1.2.3"));
    const QCommandLineOption loaderOutOpt(QStringLiteral("loader-out"),
                                          QStringLiteral("Loader: write the received sections and final word here."),
                                          QStringLiteral("FILE"));
    const QCommandLineOption badBlockOpt(QStringLiteral("bad-block"),
                                         QStringLiteral("Loader: refuse block N once as if its check failed."),
                                         QStringLiteral("N"));
    const QCommandLineOption silentAfterOpt(QStringLiteral("silent-after-block"),
                                            QStringLiteral("Loader: say nothing more after block N."),
                                            QStringLiteral("N"));
    const QCommandLineOption eraseDelayOpt(QStringLiteral("erase-delay"),
                                           QStringLiteral("Loader: answer the block count after MS (erasing)."),
                                           QStringLiteral("MS"), QStringLiteral("0"));
    const QCommandLineOption blockDelayOpt(QStringLiteral("block-delay"),
                                           QStringLiteral("Loader: answer each block after MS."),
                                           QStringLiteral("MS"), QStringLiteral("0"));
    const QCommandLineOption commitDelayOpt(QStringLiteral("commit-delay"),
                                            QStringLiteral("Loader: answer the end byte 08 after MS (committing)."),
                                            QStringLiteral("MS"), QStringLiteral("0"));
    const QCommandLineOption finalDelayOpt(QStringLiteral("final-delay"),
                                           QStringLiteral("Loader: answer the final word after MS."),
                                           QStringLiteral("MS"), QStringLiteral("0"));
    const QCommandLineOption keepStateOpt(QStringLiteral("keep-state"),
                                          QStringLiteral("Loader: keep the transfer's state when the PC closes and "
                                                         "opens the port, as a real loader does."));
    const QCommandLineOption hostileOpt(QStringLiteral("hostile"),
                                        QStringLiteral("Loader: answer out of order once: section-done-early (07 "
                                                       "in the middle of a section), resend-first (0A before the "
                                                       "first block), double-next (09 09 in one write), "
                                                       "resend-forever (0A to every block)."),
                                        QStringLiteral("KIND"));
    parser.addOptions({loaderTypeOpt, loaderVariantOpt, loaderImuOpt, loaderModulesOpt, loaderVersionOpt,
                       loaderOutOpt, badBlockOpt, silentAfterOpt, eraseDelayOpt, blockDelayOpt, commitDelayOpt,
                       finalDelayOpt, keepStateOpt, hostileOpt});
    parser.process(app);

    sim::SimConfig cfg;
    const QString kind = parser.value(kindOpt).toLower();
    // A name not in the table gives -1, and the message lists every accepted name.
    const int kindIndex = kindNames.indexOf(kind);
    if (kindIndex < 0)
        return fail(QStringLiteral("unknown kind '%1'; one of: %2").arg(kind, kindNames.join(QStringLiteral(", "))));
    cfg.personality = kKinds[kindIndex].personality;
    cfg.typeCode = kKinds[kindIndex].typeCode;
    cfg.orbSpan = kKinds[kindIndex].orbSpan;
    cfg.lineRate = parser.isSet(lineRateOpt);
    cfg.silent = parser.isSet(silentOpt);
    cfg.nvFile = parser.value(nvOpt);
    cfg.tuned = parser.isSet(tunedOpt);
    // Empty pieces are skipped, so "20,,2b," gives the codes 0x20 and 0x2B. Each must lie in
    // 0..0xFF. Gen2Gimbal answers a sub-code in this list with an acknowledgement but leaves its
    // block untouched.
    for (const QString &code : parser.value(refuseOpt).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int value = code.trimmed().toInt(&ok, 16);
        if (!ok || value < 0 || value > 0xFF)
            return fail(QStringLiteral("--refuse wants hex bytes separated by commas, e.g. 20,2b"));
        cfg.unstoredCodes << value;
    }

    bool ok = false;
    // Zero is accepted; anything non-numeric, negative or above 1000 stops the program.
    cfg.monitorHz = parser.value(hzOpt).toInt(&ok);
    if (!ok || cfg.monitorHz < 0 || cfg.monitorHz > 1000)
        return fail(QStringLiteral("--monitor-hz wants a number from 0 to 1000"));
    if (parser.isSet(wrongOpt)) {
        QString v = parser.value(wrongOpt);
        // A leading "0x" is optional, so "0x13" and "13" both give 19.
        if (v.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
            v = v.mid(2);
        const uint b = v.toUInt(&ok, 16);
        if (!ok || b > 0xFF)
            return fail(QStringLiteral("--wrong-response wants one hex byte, e.g. 13"));
        cfg.wrongResponse = int(b);
    }
    if (parser.isSet(garbageOpt)) {
        QString hex = parser.value(garbageOpt);
        // Spaces, colons and commas go first, so "01:ff aa" becomes "01ffaa", three bytes. The
        // "0x" strip comes after that, so only a prefix at the very start counts: "0x01, ff"
        // becomes "01ff".
        hex.remove(QRegExp(QStringLiteral("[\\s:,]")));
        if (hex.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
            hex = hex.mid(2);
        // An odd digit count or any non-hex character is refused, as is an empty value.
        if (hex.isEmpty() || hex.size() % 2 || hex.contains(QRegExp(QStringLiteral("[^0-9A-Fa-f]"))))
            return fail(QStringLiteral("--garbage wants hex bytes, e.g. 01ffaa"));
        cfg.garbageBefore = QByteArray::fromHex(hex.toLatin1());
    }

    // Returns false without touching *out when the value is not hex or exceeds 0xFF; the same "0x"
    // prefix rule as --wrong-response applies.
    auto hexByte = [&](const QCommandLineOption &opt, int *out) {
        QString v = parser.value(opt);
        if (v.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
            v = v.mid(2);
        bool good = false;
        const uint b = v.toUInt(&good, 16);
        if (!good || b > 0xFF)
            return false;
        *out = int(b);
        return true;
    };
    int byte = 0;
    // The type byte is taken only when given; otherwise cfg.loaderType keeps the value SimConfig
    // starts with.
    if (parser.isSet(loaderTypeOpt)) {
        if (!hexByte(loaderTypeOpt, &byte))
            return fail(QStringLiteral("--loader-type wants one hex byte, e.g. 21"));
        cfg.loaderType = byte;
    }
    // The IMU and module options have defaults ("31" and "3E"), so they are always parsed and
    // always written to cfg.
    if (!hexByte(loaderImuOpt, &byte))
        return fail(QStringLiteral("--loader-imu wants one hex byte"));
    cfg.loaderImu = quint8(byte);
    if (!hexByte(loaderModulesOpt, &byte))
        return fail(QStringLiteral("--loader-modules wants one hex byte"));
    cfg.loaderModules = quint8(byte);
    cfg.loaderVariant = quint8(parser.value(loaderVariantOpt).toUInt());
    {
        // The version is packed as MAJOR*1000000 + MINOR*1000 + PATCH: "1.2.3" becomes 1002003,
        // the same packing as the 2001005 (2.1.5) in Gen2Gimbal's information record. A part that
        // is not a number reads as 0.
        const QStringList v = parser.value(loaderVersionOpt).split(QLatin1Char('.'));
        if (v.size() != 3)
            return fail(QStringLiteral("--loader-version wants MAJOR.MINOR.PATCH"));
        cfg.loaderVersion = v[0].toUInt() * 1000000u + v[1].toUInt() * 1000u + v[2].toUInt();
    }
    cfg.loaderOut = parser.value(loaderOutOpt);
    // These options have no default, so when they are not given the empty value reads as 0.
    cfg.loaderBadBlock = parser.value(badBlockOpt).toInt();
    cfg.loaderSilentAfter = parser.value(silentAfterOpt).toInt();
    // Pairs each delay option with its cfg field so one loop parses and checks all four.
    const struct {
        const QCommandLineOption *opt;
        int *out;
    } delays[] = {{&eraseDelayOpt, &cfg.loaderCountDelayMs},
                  {&blockDelayOpt, &cfg.loaderBlockDelayMs},
                  {&commitDelayOpt, &cfg.loaderEndDelayMs},
                  {&finalDelayOpt, &cfg.loaderFinalDelayMs}};
    for (const auto &d : delays) {
        *d.out = parser.value(*d.opt).toInt(&ok);
        // Each delay must be a non-negative integer; the message names the option, e.g.
        // "--erase-delay wants milliseconds".
        if (!ok || *d.out < 0)
            return fail(QStringLiteral("--%1 wants milliseconds").arg(d.opt->names().first()));
    }
    cfg.loaderKeepsState = parser.isSet(keepStateOpt);
    // Matching is exact and case-sensitive against the four names in the table; any other value
    // stops the program.
    if (parser.isSet(hostileOpt)) {
        const QString h = parser.value(hostileOpt);
        const struct {
            const char *name;
            sim::LoaderHostile value;
        } kHostile[] = {{"section-done-early", sim::LoaderHostile::SectionDoneEarly},
                        {"resend-first", sim::LoaderHostile::ResendFirst},
                        {"double-next", sim::LoaderHostile::DoubleNext},
                        {"resend-forever", sim::LoaderHostile::ResendForever}};
        bool known = false;
        for (const auto &k : kHostile)
            if (h == QLatin1String(k.name)) {
                cfg.loaderHostile = k.value;
                known = true;
            }
        if (!known)
            return fail(QStringLiteral("unknown --hostile '%1'").arg(h));
    }

    // The pair exists before the handlers are installed, so onSignal never writes to -1.
    // SOCK_CLOEXEC keeps both ends out of any program this process might exec.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return fail(QStringLiteral("socketpair failed"));
    // Any byte on the read end quits the loop; the byte itself is never read, because one quit is
    // enough.
    QSocketNotifier quitNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&quitNotifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    // SA_RESTART makes system calls interrupted by SIGTERM or SIGINT resume instead of failing
    // with EINTR.
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);

    // The device is started only after signal handling is in place. A signal that arrives before
    // exec leaves its byte waiting, so the loop quits as soon as it starts.
    sim::DeviceSim device(cfg);
    QString error;
    if (!device.start(&error))
        return fail(QStringLiteral("cannot open a pseudo-terminal: %1").arg(error));
    // The link can only be made after start, because the port path exists only then.
    if (parser.isSet(linkOpt) && !device.makeLink(parser.value(linkOpt)))
        return fail(QStringLiteral("cannot make the link %1").arg(parser.value(linkOpt)));

    // The port path must be the first line of stdout. The flush is needed because stdout to a pipe
    // is block-buffered, so a program reading that line would otherwise wait.
    std::printf("%s\n", qPrintable(device.portPath()));
    std::fflush(stdout);

    // Returns once quit runs on SIGTERM or SIGINT; device and the notifier are destroyed as main
    // returns.
    return app.exec();
}
