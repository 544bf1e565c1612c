/*
 * The start-up steps main runs in order: register the cross-thread enumerations, choose the
 * language, then apply the look. installLanguage sets the shared languageCode and installs a
 * catalogue. The style-sheet name it returns is what applyLook loads.
 */
#include "startup.h"

#include "appglobals.h"
#include "bootcommands.h"

#include <QApplication>
#include <QFile>
#include <QPalette>
#include <QRegularExpression>
#include <QTranslator>

namespace kivo {

const char *const kOrganisationName = "com.tarvek.kivo";

bool isChineseLocale(const QString &localeName)
{
    // \A and \z anchor the whole name, so "zh_CN" matches but "zh_CN.UTF-8" and "zh_Hans_CN" do
    // not and fall back to English.
    static const QRegularExpression re(QStringLiteral("\\A(?:^zh_[a-zA-Z]{2,2})\\z"));
    return re.match(localeName).hasMatch();
}

void registerMetaTypes()
{
    qRegisterMetaType<BootWork2WinCmd>("BootWork2WinCmd");
    qRegisterMetaType<BootWin2WorkCmd>("BootWin2WorkCmd");
}

QString installLanguage(QApplication &app, QTranslator &translator, const QString &localeName)
{
    if (isChineseLocale(localeName)) {
        languageCode = QStringLiteral("zh");
        if (translator.load(QStringLiteral("zh.qm"), QStringLiteral(":/language/language/")))
            app.installTranslator(&translator);
        // The sheet name follows the locale even when the catalogue fails to load, so the look
        // stays Chinese-sized with English texts.
        return QStringLiteral("zh");
    }
    languageCode = QStringLiteral("en");
    // English is the source text; its catalogue gives counts their singular.
    if (translator.load(QStringLiteral("en.qm"), QStringLiteral(":/language/language/")))
        app.installTranslator(&translator);
    return QStringLiteral("en");
}

QString readStyleSheet(const QString &name)
{
    QFile file(QStringLiteral(":/css/css/%1.css").arg(name));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(file.readAll());
}

void applyLook(QApplication &app, const QString &styleSheetName)
{
    app.setStyleSheet(readStyleSheet(styleSheetName));
    app.setPalette(QPalette(QColor(QStringLiteral("#F0F0F0"))));
}

} // namespace kivo
