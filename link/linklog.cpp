#include "linklog.h"

Q_LOGGING_CATEGORY(lcLink, "kivo.link", QtInfoMsg)
Q_LOGGING_CATEGORY(lcScan, "kivo.scan", QtInfoMsg)
