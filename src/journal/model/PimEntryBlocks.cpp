// Where entries live: in blocks of 2 MB, about 2,200 entries each, asked for
// large pages (AdviseLargePages). Reading a journal of 40 years makes 14,610
// entries of some 900 bytes; as single allocations each would cost its own
// trip through the allocator and the first touch of its own pages. A freed
// entry's place is reused by the next entry; the blocks stay for the next
// journal read.
#include "PimDateEntry.h"

#include "MKMemory.h"

#include <cstdlib>
#include <mutex>
#include <new>

namespace {

constexpr size_t kBlockBytes = size_t(2) << 20;

class EntryBlocks {
public:
    void* take() {
        std::lock_guard guard(m_lock);
        if (m_free) {
            Free* place = m_free;
            m_free = place->next;
            return place;
        }
        if (m_next == nullptr || m_limit - m_next < ptrdiff_t(kSlot)) {
            auto* block = static_cast<char*>(std::aligned_alloc(kBlockBytes, kBlockBytes));
            if (!block)
                throw std::bad_alloc();
            AdviseLargePages(block, kBlockBytes);
            m_next = block;
            m_limit = block + kBlockBytes;
        }
        void* place = m_next;
        m_next += kSlot;
        return place;
    }
    void give(void* entry) {
        std::lock_guard guard(m_lock);
        m_free = new (entry) Free{m_free};
    }

private:
    struct Free {
        Free* next;
    };
    static constexpr size_t kSlot = (sizeof(PimDateEntry) + alignof(PimDateEntry) - 1) /
                                    alignof(PimDateEntry) * alignof(PimDateEntry);
    std::mutex m_lock;
    Free* m_free = nullptr;
    char* m_next = nullptr;
    char* m_limit = nullptr;
};

// Never destroyed: entries may outlive every other static.
EntryBlocks& entryBlocks() {
    static EntryBlocks* blocks = new EntryBlocks;
    return *blocks;
}

} // namespace

void* PimDateEntry::operator new(size_t size) {
    if (size != sizeof(PimDateEntry))
        return ::operator new(size);
    return entryBlocks().take();
}

void PimDateEntry::operator delete(void* entry, size_t size) noexcept {
    if (!entry)
        return;
    if (size != sizeof(PimDateEntry)) {
        ::operator delete(entry);
        return;
    }
    entryBlocks().give(entry);
}
