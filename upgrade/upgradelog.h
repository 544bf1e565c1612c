#pragma once
// Logging categories of the firmware upgrade. Off by default (only messages of
// info level and above pass); QT_LOGGING_RULES (or the support log) switches
// them on.
//   kivo.upgrade  the boot-loader conversation: bytes in, commands and blocks out
//   kivo.server   the update-server requests and their replies

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcUpgrade)
Q_DECLARE_LOGGING_CATEGORY(lcServer)
