#pragma once
// Firmware files a user may pick by mistake or receive damaged, each with the
// key that must refuse it before any byte goes to the device: the window's
// and the headless upgrade's tables share them.

#include "firmwareimage.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

struct BadImage {
    const char *name;
    QByteArray bytes;
    const char *key;
};

inline QList<BadImage> badImages()
{
    const QByteArray good = sim::makeFirmwareImage({{1, 3}}, 11);
    return {
        {"empty file", QByteArray(), "Error_ImageDamaged"},
        {"header cut off", good.left(300), "Error_ImageDamaged"},
        {"no section present", sim::makeFirmwareImage({}, 11), "Error_ImageDamaged"},
        // 00 00, the end byte and the final word would be all the loader got.
        {"sections without blocks", sim::makeFirmwareImage({{0, 0}, {2, 0}}, 11), "Error_ImageDamaged"},
        {"last block cut short", good.left(good.size() - 1), "Error_ImageDamaged"},
        {"one byte over the buffer", good + QByteArray(1572865 - good.size(), '\0'), "Error_ImageTooLarge"},
    };
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}
