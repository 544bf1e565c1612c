/*
 * Runs one parameter command (backup, compare, restore or record) against a gimbal on a named
 * port, inside a plain core application with no windows. runHeadlessSettings checks its own
 * options, starts the support log if asked, and hands the port to a Run. Each Run command first
 * calls connect, which probes that one port with ConnectSerial, builds a device session for the
 * model that answered and waits for its parameter block. The command then works through
 * SettingsTransfer or LiveRecording, prints one line per step and returns a HeadlessExit code. The
 * Run is closed and destroyed before the log stops.
 */
#include "headlesssettings.h"

#include "printline.h"
#include "appglobals.h"
#include "connectserial.h"
#include "eventwait.h"
#include "liverecorder.h"
#include "logfile.h"
#include "sessionfactory.h"
#include "settingstransfer.h"
#include "startup.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <QTimer>

#include <cstdio>
#include <cstring>

namespace kivo {

namespace {

// Limit in milliseconds for the single-port scan to name a device.
constexpr int kIdentifyMs = 10000;
// The session opens its port a second after it is made, then reads the
// block; a second-generation Orb tells Orb from OrbSpan in its first
// information record.
constexpr int kReadyMs = 8000;

// References to the shared print functions, so each message below reads as out(...) or err(...).
void (&out)(const QString &) = kivo::printOut;
void (&err)(const QString &) = kivo::printErr;

// Any generation other than First is worded as second generation.
QString generationText(params::Generation g)
{
    return g == params::Generation::First ? QStringLiteral("first-generation firmware")
                                          : QStringLiteral("second-generation firmware");
}

// Two lowercase hex digits, zero-padded: 10 gives "0x0a" and 177 gives "0xb1".
QString hexByte(quint8 b)
{
    return QStringLiteral("0x%1").arg(b, 2, 16, QLatin1Char('0'));
}

// The device on the port, as the scan identifies it.
struct Identified {
    // found turns true only from one of the scan's connected signals; response is the byte the
    // device answered, and secondGeneration records which of the two signals delivered it.
    bool found = false;
    quint8 response = 0;
    bool secondGeneration = false;
};

// The enumerator returns no ports, so the scan probes only the port set as an extra port.
// hw_connected marks a first-generation answer and Fern2017_connected a second-generation one. The
// wait runs the event loop until either signal fires or ten seconds pass, and a timeout leaves
// found false.
Identified identify(const QString &port)
{
    Identified id;
    ConnectSerial scanner;
    scanner.setEnumerator([] { return QList<PortCandidate>(); });
    // setExtraPorts is called on the class, not on scanner, so the list it sets is not tied to
    // this one scanner; it is set to exactly this port each time.
    ConnectSerial::setExtraPorts({port});
    QObject::connect(&scanner, &ConnectSerial::hw_connected, [&id](const QString &, quint8 r) {
        id = {true, r, false};
    });
    QObject::connect(&scanner, &ConnectSerial::Fern2017_connected, [&id](const QString &, quint8 r) {
        id = {true, r, true};
    });
    waitProcessingEventsUntil([&id] { return id.found; }, kIdentifyMs);
    return id;
}

// Holds the session for one command. connect must succeed before any command uses session_, and
// close ends the session only if one was made. The parser is held by reference, so a Run must not
// outlive it.
class Run
{
public:
    Run(const QCommandLineParser &parser, const QString &port) : parser_(parser), port_(port) {}

