/*
 * Maps each error key the upgrade can report to the English title and text of its warning box. The
 * worker reports the keys defined here as string constants. The window finds a key's row with
 * errorMessage and translates both strings in the "BootWindow" context when it shows them, because
 * QT_TRANSLATE_NOOP only marks the literals for extraction and leaves them in English. A key with
 * no row gets nullptr, and the caller then shows no box.
 */
#include "bootmessages.h"

#include "bootimage.h"

#include <QtGlobal>

namespace boot {

// Each constant's text must equal the key column of a row in kMessages. The lookup compares text,
// not pointers, so renaming one side alone leaves that error without a box.
const char *const kErrorWrongKivoType = "Error_WrongKivoType";
const char *const kErrorCannotGetVersion = "Error_CannotGetVersion";
const char *const kErrorCannotGetRelease = "Error_CannotGetRelease";
const char *const kErrorCannotGetMd5 = "Error_CannotGetMd5";
const char *const kErrorNoSuchFirmware = "Error_NoSuchFirmware";
const char *const kErrorMd5CheckFail = "Error_Md5CheckFail";
const char *const kErrorCannotGetFirmware = "Error_CannotGetFirmware";
const char *const kErrorLoaderSilent = "Error_LoaderSilent";
const char *const kErrorLoaderSilentWriting = "Error_LoaderSilentWriting";
const char *const kErrorLoaderOutOfStep = "Error_LoaderOutOfStep";
const char *const kErrorBlockRefused = "Error_BlockRefused";
const char *const kErrorDeviceDisconnected = "Error_DeviceDisconnected";
const char *const kErrorCannotOpenPort = "Error_CannotOpenPort";

namespace {

// Rows are searched in order and the first matching key wins, so a repeated key would hide its
// later row. The rows for "Error_ImageTooLarge" and "Error_ImageDamaged" are written here as
// literals, not through constants, and must keep the same text as the keys that readImage returns.
const ErrorMessage kMessages[] = {
    {"Error_WrongKivoType", QT_TRANSLATE_NOOP("BootWindow", "Wrong KIVO Type!"),
     QT_TRANSLATE_NOOP("BootWindow", "Wrong KIVO Type.")},
    {"Error_CannotGetVersion", QT_TRANSLATE_NOOP("BootWindow", "Connection Error1"),
     QT_TRANSLATE_NOOP("BootWindow", "Can not connect to the server(1).")},
    {"Error_CannotGetRelease", QT_TRANSLATE_NOOP("BootWindow", "Connection Error2"),
     QT_TRANSLATE_NOOP("BootWindow", "Can not connect to the server(2).")},
    {"Error_CannotGetMd5", QT_TRANSLATE_NOOP("BootWindow", "Connection Error3"),
     QT_TRANSLATE_NOOP("BootWindow", "Can not connect to the server(3).")},
    {"Error_NoSuchFirmware", QT_TRANSLATE_NOOP("BootWindow", "No Such Firmware"),
     QT_TRANSLATE_NOOP("BootWindow", "The desired firmware is not accessible.")},
    {"Error_Md5CheckFail", QT_TRANSLATE_NOOP("BootWindow", "Md5 Checking failure"),
     QT_TRANSLATE_NOOP("BootWindow", "Md5 Checking failure.")},
    {"Error_CannotGetFirmware", QT_TRANSLATE_NOOP("BootWindow", "Connection Error4"),
     QT_TRANSLATE_NOOP("BootWindow", "Can not download the firmware from the server(4).")},
    {"Error_ImageTooLarge", QT_TRANSLATE_NOOP("BootWindow", "Firmware Too Large"),
     QT_TRANSLATE_NOOP("BootWindow", "The firmware does not fit the upgrade buffer. Nothing was sent to the device.")},
    {"Error_ImageDamaged", QT_TRANSLATE_NOOP("BootWindow", "Damaged Firmware"),
     QT_TRANSLATE_NOOP("BootWindow", "The firmware image is damaged. Nothing was sent to the device.")},
    {"Error_LoaderSilent", QT_TRANSLATE_NOOP("BootWindow", "Device Not Responding"),
     QT_TRANSLATE_NOOP("BootWindow", "The device has not answered for a minute. Power it off and on in its boot "
                                     "loader, then run the upgrade again.")},
    {"Error_LoaderSilentWriting", QT_TRANSLATE_NOOP("BootWindow", "Device Still Writing"),
     QT_TRANSLATE_NOOP("BootWindow", "The device has received the whole firmware but has not confirmed it for a "
                                     "minute. It may still be writing the firmware: leave it connected and powered, "
                                     "and wait a few minutes before you do anything with it.")},
    {"Error_LoaderOutOfStep", QT_TRANSLATE_NOOP("BootWindow", "Upgrade Out Of Step"),
     QT_TRANSLATE_NOOP("BootWindow", "The device asked for firmware data out of order, so the upgrade was stopped "
                                     "before anything went to the wrong place. The device stays in its boot loader: "
                                     "power it off and on, then run the upgrade again.")},
    {"Error_BlockRefused", QT_TRANSLATE_NOOP("BootWindow", "Firmware Block Refused"),
     QT_TRANSLATE_NOOP("BootWindow", "The device refused the same part of the firmware again and again, so the "
                                     "upgrade was stopped. The device stays in its boot loader: check the cable, "
                                     "power the device off and on, then run the upgrade again.")},
    {"Error_DeviceDisconnected", QT_TRANSLATE_NOOP("BootWindow", "Device Disconnected"),
     QT_TRANSLATE_NOOP("BootWindow", "The device was disconnected. Plug it in again in its boot loader, start KIVO "
                                     "Assistant again and repeat the upgrade.")},
    {"Error_CannotOpenPort", QT_TRANSLATE_NOOP("BootWindow", "Cannot Open Port"),
     QT_TRANSLATE_NOOP("BootWindow", "The device's port could not be opened. Close any other program that uses it, "
                                     "plug the device in again in its boot loader and start KIVO Assistant again.")},
};

} // namespace

// The returned pointer points into the static table, so it stays valid for the whole run and must
// not be freed.
const ErrorMessage *errorMessage(const QString &key)
{
    // A linear scan of the 15 rows, comparing case-sensitively: a key that differs only in letter
    // case finds no row.
    for (const ErrorMessage &m : kMessages)
        if (key == QLatin1String(m.key))
            return &m;
    // For an unknown key, showError in the window returns before recording or queueing anything,
    // so the error is never shown to the user.
    return nullptr;
}

} // namespace boot
