/*
 * Builds engine documents directly, without the editing code. It takes a new document, keeps its
 * first kMainStart text units, adds the given text and a final paragraph mark, and stores the
 * result as one owned block that is the only piece. It then sets every cp table's end to the new
 * length, adds knot and start entries for the given markers, and empties each pane's paragraph
 * cache. DocumentText reads back the whole text.
 */
#include "EngineDocs.h"

#include "text/TextStore.h"

#include <cstring>

KorvelDocPtr MakeDocument(const QString& mainText, const std::vector<TestMarker>& markers,
                          int32_t kind) {
    KorvelDocPtr doc = NewKorvelDoc(kind);
    if (!doc)
        return doc;
    QString text = RawTextString(doc.get(), 0, kMainStart).value();
    text += mainText;
    text += QChar(0x000A);
    const auto length = static_cast<int32_t>(text.size());
    // The document owns the copied units through its blocks, and the single piece points into
    // them, so the piece stays valid as long as the document does.
    auto block = std::make_unique<char16_t[]>(text.size());
    std::memcpy(block.get(), text.utf16(), text.size() * sizeof(char16_t));
    const char16_t* units = block.get();
    doc->blocks.push_back(std::move(block));
    // Zero capacity and free space mean the document treats its last block as full.
    doc->lastBlockCapacity = doc->lastBlockFree = 0;
    doc->pieces->deleteAllEntries();
    // One piece at cp 0 covers the whole text.
    doc->pieces->setMaxCp(length);
    doc->pieces->insertEntry(&units, 0, 0);
    doc->totalLength = length;
    doc->userLength = length - 1;
    // Only the tables' ends change; entries already there, such as the chapter's knot entries, are
    // kept, so every table ends at the new length as DocumentFault requires.
    for (MKArrayCP* table :
         {doc->knots.get(), doc->chapterStarts.get(), doc->charRuns.get(), doc->paraRuns.get(),
          doc->bookmarkStarts.get(), doc->listStarts.get(), doc->tableStarts.get(),
          doc->findMarks.get(), doc->markRanges.get(), doc->listNumberCache.get()})
        table->setMaxCp(length);
    for (const TestMarker& m : markers) {
        const KnotEntry entry{m.type, m.kink, kNone, 0, 0, 0, 0};
        // Inserting at indexOfCpAfter places a marker after any entries already at its cp, so
        // markers given at the same cp keep their given order.
        doc->knots->insertEntry(&entry, doc->knots->indexOfCpAfter(static_cast<int32_t>(m.cp)),
                                static_cast<int32_t>(m.cp));
        // Only first markers of bookmarks, chapters, lists and tables get a start entry, matching
        // the start tables DocumentFault compares.
        MKArrayCP* starts = m.kink != kFirstKink      ? nullptr
                            : m.type == kBookmarkKnot ? doc->bookmarkStarts.get()
                            : m.type == kChapterKnot  ? doc->chapterStarts.get()
                            : m.type == kListKnot     ? doc->listStarts.get()
                            : m.type == kTableKnot    ? doc->tableStarts.get()
                                                      : nullptr;
        if (starts)
            starts->insertEntry(nullptr, starts->indexOfCpAfter(static_cast<int32_t>(m.cp)),
                                static_cast<int32_t>(m.cp));
    }
    // -1 bounds clear each pane's paragraph cache, so no pane uses paragraph data from the
    // replaced text.
    for (uint32_t p = 0; p < doc->paneCount; ++p)
        doc->panes[p].paraCacheStart = doc->panes[p].paraCacheLimit = -1;
    return doc;
}

QString DocumentText(KorvelDoc* doc) {
    return RawTextString(doc, 0, static_cast<uint32_t>(doc->totalLength)).value();
}