    int backup(const QString &path);
    int compareOrRestore(const QString &path, bool restore, bool confirmed);
    int record(const QString &path, int seconds);
    // Connects, identifies and waits until the session has its block and
    // knows its model; prints why not and gives the exit code otherwise.
    int connect();
    void close()
    {
        if (session_)
            session_->close();
    }
    DeviceSession *session() const { return session_.get(); }

private:
    const QCommandLineParser &parser_;
    QString port_;
    std::unique_ptr<DeviceSession> session_;
};

int Run::connect()
{
    out(QStringLiteral("Looking for a gimbal on %1...").arg(port_));
    const Identified id = identify(port_);
    if (!id.found) {
        err(QStringLiteral("No device answered on %1.").arg(port_));
        return ExitNoDevice;
    }
    // makeSession returns null when it has no session for this response byte and generation; that
    // is reported with the byte and counts as no gimbal, exit 3.
    session_ = makeSession(port_, id.response, id.secondGeneration);
    if (!session_) {
        err(QStringLiteral("The device on %1 (it answered %2) is no gimbal whose parameters KIVO Assistant knows.")
                .arg(port_, hexByte(id.response)));
        return ExitNoDevice;
    }
    bool gone = false;
    QObject watch;  // the connections end with this wait, not with the session
    // Both lambdas write the local gone, so watch, destroyed when connect returns, serves as their
    // context and cuts them off before gone leaves scope.
    QObject::connect(session_.get(), &DeviceSession::linkLost, &watch, [&gone] { gone = true; });
    QObject::connect(session_.get(), &DeviceSession::replaced, &watch, [&gone] { gone = true; });
    // open comes only after both signals are connected, so a link lost right away is still seen by
    // the wait.
    session_->open();
    const bool ready = waitProcessingEventsUntil(
        [&] { return gone || (session_->hasBlock() && session_->modelKnown()); }, kReadyMs);
    // A timeout and a lost link both give exit 1; the lost link is tested first, so its message
    // wins when both hold.
    if (gone || !ready) {
        err(gone ? QStringLiteral("The device went away.")
                 : QStringLiteral("The device did not send its parameters."));
        return ExitFailed;
    }
    const params::ModelTable table = session_->modelTable();
    out(QStringLiteral("Gimbal found: %1 with %2")
            .arg(params::BackupFile::modelName(table.model, table.caption), generationText(table.generation)));
    // The firmware number packs three parts by thousands: 2003015 prints as 2.3.15. A session with
    // no firmware value prints no line.
    if (const auto fw = session_->firmware())
        out(QStringLiteral("Firmware: %1.%2.%3").arg(*fw / 1000000).arg(*fw / 1000 % 1000).arg(*fw % 1000));
    return ExitDone;
}

int Run::backup(const QString &path)
{
    // A nonzero code from connect becomes the exit code unchanged.
    if (const int code = connect())
        return code;
    out(QStringLiteral("Reading the parameters..."));
    SettingsTransfer::Outcome outcome;
    const QByteArray data = SettingsTransfer::backup(*session_, &outcome);
    if (!outcome.ok()) {
        err(outcome.message);
        return ExitFailed;
    }
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces path only on commit, so a failed or short
    // write leaves any earlier file at path as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        err(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
        return ExitFailed;
    }
    // The field count comes from the model table, not from the bytes written.
    out(QStringLiteral("Backup written to %1 (%2 fields).").arg(path).arg(session_->modelTable().fields.size()));
    return ExitDone;
}

// Checks the file twice: against every known model before connecting, then against the model that
// answered. With restore and confirmed it writes through SettingsTransfer::restore. Otherwise, for
// a compare and for a restore without --yes, it reads the block again and prints each field that
// differs.
int Run::compareOrRestore(const QString &path, bool restore, bool confirmed)
{
    // The file is read before the port is touched: a file no device could
    // take ends the run at once.
    QByteArray data;
    QString problem;
    if (!params::BackupFile::readBytes(path, &data, &problem)) {
        err(problem);
        return ExitRefusedFile;
    }
    // Any model the program knows is accepted at this point; OtherModel maps to exit 3, like a
    // missing gimbal, and every other read error maps to exit 5.
    const params::BackupReadResult read = params::BackupFile::read(data, lookupModelTable);
    if (!read.ok()) {
        err(read.message);
        return read.error == params::BackupError::OtherModel ? ExitNoDevice : ExitRefusedFile;
    }
    const params::BackupInfo &info = read.backup.info;
    out(QStringLiteral("Backup file: %1 (%2, made %3)")
            .arg(path, params::BackupFile::modelName(info.model, lookupModelTable(info.generation, info.model).caption),
                 info.date.toUTC().toString(Qt::ISODate)));
    if (const int code = connect())
        return code;
    // Now against the model that answered: an Orb file on an OrbSpan, or a
    // Zen file on a Fern2, is refused here.
    const params::BackupReadResult own = SettingsTransfer::readFile(*session_, data);
    if (!own.ok()) {
        err(own.message);
        return own.error == params::BackupError::OtherModel ? ExitNoDevice : ExitRefusedFile;
    }
    // Every case of this switch returns, so the listing of differences below runs only for a
    // compare or an unconfirmed restore.
    if (restore && confirmed) {
        const SettingsTransfer::Outcome outcome =
            SettingsTransfer::restore(*session_, own.backup, [](const QString &line) { out(line); });
        switch (outcome.status) {
        case SettingsTransfer::Status::NoDifferences:
            return ExitDone;
        case SettingsTransfer::Status::NothingWritable:
            // The device still differs from the file and nothing was
            // written: what a comparison reports, not a restore done.
            out(outcome.message);
            return ExitDifferences;
        case SettingsTransfer::Status::Done:
            out(QStringLiteral("Restored: %1 %2 written, saved and read back.")
                    .arg(outcome.written.size())
                    .arg(outcome.written.size() == 1 ? QStringLiteral("field") : QStringLiteral("fields")));
            return ExitDone;
        case SettingsTransfer::Status::NotTaken:
            err(outcome.message);
            return ExitNotTaken;
        // Any other status gives exit 1 with the outcome's message.
        default:
            err(outcome.message);
            return ExitFailed;
        }
    }
    out(QStringLiteral("Reading the parameters..."));
    // A fresh read, so the comparison uses the values the device holds now rather than the block
    // read at connect.
    const SettingsTransfer::Outcome now = SettingsTransfer::readBlock(*session_);
    if (!now.ok()) {
        err(now.message);
        return ExitFailed;
    }
    int differing = 0;
    int unrestorable = 0;
    const auto diffs = params::BackupFile::differences(session_->modelTable(), now.block, own.backup.block);
    for (const params::FieldDifference &d : diffs) {
        if (!d.differs)
            continue;
        ++differing;
        // A differing field that the file has no value for, or that lies past the length the
        // device sent, cannot be written; it still counts as differing.
        unrestorable += SettingsTransfer::writable(d, now.deviceLength) ? 0 : 1;
        out(QStringLiteral("Differs: %1").arg(SettingsTransfer::differenceLine(d)));
    }
    if (differing == 0) {
        out(QStringLiteral("No differences: the device holds every value of the file (%1 fields).")
                .arg(diffs.size()));
        return ExitDone;
    }
    out(QStringLiteral("%1 of %2 fields differ (device -> file).").arg(differing).arg(diffs.size()));
    if (unrestorable > 0)
        out(QStringLiteral("%1 of them the file cannot give the device a value for (shown as -, or beyond what "
                           "the device sent); a restore leaves them as they are.")
                .arg(unrestorable));
    // Example: if 5 fields differ and 2 cannot be written, the --yes hint is printed; if all 5
    // cannot be written, the line saying a restore would write nothing is printed instead. A
    // compare prints neither and, like a restore without --yes, exits 4.
    if (restore && unrestorable < differing)
        out(QStringLiteral("Nothing was written. Run again with --yes to write the differing fields and save "
                           "them."));
    else if (restore)
        out(QStringLiteral("Nothing was written, and a restore would write nothing either."));
    return ExitDifferences;
}

// After connecting, starts a LiveRecording of the session to path and runs the event loop for the
// given seconds or until the recording stops itself. The exit code then follows from why it
// stopped and how many rows it holds.
int Run::record(const QString &path, int seconds)
{
    if (const int code = connect())
        return code;
    LiveRecording recording(session_.get());
    // start returns an empty string on success and the error text otherwise.
    const QString error = recording.start(path);
    if (!error.isEmpty()) {
        err(error);
        return ExitFailed;
    }
    out(QStringLiteral("Recording the live data to %1 for %2 s...").arg(path).arg(seconds));
    bool ended = false;
    // reason starts as Requested, so a recording that runs its full time is judged by its row
    // count unless stopped reports another reason.
    LiveRecording::StopReason reason = LiveRecording::StopReason::Requested;
    QString stopError;
    QObject::connect(&recording, &LiveRecording::progress, [](qint64 rows, double recorded) {
        out(QStringLiteral("%1 s: %2 records").arg(qRound(recorded)).arg(rows));
    });
    QObject::connect(&recording, &LiveRecording::stopped,
                     [&](const QString &, qint64, LiveRecording::StopReason why, const QString &text) {
                         ended = true;
                         reason = why;
                         stopError = text;
                     });
    // The usage check keeps seconds at 86400 or below, so the limit is at most 86,400,000 ms and
    // fits an int.
    waitProcessingEventsUntil([&ended] { return ended; }, seconds * 1000);
    if (!ended)
        recording.stop();
    const qint64 rows = recording.rows();
    switch (reason) {
    case LiveRecording::StopReason::Requested:
        // Zero rows after a full run means no live data arrived; the CSV holds only its header,
        // and the run fails with exit 1.
        if (rows == 0) {
            err(QStringLiteral("No live data arrived in %1 s; %2 holds the header only.").arg(seconds).arg(path));
            return ExitFailed;
        }
        out(QStringLiteral("Recorded %1 records in %2 s to %3.").arg(rows).arg(seconds).arg(path));
        return ExitDone;
    case LiveRecording::StopReason::WriteFailed:
        err(QStringLiteral("Cannot write %1: %2").arg(path, stopError));
        return ExitFailed;
    // Every other stop reason is reported as the gimbal going away, and the rows already written
    // stay in the file.
    default:
        err(QStringLiteral("The gimbal went away: %1 keeps the %2 records that arrived.").arg(path).arg(rows));
        return ExitFailed;
    }
}

} // namespace

