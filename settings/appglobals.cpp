/*
 * Defines the shared language code, "en" until start-up sets it.
 */
#include "appglobals.h"

namespace kivo {
QString languageCode = QStringLiteral("en");
}
