#include "logfile.h"

#include <QDateTime>
#include <QFile>
#include <QLoggingCategory>
#include <QTextStream>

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

void writeLine(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (g_log) {
        const QByteArray line = QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toUtf8() + ' '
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
    QLoggingCategory::setFilterRules(QStringLiteral("kivo.*.debug=true"));
    return true;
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
