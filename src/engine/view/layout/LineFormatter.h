// The formatter behind FormatLine, shared by the files of its stages: the
// walk over runs (FormatLine.cpp), the paragraph's set-up and border, tabs,
// closing segments and breaking, knot markers and objects, reference texts
// and their rows, and finishing the line. Its state is grouped by the stage
// that owns it; the walk's position and pen are moved by every stage.
#pragma once

#include "EngineTypes.h"
#include "layout/FormattedLine.h"
#include "properties/PropertyRecord.h"
#include "text/TextStore.h"

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

struct KnotRecord;
struct LineExtent;

class LineFormatter {
public:
    LineFormatter(FormattedLine* line, int32_t startCp, int32_t widthEMU)
        : m_line(line), m_doc(line->document), m_pane(line->pane), m_startCp(startCp),
          m_width(widthEMU) {}

    // Lays out the line: FormatLine's whole work.
    void run();

private:
    static constexpr uint32_t kMaxRunLength = 256;
    static constexpr float kUnlimitedRoom = 1000000.0f;
    static constexpr float kDefaultTabInterval = 36.0f;
    static constexpr float kMarkWidth = 12.0f;

    ParaBody& para() { return m_paragraph.record.body.para; }
    CharBody& chr() { return m_chr.body.chr; }
    bool limited() const { return !m_options.unlimited; }
    char16_t unitAt(int32_t cp) const { return *DocumentTextPtr(m_doc, uint32_t(cp), nullptr); }

    // A run of `kind` over [first, limit) of the open sequence.
    LineRun newRun(uint32_t kind, int32_t first, int32_t limit) const {
        LineRun run;
        run.kind = kind;
        run.sequence = m_sequence;
        run.firstCp = first;
        run.limitCp = limit;
        return run;
    }

    void addHotSpot(int32_t cp, uint32_t kind) {
        if (m_line->hotSpotCount < kMaxHotSpots) {
            m_line->hotSpots[m_line->hotSpotCount++] = HotSpot{cp, kind};
        }
    }

    // Raised text lifts an object by its offset, lowered text drops it.
    float raise() const {
        return m_chr.body.chr.sub < 0 ? float(-m_chr.body.chr.sub) / kEmuPerPointF : 0.0f;
    }
    float lower() const {
        return m_chr.body.chr.sub > 0 ? float(m_chr.body.chr.sub) / kEmuPerPointF : 0.0f;
    }

    // The walk over runs (FormatLine.cpp).
    void setUp();
    bool startRun();
    void setDarkInversion();
    void applyRunSize();
    std::pair<int32_t, int32_t> markRangeFrom(int32_t cp) const;
    void cutAtMarkRanges();
    void addSpanRuns();
    void addMark(uint8_t markClass, uint16_t code, int32_t cp);
    LineSegment* currentSegment(uint32_t sequence, int32_t cp);
    // Adds units [from, to) of the run's text to the open segment; called
    // for every stretch the scan gathers.
    void addStretch(uint32_t from, uint32_t to, uint32_t sequence, int32_t cp) {
        if (to <= from) {
            return;
        }
        LineSegment* segment = currentSegment(sequence, cp);
        AddRunToLineSegment(segment, m_run.text.data() + from, to - from, cp,
                            cp + int32_t(to - from), m_chr);
    }
    void scanRun();

    // The paragraph: its props, list, prefix and border (FormatLineParagraph.cpp).
    bool borderCounts();
    void setUpBorder();
    void finishBorder();
    void fetchParagraph(int32_t cp);
    void prepareListParagraph(const KnotRecord& list, const ListBody& body);
    void placePrefix();
    void setPageFlags();

    // Tabs (FormatLineTabs.cpp).
    void skipBarTabs();
    void moveToTabStop(bool consume);
    void adjustTab();

    // Closing segments against the room left, and the break (FormatLineBreak.cpp).
    void account(LineRun& run);
    void dropOpenSegment();
    void finishSegment();
    void nothingFits(int32_t cp);
    void updateLineHeight(const LineSegment& segment, uint32_t underline);
    void ensureLineHeightSet();
    void handleLineBreak(uint32_t kind, char16_t code);

