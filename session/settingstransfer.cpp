#include "settingstransfer.h"

#include <QElapsedTimer>
#include <algorithm>

#include "eventwait.h"


namespace kivo {

namespace {

SettingsTransfer::Outcome failed(SettingsTransfer::Status status, const QString &message)
{
    SettingsTransfer::Outcome o;
    o.status = status;
    o.message = message;
    return o;
}

QString goneText()
{
    return SettingsTransfer::tr("The device went away before the parameters were transferred. Nothing more was "
                                "sent; connect it again and repeat.");
}

} // namespace

bool SettingsTransfer::waitIdle(DeviceSession &session, int ms, const StopCheck &stop)
{
    return waitProcessingEventsUntil(
        [&] { return !session.isBusy() || !session.isLinkUp() || (stop && stop()); }, ms);
}

SettingsTransfer::Outcome SettingsTransfer::readBlock(DeviceSession &session, int ms)
{
    if (!session.isLinkUp())
        return failed(Status::DeviceGone, goneText());
    bool arrived = false;
    bool gone = false;
    const QMetaObject::Connection read =
        QObject::connect(&session, &DeviceSession::blockRead, [&arrived] { arrived = true; });
    const QMetaObject::Connection lost =
        QObject::connect(&session, &DeviceSession::linkLost, [&gone] { gone = true; });
    const QMetaObject::Connection other =
        QObject::connect(&session, &DeviceSession::replaced, [&gone] { gone = true; });
    // A device committing its memory may let a request's resends run out
    // before it answers: slow is not dead, so the read is asked again (no
    // more often than every 200 ms) until the block arrives, the device goes
    // away or the time is up.
    QElapsedTimer elapsed;
    elapsed.start();
    session.readAll();
    while (!arrived && !gone && elapsed.elapsed() < ms) {
        const qint64 askedAt = elapsed.elapsed();
        waitProcessingEventsUntil([&] { return arrived || gone || !session.isBusy(); }, int(ms - askedAt));
        if (arrived || gone || elapsed.elapsed() >= ms || !session.isLinkUp())
            break;
        waitProcessingEventsUntil([&] { return arrived || gone; },
                                  int(std::max<qint64>(0, std::min<qint64>(askedAt + 200, ms) - elapsed.elapsed())));
        if (!arrived && !gone && !session.isBusy())
            session.readAll();
    }
    QObject::disconnect(read);
    QObject::disconnect(lost);
    QObject::disconnect(other);
    if (gone)
        return failed(Status::DeviceGone, goneText());
    const int size = session.modelTable().blockSize;
    QByteArray block = session.block();
    if (!arrived || block.isEmpty() || block.size() > size)
        return failed(Status::NoAnswer, tr("The device did not send its parameters. Check the connection and "
                                           "try again."));
    // A firmware that reports a shorter block (a second-generation Fern2)
    // leaves the fields beyond it unknown: they are filled with 0xFF, which
    // no field shows as a value (a switch other than 0 and 1, a real that is
    // not a number), so a backup holds them as null and a restore never
    // writes them. Nothing the device did not send is taken for its value.
    Outcome o;
    o.deviceLength = block.size();
    block.append(QByteArray(size - block.size(), '\xFF'));
    o.block = block;
    return o;
}

QByteArray SettingsTransfer::backup(DeviceSession &session, Outcome *outcome)
{
    Outcome o = readBlock(session);
    QByteArray data;
    if (o.ok()) {
        params::BackupInfo info;
        info.programVersion = QCoreApplication::applicationVersion();
        info.date = QDateTime::currentDateTimeUtc();
        if (const auto fw = session.firmware())
            info.firmware = QStringLiteral("%1.%2.%3").arg(*fw / 1000000).arg(*fw / 1000 % 1000).arg(*fw % 1000);
        data = params::BackupFile::write(session.modelTable(), o.block, info);
    }
    if (outcome)
        *outcome = o;
    return data;
}

params::BackupReadResult SettingsTransfer::readFile(const DeviceSession &session, const QByteArray &data)
{
    // The session knows its own model only; a file of any other is refused
    // by name (BackupFile names the models it knows).
    const params::ModelTable own = session.modelTable();
    const params::ModelTableLookup lookup = [own](params::Generation generation, quint8 model) {
        return generation == own.generation && model == own.model ? own : params::ModelTable();
    };
    return params::BackupFile::read(data, lookup, &own);
}

SettingsTransfer::Outcome SettingsTransfer::restore(DeviceSession &session, const params::Backup &file,
                                                    const StepReport &report, const StopCheck &stop)
{
    const auto say = [&report](const QString &line) {
        if (report)
            report(line);
    };
    const params::ModelTable table = session.modelTable();
    say(tr("Reading the device's parameters..."));
    Outcome now = readBlock(session);
    if (!now.ok())
        return now;

    // A field beyond what the device sent (a shorter block than the table's)
    // is not known to be there: it is never written.
    QVector<params::FieldDifference> toWrite;
    int leftAsTheyAre = 0;  // differing, but the file gives nothing the device could take
    for (const params::FieldDifference &d : params::BackupFile::differences(table, now.block, file.block)) {
        if (writable(d, now.deviceLength))
            toWrite.append(d);
        else if (d.differs)
            ++leftAsTheyAre;
    }
    if (leftAsTheyAre > 0)
        say(tr("Left as they are: %1 differing fields for which the file holds no value the device could take "
               "(shown as -, or beyond what the device sent).")
                .arg(leftAsTheyAre));
    if (toWrite.isEmpty()) {
        // Differences that cannot be written remain: the device does not
        // hold the file's values, and the caller must not say it does.
        Outcome o = now;
        if (leftAsTheyAre > 0) {
            o.status = Status::NothingWritable;
            o.message = tr("Nothing written: the file holds no value the device could take for the %n differing "
                           "field(s) (shown as -, or beyond what the device sent).",
                           nullptr, leftAsTheyAre);
            say(tr("Nothing to write."));
        } else {
            o.status = Status::NoDifferences;
            say(tr("The device already holds every value of the file."));
        }
        return o;
    }

    Outcome o;
    for (const params::FieldDifference &d : toWrite) {
        if (stop && stop())
            return failed(Status::Stopped, tr("The restore was stopped. The fields written so far are in the "
                                              "device but not saved to its memory."));
        // The slot of an earlier edit may still be busy: wait for it first.
        waitIdle(session, kEditMs, stop);
        if (!session.isLinkUp())
            return failed(Status::DeviceGone, goneText());
        if (session.writeField(d.field, *d.right) == DeviceSession::EditResult::Refused)
            return failed(Status::DeviceGone, goneText());
        o.written.append(d);
        say(tr("Writing %1").arg(differenceLine(d)));
        waitIdle(session, kEditMs, stop);
    }
    if (!session.isLinkUp())
        return failed(Status::DeviceGone, goneText());
    if (stop && stop())
        return failed(Status::Stopped, tr("The restore was stopped. The fields written so far are in the "
                                          "device but not saved to its memory."));

    say(tr("Saving to the device's memory..."));
    session.save();
    waitIdle(session, kSaveMs, stop);
    if (!session.isLinkUp())
        return failed(Status::DeviceGone, goneText());

    say(tr("Reading the parameters back..."));
    // Still committing its memory, the device may answer late.
    const Outcome back = readBlock(session, kSaveMs);
    if (!back.ok())
        return back;
    o.block = back.block;
    o.deviceLength = back.deviceLength;
    for (const params::FieldDifference &d : params::BackupFile::differences(table, back.block, file.block))
        if (d.differs && d.right)
            for (const params::FieldDifference &w : o.written)
                if (w.field.name == d.field.name)
                    o.notTaken.append(d);
    if (!o.notTaken.isEmpty()) {
        o.status = Status::NotTaken;
        QStringList lines;
        for (const params::FieldDifference &d : o.notTaken)
            lines << differenceLine(d);
        o.message = tr("The device did not take %n field(s); it keeps its own value (device -> file):",
                       nullptr, o.notTaken.size())
            + QLatin1Char('\n') + lines.join(QLatin1Char('\n'));
    }
    return o;
}

bool SettingsTransfer::writable(const params::FieldDifference &d, int deviceLength)
{
    return d.restorable() && d.field.offset + d.field.size() <= deviceLength;
}

QString SettingsTransfer::defaultFileName(const DeviceSession &session, const QDateTime &when)
{
    QString model = session.modelTable().caption;
    model.replace(QLatin1Char(' '), QLatin1Char('-'));
    if (model.isEmpty())
        model = QStringLiteral("KIVO");
    return model + when.toString(QStringLiteral("-yyyy-MM-dd-HHmm")) + QStringLiteral(".json");
}

QString SettingsTransfer::differenceLine(const params::FieldDifference &d)
{
    return QStringLiteral("%1: %2 -> %3")
        .arg(d.field.translatedCaption(), params::BackupFile::valueText(d.field, d.left),
             params::BackupFile::valueText(d.field, d.right));
}

} // namespace kivo
