// Links from the keyboard: Tab and Shift+Tab move a focus through the links
// of the pane's text (the link is selected and framed by a focus mark), on
// past the last one to the next widget; Return follows the focused link as
// a click does.
#include "KVDraftView.h"

#include "KVDocument.h"
#include "document/KorvelDoc.h"
#include "document/Pane.h"
#include "find/LinkFind.h"
#include "scroll/HitTesting.h"
#include "select/FollowHyperLink.h"
#include "select/Selection.h"
#include "text/Bookmarks.h"
#include "text/KnotTypes.h"
#include "text/Knots.h"
#include "text/TextStore.h"

#include <QFocusEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include <algorithm>

namespace {

// The first cp of the live bookmark the reference variable at `cp` names;
// kNone for anything else.
uint32_t referencedBookmarkAt(KorvelDoc* doc, uint32_t cp) {
    KnotRecord variable;
    FetchKnot(doc, cp, &variable, kVariableKnot);
    if (!KnotFound(variable) || variable.range.start != cp)
        return kNone;
    return ReferencedBookmarkCp(doc, variable);
}

} // namespace

std::optional<KVDraftView::LinkSpan> KVDraftView::focusedLink() const {
    if (!m_linkFocus || !m_document || !m_korvelDoc)
        return std::nullopt;
    const Pane* pane = m_document->paneForView(this);
    // Moving the selection otherwise takes the focus from the link.
    if (!pane || uint32_t(pane->selStart) != m_linkFocus->selStart ||
        uint32_t(pane->selLimit) != m_linkFocus->selLimit)
        return std::nullopt;
    return m_linkFocus;
}

bool KVDraftView::moveLinkFocus(bool forward) {
    if (!m_document || !m_korvelDoc)
        return false;
    const Pane* pane = m_document->paneForView(this);
    if (!pane)
        return false;
    const KVDocument::PaneSpan span = m_document->paneRange(this);
    const uint32_t first = span.location;
    const uint32_t end = span.location + span.length;
    uint32_t from = uint32_t(std::max(pane->selStart, 0));
    if (const std::optional<LinkSpan> focused = focusedLink())
        from = forward ? focused->limit : focused->start;
    DocRange hit{};
    if (!FindLinkInText(m_korvelDoc, from, forward ? end : first, forward, &hit, nullptr) ||
        hit.start < first || hit.start >= end) {
        if (m_linkFocus) {
            m_linkFocus.reset();
            update();
        }
        return false;
    }
    focusLink(hit.start, hit.limit);
    return true;
}

void KVDraftView::focusLink(uint32_t start, uint32_t limit) {
    if (!m_document || !m_document->paneForView(this))
        return;
    m_document->setSelection(start, limit - start);
    m_document->showSelection();
    const Pane* shown = m_document->paneForView(this);
    m_linkFocus = LinkSpan{start, limit, uint32_t(shown->selStart), uint32_t(shown->selLimit)};
    update();
    linkFocused();
}

bool KVDraftView::followFocusedLink() {
    const std::optional<LinkSpan> link = focusedLink();
    if (!link)
        return false;
    KorvelDoc* doc = m_korvelDoc;
    const uint32_t bookmark = referencedBookmarkAt(doc, link->start);
    if (!IsNone(bookmark)) {
        if (!followLink(bookmark)) {
            m_document->setSelection(bookmark, 0);
            m_document->showSelection();
        }
        return true;
    }
    KnotRecord knot;
    FetchKnot(doc, link->start, &knot, kLinkKnot);
    if (!KnotFound(knot) || knot.markerCount < 2)
        return false;
    if (const std::optional<QString> target =
            RawTextString(doc, knot.markers[0] + 1, knot.markers[1]))
        FollowHyperLink(*target);
    return true;
}

QRectF KVDraftView::linkFocusRect() const {
    const std::optional<LinkSpan> link = focusedLink();
    Pane* pane = link ? m_document->paneForView(this) : nullptr;
    if (!pane)
        return {};
    Locator locator;
    locator.doc = m_korvelDoc;
    locator.pane = pane;
    locator.cp = int32_t(link->start);
    QRectF rect;
    if (!IsLocationVisible(&locator, &rect, false) || IsNone(locator.line))
        return {};
    XAndWidthForCp(&locator, int32_t(link->limit), &rect);
    return rect;
}

void KVDraftView::drawLinkFocus(QPainter& painter) const {
    if (!hasFocus())
        return;
    const QRectF rect = linkFocusRect();
    if (rect.isEmpty())
        return;
    // The style's focus frame, in widget pixels round the link's first line.
    painter.save();
    painter.resetTransform();
    QStyleOptionFocusRect option;
    option.initFrom(this);
    // Styles draw the frame only for a focus the keyboard moved.
    option.state |= QStyle::State_KeyboardFocusChange | QStyle::State_HasFocus;
    option.rect = widgetRectFromView(rect).adjusted(-2, -1, 2, 1);
    option.backgroundColor = palette().color(QPalette::Base);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    painter.restore();
}

bool KVDraftView::focusNextPrevChild(bool next) {
    // Only the view's own Tab presses walk its links.
    if (hasFocus() && moveLinkFocus(next))
        return true;
    return QWidget::focusNextPrevChild(next);
}

void KVDraftView::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    if (m_linkFocus && event->reason() != Qt::PopupFocusReason &&
        event->reason() != Qt::ActiveWindowFocusReason) {
        m_linkFocus.reset();
        update();
    }
}
