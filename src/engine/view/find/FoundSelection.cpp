/*
 * Turns a search hit into what the reader sees, and runs the current search according to its type.
 * PerformFind picks the find for the current FindState's type and runs each object find inside
 * inWholeText. A hit then goes to SelectFoundText, which does one of three things: it sets the
 * pane's selection quietly, it posts the help notification (whose user info FoundRangeUserInfo
 * builds and FoundRangeFromUserInfo reads back), or it selects and flashes the hit. Property and
 * broken-reference finds take their own hits and answer PerformFind directly.
 */
#include "find/FoundSelection.h"

#include "document/FindState.h"
#include "text/KnotTypes.h"
#include "text/Knots.h"
#include "document/KorvelDoc.h"
#include "NotificationCenter.h"
#include "document/Pane.h"
#include "find/BrokenLinkFind.h"
#include "find/CheckboxFind.h"
#include "find/LinkFind.h"
#include "find/ObjectFind.h"
#include "find/PropertyFind.h"
#include "find/TextFind.h"
#include "find/WholeTextSearch.h"
#include "select/Selection.h"

#include <QString>
#include <QVariantList>

namespace {

const QString kRangeKey = QStringLiteral("range");

// The help document's pictures, checkboxes, dividers and links are looked
// for through the whole guide, as its words are, not in the chapter shown.
template <class Find> std::optional<DocRange> inWholeText(KorvelDoc* doc, Find find) {
    // The guard is held only while `find` runs; the result is built inside that span and returned
    // as the guard goes out of scope.
    const WholeTextWhileSearching whole(doc);
    return find();
}

} // namespace

QVariantMap FoundRangeUserInfo(uint32_t location, uint32_t length) {
    return QVariantMap{{kRangeKey, QVariantList{location, length}}};
}

std::optional<DocRange> FoundRangeFromUserInfo(const QVariantMap& userInfo) {
    const QVariantList pair = userInfo.value(kRangeKey).toList();
    if (pair.size() != 2)
        return std::nullopt;
    bool locationOk = false;
    bool lengthOk = false;
    const uint32_t location = pair[0].toUInt(&locationOk);
    const uint32_t length = pair[1].toUInt(&lengthOk);
    // Rejects values that do not read as unsigned integers, and a length whose end wraps past the
    // top of uint32_t: location 4294967290 with length 10 sums to 4, which is below the location.
    if (!locationOk || !lengthOk || location + length < location)
        return std::nullopt;
    // The range carries no document, so a receiver must fill in `doc` before using it.
    return DocRange{nullptr, location, location + length};
}

void SelectFoundText(DocRange hit, bool select, bool noShow) {
    KorvelDoc* doc = hit.doc;
    if (!doc || !doc->window)
        return;
    Pane* pane = CurrentPane(doc);
    if (!pane)
        return;
    // This is a quiet take: only the pane's cps change, with no scrolling, flashing or
    // notification.
    if (!select || noShow) {
        pane->selStart = int32_t(hit.start);
        pane->selLimit = int32_t(hit.limit);
        return;
    }
    if (doc->kind == kHelpDoc) {
        Notification found;
        found.name = QString::fromLatin1(kHelpFoundNotification);
        found.object = doc->window;
        found.userInfo = FoundRangeUserInfo(hit.start, hit.limit - hit.start);
        NotificationCenter::defaultCenter().post(found);
        return;
    }
    // When a link knot is fetched at the hit's start, the selection widens to that link's whole
    // range.
    KnotRecord link;
    FetchKnot(doc, hit.start, &link, kLinkKnot);
    if (KnotFound(link))
        hit = DocRange{doc, link.range.start, link.range.limit};
    SelectCpsCore(doc, int32_t(hit.start), int32_t(hit.limit), true, false);
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kFlashNotification),
                                             CurrentPane(doc)->view);
}

bool PerformFind(KorvelDoc* doc, bool fromStart, bool forward) {
    if (!doc)
        return false;
    FindState& state = CurrentFindState();
    // A help document is searched forward for text alone.
    if (forward && doc->kind == kHelpDoc && state.findType != kFindText)
        return false;
    // Backward, an object find always starts from the selection.
    const bool objectFromStart = forward && fromStart;
    // Only the bookmark, checkbox, link, divider, picture and text cases leave a hit here; the
    // property and broken-reference cases answer straight from their own finds.
    std::optional<DocRange> hit;
    switch (state.findType) {
    case kFindBookmarkReference:
        // Backward, a bookmark-reference search never runs, so `hit` stays empty and the answer is
        // false.
        if (forward)
            hit = FindBookmarkReference(doc, fromStart, nullptr);
        break;
    case kFindBrokenReference:
        return FindBrokenLink(doc, forward, objectFromStart);
    case kFindCharStyle:
        if (!forward)
            return false;
        state.findProps.body.chr.style = 0;
        return FindProperties(doc, fromStart, nullptr, false);
    case kFindCharProps:
    case kFindParaProps:
        return forward && FindProperties(doc, fromStart, nullptr, false);
    case kFindCheckbox:
        // Each object find runs through inWholeText with no cancel flag, so it cannot be stopped
        // midway.
        hit = inWholeText(doc, [&] { return FindCheckbox(doc, forward, objectFromStart, nullptr); });
        break;
    case kFindLink:
        hit = inWholeText(doc, [&] { return FindLink(doc, forward, objectFromStart, nullptr); });
        break;
    case kFindDivider:
        hit = inWholeText(doc, [&] { return FindDivider(doc, forward, objectFromStart, nullptr); });
        break;
    case kFindPicture:
        hit = inWholeText(doc, [&] { return FindPicture(doc, forward, objectFromStart, nullptr); });
        break;
    case kFindText:
        hit = FindText(doc, fromStart, forward);
        break;
    default:
        break;
    }
    if (!hit)
        return false;
    SelectFoundText(*hit, true, false);
    return true;
}
