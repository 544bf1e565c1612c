#pragma once
// The start-up steps that choose the language and the look, as plain functions
// so they can be exercised one by one.

#include <QString>

class QApplication;
class QTranslator;

namespace kivo {

// The organisation identifier the application runs under.
extern const char *const kOrganisationName;

// True when a locale name such as "zh_CN" selects the Chinese interface: the
// whole name must match ^zh_[a-zA-Z]{2,2}.
bool isChineseLocale(const QString &localeName);

// Registers the enumerations that cross threads by their exact names.
void registerMetaTypes();

// Sets languageCode from the locale name, installs the catalogue of the
// chosen language (Chinese, or the English one that holds the singular and
// plural forms of counts) when it loads (translator is owned by the caller and
// installed only when it loaded), and returns the style-sheet name ("en" or
// "zh").
QString installLanguage(QApplication &app, QTranslator &translator, const QString &localeName);

// The text of the style sheet :/css/css/<name>.css read as Latin-1; empty when
// the file cannot be opened.
QString readStyleSheet(const QString &name);

// Applies the style sheet and the application palette.
void applyLook(QApplication &app, const QString &styleSheetName);

} // namespace kivo
