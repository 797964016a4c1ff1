/*
 * Builds and releases the document record. NewKorvelDoc allocates the record, and fillDocument
 * runs the creation steps in a fixed order: tables, the first text block with the skeleton, the
 * chapter record, the chapter knot, the knot caches, the Normal style, runs, the table record,
 * list properties, the style list for view documents, document properties and, for other kinds,
 * the current pane. Later steps read what earlier ones made, so the order matters: the chapter
 * knot takes normalChapterProps, and the runs take Normal's indexes. Any failure answers null, and
 * DocumentDestroyer releases what was built.
 */
#include "document/KorvelDoc.h"

#include "properties/Properties.h"
#include "properties/Styles.h"
#include "text/TextStore.h"

#include <cstring>
#include <new>

KorvelDoc* g_prefDoc = nullptr;

namespace {

// The step at which the next creation fails; 0 means none. stepFails puts it back to 0 when it
// matches, so one request fails one creation.
int s_failAtStep = 0;

// The creation steps a test can make fail.
enum CreationStep {
    kRecordStep = 1,
    kTablesStep,
    kBlockStep,
    kChapterRecordStep,
    kKnotsStep,
    kNormalStyleStep,
    kRunsStep,
    kTableRecordStep,
    kListRecordStep,
    kStyleListStep,
};

bool stepFails(int step) {
    if (s_failAtStep != step)
        return false;
    s_failAtStep = 0;
    return true;
}

// Sixteen units of skeleton text copied into the first block. kSkeletonLength must equal the
// array's size, because totalLength, the free count and every cp table's starting length are taken
// from it.
constexpr char16_t kSkeleton[16] = {0x0000, 0x0001, 0x000A, 0x0001, 0x000A, 0x0001, 0x000A, 0x0001,
                                    0x000A, 0x0001, 0x000A, 0x0001, 0x000A, 0x0001, 0x000A, 0x000A};
constexpr int32_t kSkeletonLength = 16;

bool createTables(KorvelDoc* doc) {
    doc->styleList = MKArray::create(sizeof(uint32_t), 20);
    doc->properties = MKArray::create(sizeof(PropertyRecord), 100);
    // Every cp table starts with kSkeletonLength as its length and the same adjust mode, matching
    // the text addFirstBlock puts in. Tables with payload 0 hold positions only, as the nullptr
    // insert into chapterStarts shows.
    const auto cpTable = [](uint64_t payload, uint64_t room) {
        return MKArrayCP::create(payload, room, kSkeletonLength, MKArrayCP::kAdjustAtCp);
    };
    doc->charRuns = cpTable(sizeof(uint32_t), 20);
    doc->paraRuns = cpTable(sizeof(uint32_t), 20);
    doc->bookmarkStarts = cpTable(0, 1);
    doc->chapterStarts = cpTable(0, 1);
    doc->knots = cpTable(sizeof(KnotEntry), 10);
    doc->pieces = cpTable(sizeof(const char16_t*), 50);
    doc->findMarks = cpTable(sizeof(uint32_t), 20);
    doc->markRanges = cpTable(sizeof(uint32_t), 20);
    doc->tableStarts = cpTable(0, 1);
    doc->listStarts = cpTable(0, 1);
    doc->listNumberCache = cpTable(sizeof(uint32_t), 20);
    doc->styles = MKArrayString::create(sizeof(StyleEntry), 20);
    doc->bookmarkGuids = MKArrayString::create(sizeof(uint32_t), 1);
    // Nothrow new and the create calls report failure as a null member, which the check below
    // catches; one missing table fails the whole step.
    doc->tableCache.reset(new (std::nothrow) KnotRecord{});
    doc->rowCache.reset(new (std::nothrow) KnotRecord{});
    return doc->styleList && doc->properties && doc->charRuns && doc->paraRuns &&
           doc->bookmarkStarts && doc->chapterStarts && doc->knots && doc->pieces &&
           doc->findMarks && doc->markRanges && doc->tableStarts && doc->listStarts &&
           doc->listNumberCache && doc->styles && doc->bookmarkGuids && doc->tableCache &&
           doc->rowCache;
}

bool addFirstBlock(KorvelDoc* doc) {
    // The block is moved into blocks before its address goes into pieces, so a failed insert still
    // leaves it owned and released with the record. units is taken before the move because block
    // is empty afterwards.
    std::unique_ptr<char16_t[]> block(new (std::nothrow) char16_t[kTextBlockUnits]);
    if (!block || stepFails(kBlockStep))
        return false;
    char16_t* units = block.get();
    try {
        doc->blocks.push_back(std::move(block));
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!doc->pieces->insertEntry(&units, 0, 0))
        return false;
    std::memcpy(units, kSkeleton, sizeof(kSkeleton));
    doc->lastBlockCapacity = kTextBlockUnits;
    // Worked numbers: 4096 - 16 leaves 4080 free units; the total length is 16, and userLength is
    // 15, which leaves out the final unit.
    doc->lastBlockFree = kTextBlockUnits - kSkeletonLength;
    doc->totalLength = kSkeletonLength;
    doc->userLength = kSkeletonLength - 1;
    return true;
}

uint32_t appendRecord(KorvelDoc* doc, PropertyRecord* record) {
    const uint64_t index = doc->properties->addEntry(record);
    // An index that is none or not below kNone is answered as kNone, so no stored record ever gets
    // the marker value as its index.
    if (IsNone(index) || index >= kNone)
        return kNone;
    auto* stored = static_cast<PropertyRecord*>(doc->properties->entryAtIndex(index));
    // The stored copy learns its own index; the caller's kNone placeholder in ownIndex is
    // overwritten only in the table.
    stored->ownIndex = static_cast<uint32_t>(index);
    return static_cast<uint32_t>(index);
}

bool addChapterRecord(KorvelDoc* doc) {
    // The default chapter record: one column, and half an inch (kEmuPerInch / 2) each for between,
    // hoff and foff.
    PropertyRecord chapter{};
    chapter.group = kChapterGroup;
    chapter.ownIndex = kNone;
    chapter.body.chapter.cols = 1;
    chapter.body.chapter.between = kEmuPerInch / 2;
    chapter.body.chapter.hoff = kEmuPerInch / 2;
    chapter.body.chapter.foff = kEmuPerInch / 2;
    chapter.body.chapter.header1 = 1;
    if (stepFails(kChapterRecordStep))
        return false;
    doc->normalChapterProps = appendRecord(doc, &chapter);
    return !IsNone(doc->normalChapterProps);
}

bool addChapterKnot(KorvelDoc* doc) {
    // Knots that already exist are left alone and count as success.
    if (doc->knots->count() != 0)
        return true;
    if (stepFails(kKnotsStep))
        return false;
    const KnotEntry first{kChapterKnot, kFirstKink, doc->normalChapterProps, 0, 0, 0, 0};
    if (!doc->knots->insertEntry(&first, 0, 0))
        return false;
    // Worked: markers go in at cps 1, 3, 5, 7, 9, 11 and 13, seven in all, and only the one at 13
    // is kLastKink. With the first marker at cp 0 the knot has eight. Each is appended at the
    // current count, so entries stay in cp order. Only the first carries the chapter record; the
    // rest carry kNone.
    for (int32_t cp = 1; cp <= 13; cp += 2) {
        const KnotEntry marker{kChapterKnot, cp == 13 ? kLastKink : kMiddleKink, kNone, 0, 0, 0, 0};
        if (!doc->knots->insertEntry(&marker, doc->knots->count(), cp))
            return false;
    }
    // The document's one chapter starts at cp 0.
    return doc->chapterStarts->insertEntry(nullptr, 0, 0);
}

// Takes the built-in definition of paragraph style 0, stores its paragraph and character records,
// and adds the entry named Normal. It is the first entry of styles, the one addRuns and the pane
// set-up read as entry 0.
bool addNormalStyle(KorvelDoc* doc) {
    StyleEntry entry{};
    PropertyRecord para{};
    PropertyRecord chr{};
    GetBuiltinStyleDef(doc, kParaGroup, 0, &entry, &para, &chr);
    if (stepFails(kNormalStyleStep))
        return false;
    entry.ownProps = appendRecord(doc, &para);
    entry.charProps = appendRecord(doc, &chr);
    if (IsNone(entry.ownProps) || IsNone(entry.charProps))
        return false;
    if (IsNone(doc->styles->addEntry(&entry, QStringLiteral("Normal"))))
        return false;
    return SetNormalStyleIndexes(doc);
}

// One character run and one paragraph run at cp 0 give the whole skeleton Normal's records.
bool addRuns(KorvelDoc* doc) {
    const StyleEntry normal = StyleEntryAt(doc, 0);
    if (stepFails(kRunsStep))
        return false;
    return doc->charRuns->insertEntry(&normal.charProps, 0, 0) &&
           doc->paraRuns->insertEntry(&normal.ownProps, 0, 0);
}

bool addTableRecord(KorvelDoc* doc) {
    // The default table record: 2 points for cleft and cright, a black border color, and kNoKolor
    // for the stripe, inner and back colors.
    PropertyRecord table{};
    table.group = kTableGroup;
    table.ownIndex = kNone;
    table.body.table.cleft = 2 * kEmuPerPoint;
    table.body.table.cright = 2 * kEmuPerPoint;
    table.body.table.stripecolor = kNoKolor;
    table.body.table.border.color = kBlackKolor;
    table.body.table.border.incolor = kNoKolor;
    table.body.table.border.back = kNoKolor;
    if (stepFails(kTableRecordStep))
        return false;
    doc->normalTableProps = appendRecord(doc, &table);
    return !IsNone(doc->normalTableProps);
}

// Only the doc body of the defaults is kept as the document's properties.
void setDocProps(KorvelDoc* doc) {
    PropertyRecord defaults{};
    SetDefaultProperties(doc, kDocGroup, &defaults);
    doc->docProps = defaults.body.doc;
}

bool fillDocument(KorvelDoc* doc) {
    if (stepFails(kTablesStep) || !createTables(doc))
        return false;
    if (!addFirstBlock(doc) || !addChapterRecord(doc))
        return false;
    if (!addChapterKnot(doc))
        return false;
    ClearKnotRecord(doc->tableCache.get(), doc);
    ClearKnotRecord(doc->rowCache.get(), doc);
    if (!addNormalStyle(doc) || !addRuns(doc))
        return false;
    // Both property caches start at kNone, an index appendRecord never gives a stored record.
    doc->charPropsCache.index = kNone;
    doc->paraPropsCache.index = kNone;
    if (!addTableRecord(doc))
        return false;
    if (stepFails(kListRecordStep) || !SetNormalListProps(doc))
        return false;
    // Only view documents build the style list here.
    if (doc->kind == kViewDoc && (stepFails(kStyleListStep) || !RebuildStyleList(doc)))
        return false;
    setDocProps(doc);
    // Other kinds fill the current pane. Getting FailsafePane back means there is no real pane,
    // and creation fails. The pane is reset, typed as the default pane with nothing selected, and
    // takes Normal's character body as its insertion properties.
    if (doc->kind != kViewDoc) {
        Pane* pane = CurrentPane(doc);
        if (pane == &FailsafePane())
            return false;
        *pane = Pane{};
        pane->paneType = kDefaultPane;
        pane->selectedObject = kNone;
        pane->insertionProps = PropertiesAt(doc, StyleEntryAt(doc, 0).charProps)->body.chr;
    }
    return true;
}

} // namespace

