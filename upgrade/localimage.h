#pragma once
// A firmware image from a file the user chose instead of the update server
// (a service bench without network, a test build). It gets the same checks as
// a downloaded image before anything goes to the device; only its origin
// differs. Nothing here can tell whether the file was made for the device's
// hardware type: the user is told so and decides.

#include "bootimage.h"

#include <QByteArray>
#include <QString>

namespace boot {

extern const char *const kErrorCannotReadImage;  // the file does not open or read

struct LocalImage {
    QString error;       // empty: the image can be sent; else the key that refuses it
    QByteArray body;     // the file's bytes (at most one more than an image may hold)
    ImageLayout layout;  // its sections, when it is accepted
    QByteArray md5;      // 32 lower-case hex digits of the whole file, when it is accepted
};

// Reads and checks the file. Anything but a regular file (a folder, a pipe,
// a device node) is refused as unreadable before it is opened, and never more
// than an image can hold plus one byte is read, so a huge file (or one that
// grows meanwhile) is refused as too large without filling the memory.
LocalImage readImageFile(const QString &path);

// The present sections as "1: 3 blocks, 4: 1 block".
QString sectionSummary(const ImageLayout &layout);

} // namespace boot
