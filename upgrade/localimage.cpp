#include "localimage.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace boot {

const char *const kErrorCannotReadImage = "Error_CannotReadImage";

LocalImage readImageFile(const QString &path)
{
    LocalImage image;
    // Only a regular file is opened: a named pipe would block the open until
    // a writer came, a terminal the read until it ended, with the window
    // waiting all the while.
    QFile f(path);
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly)) {
        image.error = QString::fromLatin1(kErrorCannotReadImage);
        return image;
    }
    image.body = f.read(qint64(kImageCapacity) + 1);
    if (f.error() != QFileDevice::NoError) {
        image.body.clear();
        image.error = QString::fromLatin1(kErrorCannotReadImage);
        return image;
    }
    image.error = readImage(image.body, &image.layout);
    if (image.error.isEmpty())
        image.md5 = md5Hex(image.body);
    return image;
}

QString sectionSummary(const ImageLayout &layout)
{
    QStringList parts;
    for (int k = 0; k < kSectionCount; ++k)
        if (layout.sections[k].present)
            parts << QStringLiteral("%1: %2 %3")
                         .arg(k)
                         .arg(layout.sections[k].blocks)
                         .arg(layout.sections[k].blocks == 1 ? QStringLiteral("block") : QStringLiteral("blocks"));
    return parts.join(QStringLiteral(", "));
}

} // namespace boot