// Lets a KorvelDocPtr release a document through DestroyDocument when it goes out of scope,
// including after a failed creation.
void DocumentDestroyer::operator()(KorvelDoc* doc) const {
    DestroyDocument(doc);
}

KorvelDocPtr NewKorvelDoc(int32_t kind) {
    if (stepFails(kRecordStep))
        return nullptr;
    KorvelDocPtr doc(new (std::nothrow) KorvelDoc{});
    if (!doc)
        return nullptr;
    doc->keyScrollDirection = 0;
    doc->kind = kind;
    // Returning null lets doc's destroyer release whatever fillDocument had built before it
    // failed.
    if (!fillDocument(doc.get()))
        return nullptr;
    return doc;
}

void DestroyDocument(KorvelDoc* doc) {
    if (!doc)
        return;
    // The record is owned from here on and deleted when the function returns, after the members
    // below are released in this order: blocks newest first, the tables, the panes, then the
    // pictures.
    std::unique_ptr<KorvelDoc> record(doc);
    while (!doc->blocks.empty())
        doc->blocks.pop_back();
    doc->styleList.reset();
    doc->properties.reset();
    doc->bookmarkStarts.reset();
    doc->chapterStarts.reset();
    doc->charRuns.reset();
    doc->paraRuns.reset();
    doc->knots.reset();
    doc->pieces.reset();
    doc->tableStarts.reset();
    doc->listStarts.reset();
    doc->listNumberCache.reset();
    doc->findMarks.reset();
    doc->markRanges.reset();
    doc->bookmarkGuids.reset();
    doc->styles.reset();
    doc->selectionTracking.reset();
    doc->tableCache.reset();
    doc->rowCache.reset();
    FreeAllPanes(doc);
    while (!doc->pictures.empty())
        doc->pictures.pop_back();
}

// Reads one unit through the pointer DocumentTextPtr gives for cp.
char16_t UnitAt(const KorvelDoc* doc, uint32_t cp) {
    return *DocumentTextPtr(doc, cp, nullptr);
}

// The next NewKorvelDoc fails at this step. A step that creation never reaches, such as
// kStyleListStep for a document that is not a view document, stays set for a later creation.
void detail::FailNextDocumentCreationAtStep(int step) {
    s_failAtStep = step;
}
