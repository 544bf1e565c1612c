#pragma once
// Commands of the upgrade window to its worker, and the worker's reports back.
// Both cross threads through queued signals, so they are registered as meta
// types at start-up.

#include <QMetaType>

enum BootWin2WorkCmd : int {
    CreatePort = 0,
    OpenPort = 1,
    ClosePort = 2,
    StartUpgrade = 3,
};

enum BootWork2WinCmd : int {
    ServerConnected = 0,
    LoadProgress = 1,
    UpgradeProgress = 2,
    UpgradeComplete = 3,
    UpgradeError = 4,
    // The loader owes an answer and has been silent for the text's number of
    // seconds ("0": it answered again). WaitingForWrite: it was told the image
    // is complete and may be writing its flash.
    WaitingForDevice = 5,
    WaitingForWrite = 6,
};

Q_DECLARE_TYPEINFO(BootWin2WorkCmd, Q_MOVABLE_TYPE);
Q_DECLARE_TYPEINFO(BootWork2WinCmd, Q_MOVABLE_TYPE);
Q_DECLARE_METATYPE(BootWin2WorkCmd)
Q_DECLARE_METATYPE(BootWork2WinCmd)
