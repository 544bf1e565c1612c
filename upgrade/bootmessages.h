#pragma once
// The warning box of each error key the upgrade reports: title and text in
// English, translated in the context "BootWindow". The window shows them; the
// headless mode prints the English text.

#include <QString>

namespace boot {

struct ErrorMessage {
    const char *key;
    const char *title;
    const char *text;
};

// The row for a key, or nullptr for a key that has no box.
const ErrorMessage *errorMessage(const QString &key);

// Error keys raised by the worker itself (the image keys are in bootimage.h).
extern const char *const kErrorWrongKivoType;
extern const char *const kErrorCannotGetVersion;
extern const char *const kErrorCannotGetRelease;
extern const char *const kErrorCannotGetMd5;
extern const char *const kErrorNoSuchFirmware;
extern const char *const kErrorMd5CheckFail;
extern const char *const kErrorCannotGetFirmware;  // the download failed
extern const char *const kErrorDeviceDisconnected;  // the port went away (unplugged)
extern const char *const kErrorLoaderSilent;       // the loader stopped answering (identification or transfer)
extern const char *const kErrorLoaderSilentWriting;  // no acknowledgement of the end: it may still be writing
extern const char *const kErrorLoaderOutOfStep;    // a loader byte that makes no sense where the transfer stands
extern const char *const kErrorBlockRefused;       // the same block asked for again too often
extern const char *const kErrorCannotOpenPort;     // the loader's port did not open

} // namespace boot
