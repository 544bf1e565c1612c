#include "logfile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QLoggingCategory>
#include <QSysInfo>

namespace kivo {

namespace {
QFile *g_log = nullptr;
QtMessageHandler g_previous = nullptr;

const char *levelName(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return "debug";
    case QtInfoMsg: return "info";
    case QtWarningMsg: return "warning";
    case QtCriticalMsg: return "error";
    case QtFatalMsg: return "fatal";
    }
    return "?";
}

// Local time with its offset from UTC, so lines compare with a report from
// another time zone.
QByteArray stamp()
{
    const QDateTime now = QDateTime::currentDateTime();
    return now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODateWithMs).toUtf8();
}

// One argument as a shell would need it to read it back.
QString quoted(const QString &argument)
{
    static const QString plain = QStringLiteral("+-./:=@_%,");
    bool safe = !argument.isEmpty();
    for (const QChar c : argument)
        safe = safe && (c.isLetterOrNumber() || plain.contains(c));
    if (safe)
        return argument;
    return QLatin1Char('\'') + QString(argument).replace(QLatin1Char('\''), QLatin1String("'\\''")) + QLatin1Char('\'');
}

void writeLine(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (g_log) {
        const QByteArray line = stamp() + ' '
                                + (context.category ? context.category : "default") + ' ' + levelName(type) + ": "
                                + message.toUtf8() + '\n';
        g_log->write(line);
        g_log->flush();  // a crash or a kill loses nothing written before it
    }
    // Warnings and errors still reach the terminal as usual.
    if (type != QtDebugMsg && type != QtInfoMsg && g_previous)
        g_previous(type, context, message);
}
} // namespace

bool startLogFile(const QString &path, QString *error)
{
    auto *file = new QFile(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        if (error)
            *error = file->errorString();
        delete file;
        return false;
    }
    stopLogFile();
    g_log = file;
    g_previous = qInstallMessageHandler(writeLine);
    // The live-data records stay off: kivo.link counts them (see linklog.h).
    // QT_LOGGING_RULES is applied after these rules and can switch them on.
    QLoggingCategory::setFilterRules(QStringLiteral("kivo.*.debug=true\nkivo.monitor.debug=false"));
    for (const QString &line : logHeader())
        g_log->write(stamp() + " kivo.log info: " + line.toUtf8() + '\n');
    g_log->flush();
    return true;
}

QStringList logHeader()
{
    QStringList arguments;
    if (QCoreApplication::instance())
        for (const QString &a : QCoreApplication::arguments())
            arguments << quoted(a);
    return {
        QStringLiteral("KIVO Assistant %1 support log").arg(QStringLiteral(KIVO_VERSION)),
        QStringLiteral("Qt %1 (built with %2)").arg(QString::fromLatin1(qVersion()), QStringLiteral(QT_VERSION_STR)),
        QStringLiteral("system: %1; %2 %3; %4")
            .arg(QSysInfo::prettyProductName(), QSysInfo::kernelType(), QSysInfo::kernelVersion(),
                 QSysInfo::currentCpuArchitecture()),
        QStringLiteral("arguments: %1").arg(arguments.join(QLatin1Char(' '))),
    };
}

void stopLogFile()
{
    if (!g_log)
        return;
    qInstallMessageHandler(g_previous);
    QLoggingCategory::setFilterRules(QString());
    delete g_log;
    g_log = nullptr;
    g_previous = nullptr;
}

} // namespace kivo
