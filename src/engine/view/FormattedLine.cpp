// Setting up, emptying and ordering a formatted line's record.
#include "FormattedLine.h"

#include "KorvelDoc.h"
#include "Pane.h"

#include <algorithm>

namespace {

constexpr size_t kInitialRunCapacity = 10;
constexpr uint32_t kFirstFullPaneType = 2;

} // namespace

bool InitFormatLine(KorvelDoc* document, Pane* pane, FormattedLine* line, uint32_t flags) {
    *line = FormattedLine{};
    line->document = document;
    line->pane = pane;
    line->listCache = document ? document->listNumberCache.get() : nullptr;
    line->flags = flags;
    if (pane && pane->paneType < kFirstFullPaneType) {
        line->flags |= kFormatSmallPane;
    }
    line->runs.reserve(kInitialRunCapacity);
    return true;
}

void ReleaseLineRuns(FormattedLine* line) {
    line->runs.clear();
}

bool CompareLineRuns(const LineRun& a, const LineRun& b) {
    const uint32_t classA = LineRunClass(a.kind);
    const uint32_t classB = LineRunClass(b.kind);
    return classA > classB || (classA == classB && a.sequence > b.sequence);
}

void SortLineRuns(FormattedLine* line) {
    std::stable_sort(line->runs.begin(), line->runs.end(),
                     [](const LineRun& a, const LineRun& b) { return CompareLineRuns(b, a); });
}
