// Makes many small strings that share a few large allocations. Reading a file
// makes one string per value, and one allocation (and later one free) each
// would cost more than the reading itself; packed, the values of a whole file
// take a few blocks, laid out in the order they were read.
#pragma once

#include <QString>
#include <QStringView>

class MKStringPacker {
public:
    MKStringPacker() = default;
    MKStringPacker(const MKStringPacker&) = delete;
    MKStringPacker& operator=(const MKStringPacker&) = delete;

    // A string equal to `text`. It is an ordinary, implicitly shared QString
    // that ends with a '\0' as any other; it shares its block with the
    // strings packed before and after it, and the block lives as long as one
    // of them does. `moreToCome` is at most how many more units will be
    // packed, so that a small file never gets a block of full size.
    QString pack(QStringView text, qsizetype moreToCome);

private:
    // The block the next strings go into; it holds one reference to the
    // block's data, each string made from it one more.
    QString m_block;
    char16_t* m_free = nullptr;
    qsizetype m_room = 0;
};
