#include "MKStringPacker.h"

#include <algorithm>

namespace {

// 64 KB a block: under the allocator's threshold for mapping memory of its
// own, and small enough that a few values kept alive keep little else.
constexpr qsizetype kBlockUnits = 32 * 1024;
// A longer text gets an allocation of its own.
constexpr qsizetype kLongestPacked = 1024;

} // namespace

QString MKStringPacker::pack(QStringView text, qsizetype moreToCome) {
    const qsizetype size = text.size();
    if (size > kLongestPacked)
        return text.toString();
    if (m_room < size + 1) {
        const qsizetype units = std::clamp(moreToCome + 1, size + 1, kBlockUnits);
        m_block = QString(units, Qt::Uninitialized);
        m_free = reinterpret_cast<char16_t*>(m_block.data());
        m_room = units;
    }
    char16_t* const start = m_free;
    std::copy(text.utf16(), text.utf16() + size, start);
    start[size] = u'\0';
    m_free += size + 1;
    m_room -= size + 1;
    // The string refers into the block, whose header counts it: when the
    // last string of the block goes, the block is freed. A string that is
    // changed while it shares the block gets its own copy, as any shared
    // QString does; one left alone in its block may grow into the room
    // after it, which no other string uses then.
    QString::DataPointer& block = m_block.data_ptr();
    block.d_ptr()->ref();
    return QString(QString::DataPointer(block.d_ptr(), start, size));
}
