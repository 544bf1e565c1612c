/*
 * Defines the two logging categories that upgradelog.h declares.
 */
#include "upgradelog.h"

// QtInfoMsg drops debug messages until logging rules enable them.
Q_LOGGING_CATEGORY(lcUpgrade, "kivo.upgrade", QtInfoMsg)
Q_LOGGING_CATEGORY(lcServer, "kivo.server", QtInfoMsg)
