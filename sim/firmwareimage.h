#pragma once
// Firmware images for the simulated update server and the tests: a valid
// image with a chosen section layout, and what a loader receives from it.
// The data is generated; such an image is for the simulated loader only.

#include <QByteArray>
#include <QList>

namespace sim {

struct ImageSection {
    int section;  // 0 to 5
    int blocks;   // 2048-byte blocks, 0 to 255
};

// Section data starts at offset 1024 and follows section after section in the
// order given; the table at 256 marks them present, the final word sits at 128.
QByteArray makeFirmwareImage(const QList<ImageSection> &sections, quint32 seed = 1,
                             const QByteArray &finalWord = QByteArray("DEMO"));

// What a loader receives from such an image: per present section, in the
// order of the section numbers, the number, the block count and the data;
// then the final word.
QByteArray loaderStream(const QList<ImageSection> &sections, const QByteArray &image);

} // namespace sim
