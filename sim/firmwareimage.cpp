/*
 * Builds a synthetic firmware image and the byte stream a loader would receive from it. The image
 * is pseudo-random xorshift data with a 4-byte final word at 128 and a six-entry section table at
 * 256. Section data follows from offset 1024 in the order given. loaderStream reuses the same
 * offsets to cut each section out, but emits them sorted by section number.
 */
#include "firmwareimage.h"

#include <QtEndian>
#include <algorithm>

namespace sim {

namespace {
constexpr int kDataStart = 1024;
constexpr int kBlock = 2048;

// The data offset of each section, in the order given.
QList<int> offsets(const QList<ImageSection> &sections)
{
    QList<int> out;
    int at = kDataStart;
    for (const ImageSection &s : sections) {
        out.append(at);
        at += s.blocks * kBlock;
    }
    return out;
}
} // namespace

QByteArray makeFirmwareImage(const QList<ImageSection> &sections, quint32 seed, const QByteArray &finalWord)
{
    const QList<int> at = offsets(sections);
    int size = kDataStart;
    for (const ImageSection &s : sections)
        size += s.blocks * kBlock;
    QByteArray image(size, '\0');
    // A zero state would stay zero under xorshift, so seed 0 is run as 1.
    quint32 x = seed ? seed : 1;
    for (int i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        image[i] = char(x >> 24);
    }
    // Clears the table's 6 entries of 10 bytes each before marking the present ones.
    memset(image.data() + 256, 0, 60);
    for (int i = 0; i < 4; ++i)
        image[128 + i] = i < finalWord.size() ? finalWord[i] : '\0';
    for (int i = 0; i < sections.size(); ++i) {
        const ImageSection &s = sections[i];
        // A section number outside 0 to 5 gets no table entry, but its data space was still
        // reserved above.
        if (s.section < 0 || s.section > 5)
            continue;
        uchar *e = reinterpret_cast<uchar *>(image.data()) + 256 + s.section * 10;
        e[0] = 1;
        qToLittleEndian(quint32(at[i]), e + 1);
        e[5] = uchar(s.blocks);
        qToLittleEndian(quint32(0x20260101 + s.section), e + 6);
    }
    return image;
}

QByteArray loaderStream(const QList<ImageSection> &sections, const QByteArray &image)
{
    const QList<int> at = offsets(sections);
    QList<int> order;
    for (int i = 0; i < sections.size(); ++i)
        order.append(i);
    // With sections {2,3 blocks} and {0,1 block}, offsets are 1024 and 7168. The stream starts
    // with 0, 1 and 2048 bytes taken from 7168, then 2, 3 and 6144 bytes from 1024.
    std::sort(order.begin(), order.end(), [&](int a, int b) { return sections[a].section < sections[b].section; });
    QByteArray out;
    for (int i : order) {
        out.append(char(sections[i].section));
        out.append(char(sections[i].blocks));
        out += image.mid(at[i], sections[i].blocks * kBlock);
    }
    out += image.mid(128, 4);
    return out;
}

} // namespace sim