    // Knot markers: objects, pictures, tags and table rows (FormatLineObjects.cpp).
    bool fitsOrEndsLine(float width);
    void knotMarker();
    void tableMarker(const KnotRecord& knot);
    void showMarker(const KnotRecord& knot);
    void tagBox(const KnotRecord& knot);
    void stepOverShown();
    void rangeMarker(const KnotRecord& knot);
    void objectMarker(const KnotRecord& knot);
    void checkbox(const KnotRecord& knot);
    void divider(const KnotRecord& knot);
    void picture(const KnotRecord& knot);

    // A link's or variable's text as one piece, and its rows above the line's
    // own row (FormatLineReferences.cpp).
    void linkText(const KnotRecord& knot);
    void variable(const KnotRecord& knot);
    void placeRows(const LineExtent& extent, float leftXBeforeAlignment);

    // The line's end: alignment, heights, look-ahead, find and selection
    // runs (FormatLineFinish.cpp).
    void finishLine();
    void finishTableRow();
    int32_t lookAhead();
    LineRun spanRun(uint32_t kind, int32_t from, int32_t limit, bool overMark);
    void addFindRuns();
    void addSelectionRun();

    // What the line's flags and the pane ask for, set by setUp; nothingFits
    // lifts the width limit for its "[error]" line.
    struct Options {
        bool keepRuns = false;
        bool showMarks = false;
        bool unlimited = false;
        bool selectionMarks = true;
        bool highlightSelection = false;
    };

    // The run being scanned (the walk): its cps, its text with case
    // enforced, and what the run before it leaves behind.
    struct RunState {
        int32_t start = 0;
        int32_t limit = 0;
        std::array<char16_t, kMaxRunLength> text{};
        uint32_t count = 0;
        char16_t previous = u' ';
        bool previousUnleaded = false;
    };

    // The document's mark ranges that cut runs (the walk): the next range
    // at or after the walk, and the end of the one it is in.
    struct MarkRangeState {
        bool active = false;
        int32_t next = 0;
        int32_t nextLength = 0;
        int32_t limit = -1;
    };

    // The paragraph holding the walk, a private copy whose indents and tabs
    // a list may change (the paragraph stage).
    struct ParagraphState {
        DocRange range;
        PropertyRecord record{};
        int32_t firstVisible = 0;
        int32_t lineFirstVisible = 0;
        bool firstLine = false;
        int32_t listLimit = 0;
        std::optional<QString> listMarker;
    };

    // The paragraph border the line started in (the paragraph stage): its
    // room on the left, and what its top and bottom edges are decided by.
    struct BorderState {
        float left = 0;
        bool counted = false;
        bool firstLine = false;
        DocRange range;
        ParaBody para{};
    };

    // A tab whose stop aligns what follows it; its width is known once the
    // text after it is.
    struct PendingTab {
        uint32_t sequence = 0;
        size_t runIndex = 0;
        uint32_t tabWord = 0;
        float penX = 0;
    };

    // Tab stops (the tab stage); the walk notes the last decimal separator.
    struct TabState {
        float interval = kDefaultTabInterval;
        float barPosition = 0;
        uint32_t next = 0;
        std::optional<PendingTab> pending;
        int32_t decimalCp = -1;
    };

    // The line's height as segments and objects close (the break stage
    // keeps it, objects add to it, the finish reads it); a table row brings
    // its own.
    struct HeightState {
        float ascent = 0;
        float descent = 0;
        float row = 0;
        std::optional<PropertyRecord> underlineRecord;
    };

    FormattedLine* m_line;
    KorvelDoc* m_doc;
    Pane* m_pane;
    int32_t m_startCp;
    int32_t m_width;

    // The walk's position and pen, moved by every stage.
    int32_t m_cp = 0;
    uint32_t m_sequence = 0;
    float m_penX = 0;
    float m_trimmedX = 0;
    float m_rightLimit = 0;
    std::optional<size_t> m_openSegment;
    PropertyRecord m_chr{};

    Options m_options;
    RunState m_run;
    MarkRangeState m_marks;
    ParagraphState m_paragraph;
    BorderState m_border;
    TabState m_tabs;
    HeightState m_heights;
    // The limit of the bookmark, tag or note the walk is inside (set by its
    // range markers): a break character right before the end marker takes
    // the marker onto this line.
    int32_t m_knotEndAfterBreak = -1;
};