// Matches an argument equal to one of the four options, or one that starts with it and has '='
// right after: "--record=out.csv" counts, but "--records" and "-backup" do not.
bool wantsHeadlessSettings(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        for (const char *option : {"--backup", "--restore", "--compare", "--record"})
            if (std::strcmp(argv[i], option) == 0
                || (std::strncmp(argv[i], option, std::strlen(option)) == 0 && argv[i][std::strlen(option)] == '='))
                return true;
    return false;
}

// Parses with a parser of its own, checks the combination of options, starts the log if asked,
// then runs exactly one command in a Run and returns its code.
int runHeadlessSettings(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption portOpt(QStringLiteral("port"), QStringLiteral("Serial port of the gimbal."),
                                     QStringLiteral("NAME"));
    const QCommandLineOption backupOpt(QStringLiteral("backup"), QStringLiteral("Back the parameters up to FILE."),
                                       QStringLiteral("FILE"));
    const QCommandLineOption restoreOpt(QStringLiteral("restore"),
                                        QStringLiteral("Restore the parameters of FILE (with --yes)."),
                                        QStringLiteral("FILE"));
    const QCommandLineOption compareOpt(QStringLiteral("compare"),
                                        QStringLiteral("Compare FILE with the device."), QStringLiteral("FILE"));
    const QCommandLineOption recordOpt(QStringLiteral("record"), QStringLiteral("Record the live data to FILE."),
                                       QStringLiteral("FILE"));
    const QCommandLineOption secondsOpt(QStringLiteral("seconds"), QStringLiteral("Length of --record."),
                                        QStringLiteral("N"));
    const QCommandLineOption yesOpt(QStringLiteral("yes"), QStringLiteral("Write with --restore."));
    const QCommandLineOption logOpt(QStringLiteral("log"), QStringLiteral("Write a support log to FILE."),
                                    QStringLiteral("FILE"));
    parser.addOptions({portOpt, backupOpt, restoreOpt, compareOpt, recordOpt, secondsOpt, yesOpt, logOpt});
    const QString usage = QStringLiteral(
        "usage: kivo-assistant --port NAME --backup FILE\n"
        "       kivo-assistant --port NAME --restore FILE [--yes]\n"
        "       kivo-assistant --port NAME --compare FILE\n"
        "       kivo-assistant --port NAME --record FILE --seconds N");
    if (!parser.parse(app.arguments())) {
        err(parser.errorText());
        err(usage);
        return ExitUsage;
    }
    // Exactly one of the four commands must be set; zero or two give the usage text and exit 2.
    int commands = 0;
    for (const QCommandLineOption *o : {&backupOpt, &restoreOpt, &compareOpt, &recordOpt})
        commands += parser.isSet(*o) ? 1 : 0;
    bool secondsOk = false;
    const int seconds = parser.value(secondsOpt).toInt(&secondsOk);
    const bool recording = parser.isSet(recordOpt);
    // Also refused: no --port, any positional argument, --yes without --restore, --seconds without
    // --record or the reverse, and a seconds value that is not an integer from 1 to 86400. Both
    // "--seconds 0" and "--seconds 1.5" fail.
    if (!parser.isSet(portOpt) || commands != 1 || !parser.positionalArguments().isEmpty()
        || (parser.isSet(yesOpt) && !parser.isSet(restoreOpt)) || recording != parser.isSet(secondsOpt)
        || (recording && (!secondsOk || seconds < 1 || seconds > 24 * 3600))) {
        err(usage);
        return ExitUsage;
    }
    // A log file that cannot be opened ends the run with exit 2 before the port is touched.
    if (parser.isSet(logOpt)) {
        QString error;
        if (!startLogFile(parser.value(logOpt), &error)) {
            err(QStringLiteral("cannot write the log %1: %2").arg(parser.value(logOpt), error));
            return ExitUsage;
        }
    }
    registerMetaTypes();
    languageCode = QStringLiteral("en");
    int code = ExitDone;
    {
        // The block ends the Run, and its session with it, before stopLogFile, so the session is
        // closed while the log is still open.
        Run run(parser, parser.value(portOpt));
        // Only one command can be set, so the order of these tests does not change the result. The
        // last branch is --record, whose seconds value was checked above.
        if (parser.isSet(backupOpt))
            code = run.backup(parser.value(backupOpt));
        else if (parser.isSet(compareOpt))
            code = run.compareOrRestore(parser.value(compareOpt), false, false);
        else if (parser.isSet(restoreOpt))
            code = run.compareOrRestore(parser.value(restoreOpt), true, parser.isSet(yesOpt));
        else
            code = run.record(parser.value(recordOpt), seconds);
        run.close();
    }
    stopLogFile();
    return code;
}

} // namespace kivo
