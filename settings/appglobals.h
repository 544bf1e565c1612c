#pragma once
#include <QString>

namespace kivo {
// "en" or "zh", chosen once at start-up before any window exists.
extern QString languageCode;
}
