#pragma once
// Writes a little-endian value into a byte array the tests build by hand.
// The value goes through a small local buffer and QByteArray::replace: GCC 12
// at -O3 cannot see the array's size behind data() and warns (as an error
// here) of an overflow when qToLittleEndian writes through it directly.

#include <QByteArray>
#include <QtEndian>

template <typename T>
void putLittleEndian(QByteArray &bytes, int offset, T value)
{
    uchar b[sizeof(T)];
    qToLittleEndian(value, b);
    bytes.replace(offset, int(sizeof(T)), reinterpret_cast<const char *>(b), int(sizeof(T)));
}
