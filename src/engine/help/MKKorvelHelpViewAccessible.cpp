/*
 * Builds the accessibility tree of the help view on demand. Every query recomputes the shown topic
 * from the view's pane range and reads its plain text or scans it for links, so no cached text
 * goes stale when the topic changes. HelpViewAccessible answers as a read-only document with a
 * text interface over that plain text. It hands out one LinkAccessible per link start, registered
 * once and kept in m_links until the document interface is destroyed. A LinkAccessible holds only
 * its start cp and looks its range up again on each call, so it turns invalid once the topic has
 * no link starting there.
 */
#include "MKKorvelHelpViewAccessible.h"

#include "KVDocument.h"
#include "MKAccessiblePart.h"
#include "MKAccessibleText.h"
#include "MKKorvelHelpView.h"
#include "MKKorvelHelpWC.h"
#include "document/KorvelDoc.h"
#include "document/Pane.h"
#include "export/PlainTextExtraction.h"
#include "find/LinkFind.h"
#include "scroll/HitTesting.h"
#include "select/Selection.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QWindow>

#include <algorithm>

namespace {

// The plain text of [start, limit) of the view's document.
QString PlainText(const MKKorvelHelpView* view, uint32_t start, uint32_t limit) {
    // An empty or reversed range, or a view with no document, gives an empty string, and so does a
    // failed extraction.
    if (!view->korvelDoc() || limit <= start)
        return {};
    return ExtractPlainText(DocRange{view->korvelDoc(), start, limit}, false).value_or(QString());
}

struct TopicSpan {
    uint32_t start = 0;
    uint32_t limit = 0;
};

std::optional<TopicSpan> ShownTopic(const MKKorvelHelpView* view) {
    KVDocument* document = view->document();
    if (!document || !document->paneForView(view))
        return std::nullopt;
    // paneRange takes a non-const view, hence the cast; the span's location and length become the
    // half-open [start, limit).
    const KVDocument::PaneSpan span = document->paneRange(const_cast<MKKorvelHelpView*>(view));
    return TopicSpan{span.location, span.location + span.length};
}

// The links of the shown topic, in text order.
QList<DocRange> TopicLinks(const MKKorvelHelpView* view) {
    QList<DocRange> links;
    const std::optional<TopicSpan> topic = ShownTopic(view);
    if (!topic)
        return links;
    uint32_t from = topic->start;
    DocRange hit{};
    // The hit must lie in [from, limit), which ends the loop if the finder returns a link before
    // from or beyond the topic. from moves past each hit, by at least one cp even for an empty
    // hit, so the loop always advances. Example: hits [10,14) and [20,25) in topic [0,100) move
    // from to 14, then to 25.
    while (from < topic->limit &&
           FindLinkInText(view->korvelDoc(), from, topic->limit, true, &hit, nullptr) &&
           hit.start < topic->limit && hit.start >= from) {
        links << hit;
        from = std::max(hit.limit, hit.start + 1);
    }
    return links;
}

// One link of the shown topic, by its first cp.
class LinkAccessible : public MKAccessiblePart<MKKorvelHelpView>,
                       public QAccessibleActionInterface {
public:
    LinkAccessible(MKKorvelHelpView* view, uint32_t start)
        : MKAccessiblePart(view), m_start(start) {}

    bool isValid() const override { return link().has_value(); }
    QString text(QAccessible::Text t) const override {
        const std::optional<DocRange> range = link();
        if (!range || t != QAccessible::Name)
            return {};
        // Only the name is given: the link's text trimmed of surrounding whitespace.
        return PlainText(m_owner, range->start, range->limit).trimmed();
    }
    QRect rect() const override {
        const std::optional<DocRange> range = link();
        Pane* pane =
            range && m_owner->document() ? m_owner->document()->paneForView(m_owner) : nullptr;
        if (!pane)
            return {};
        Locator locator;
        locator.doc = m_owner->korvelDoc();
        locator.pane = pane;
        locator.cp = int32_t(range->start);
        QRectF area;
        // Nothing for a link that is scrolled out of view or has no line; XAndWidthForCp then
        // extends area to the link's limit.
        if (!IsLocationVisible(&locator, &area, false) || IsNone(locator.line))
            return {};
        XAndWidthForCp(&locator, int32_t(range->limit), &area);
        const QRect shown = m_owner->widgetRectFromView(area);
        // widgetRectFromView gives widget coordinates, which are mapped to the screen for the
        // screen reader.
        return QRect(m_owner->mapToGlobal(shown.topLeft()), shown.size());
    }
    QAccessible::Role role() const override { return QAccessible::Link; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.invalid = !isValid();
        state.focusable = true;
        const std::optional<KVDraftView::LinkSpan> focused =
            m_owner ? m_owner->focusedLink() : std::nullopt;
        // Focused only while the view itself has keyboard focus and its focused link starts at
        // this link's start.
        state.focused = focused && focused->start == m_start && m_owner->hasFocus();
        state.linked = true;
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }
    // Pressing follows the link; focusing gives it the view's link focus.
    QStringList actionNames() const override { return {pressAction(), setFocusAction()}; }
    void doAction(const QString& name) override {
        const std::optional<DocRange> range = link();
        if (!range)
            return;
        // Both actions first move keyboard focus and link focus here, so pressing follows the same
        // link that Return would.
        m_owner->setFocus(Qt::OtherFocusReason);
        m_owner->focusLink(range->start, range->limit);
        if (name == pressAction())
            m_owner->followFocusedLink();
    }
    QStringList keyBindingsForAction(const QString& name) const override {
        return name == pressAction() ? QStringList{QStringLiteral("Return")} : QStringList{};
    }

private:
    std::optional<DocRange> link() const {
        if (!m_owner)
            return std::nullopt;
        // Scans the topic's links on every call and matches by start cp alone.
        for (const DocRange& range : TopicLinks(m_owner)) {
            if (range.start == m_start)
                return range;
        }
        return std::nullopt;
    }

    uint32_t m_start;
};

class HelpViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit HelpViewAccessible(MKKorvelHelpView* view)
        : QAccessibleWidget(view, QAccessible::Document) {}
    ~HelpViewAccessible() override {
        // Link interfaces are registered with QAccessible, so they are deleted through it, by id.
        for (const QAccessible::Id id : std::as_const(m_links))
            QAccessible::deleteAccessibleInterface(id);
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            const MKKorvelHelpWC* window = view()->windowController();
            if (window && window->outline())
                return window->outline()->name(window->currentTopic());
        }
        if (t == QAccessible::Value)
            return topicText();
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return int(TopicLinks(view()).size()); }
    QAccessibleInterface* child(int index) const override {
        const QList<DocRange> links = TopicLinks(view());
        // Children are the topic's links in text order; through link(), the same start always maps
        // to the same interface.
        return index >= 0 && index < links.size() ? link(links[index].start) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const QList<DocRange> links = TopicLinks(view());
        for (int i = 0; i < links.size(); ++i) {
            // Compared by pointer, so only interfaces made by link() are found; the scan registers
            // an interface for each link it passes.
            if (link(links[i].start) == child)
                return i;
        }
        return -1;
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.multiLine = true;
        state.selectableText = true;
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::TextInterface ? static_cast<QAccessibleTextInterface*>(this)
                                                  : QAccessibleWidget::interface_cast(type);
    }
    // The interface of the link that starts at `start`, made once.
    QAccessibleInterface* link(uint32_t start) const {
        // operator[] inserts a zero id for a new start, which the check below fills in; m_links is
        // mutable so this const method can do that.
        QAccessible::Id& id = m_links[start];
        if (!id)
            id = QAccessible::registerAccessibleInterface(new LinkAccessible(view(), start));
        return QAccessible::accessibleInterface(id);
    }
    // The selection in offsets of the topic's plain text.
    std::pair<int, int> selectionOffsets() const {
        const std::optional<TopicSpan> topic = ShownTopic(view());
        const Pane* pane = topic ? view()->document()->paneForView(view()) : nullptr;
        if (!pane)
            return {0, 0};
        const auto offsetOf = [&](int32_t cp) {
            // A cp is clamped into the topic and turned into the length of the plain text from the
            // topic's start, so offsets match topicText even where plain text and cps differ.
            // Example: in topic [100,200), selStart 150 gives the plain-text length of [100,150);
            // selStart -5 becomes 100 and gives 0.
            const uint32_t at = std::clamp(uint32_t(std::max(cp, 0)), topic->start, topic->limit);
            return int(PlainText(view(), topic->start, at).size());
        };
        return {offsetOf(pane->selStart), offsetOf(pane->selLimit)};
    }

    // The text interface over the topic's plain text.
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
        // Only selection 0 exists, and only when it is not empty; otherwise both offsets stay 0.
        const auto [start, end] = selectionOffsets();
        if (selectionIndex == 0 && start != end) {
            *startOffset = start;
            *endOffset = end;
        }
    }
    int selectionCount() const override {
        const auto [start, end] = selectionOffsets();
        return start != end ? 1 : 0;
    }
    // The text is read-only: selection and caret changes asked for by assistive tools are ignored.
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    // The caret is reported at the selection's start.
    int cursorPosition() const override { return selectionOffsets().first; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override {
        return AccessibleTextRange(topicText(), startOffset, endOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType unit, int* startOffset,
                             int* endOffset) const override {
        return AccessibleUnitBefore(topicText(), offset, unit, MKTextUnits::WholeLines, startOffset,
                                    endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType unit, int* startOffset,
                            int* endOffset) const override {
        return AccessibleUnitAfter(topicText(), offset, unit, MKTextUnits::WholeLines, startOffset,
                                   endOffset);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType unit, int* startOffset,
                         int* endOffset) const override {
        return AccessibleUnitAtOffset(topicText(), offset, unit, MKTextUnits::WholeLines,
                                      startOffset, endOffset);
    }
    int characterCount() const override { return int(topicText().size()); }
    // No per-character geometry or hit testing is offered.
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = std::max(offset, characterCount());
        return {};
    }

private:
    MKKorvelHelpView* view() const { return static_cast<MKKorvelHelpView*>(object()); }
    QString topicText() const {
        const std::optional<TopicSpan> topic = ShownTopic(view());
        return topic ? PlainText(view(), topic->start, topic->limit) : QString();
    }

    mutable QHash<uint32_t, QAccessible::Id> m_links;
};

} // namespace

void AnnounceFocusedLink(MKKorvelHelpView* view) {
    const std::optional<KVDraftView::LinkSpan> focused = view->focusedLink();
    if (!focused)
        return;
    // Nothing happens when the view's interface is not a HelpViewAccessible.
    auto* text = dynamic_cast<HelpViewAccessible*>(QAccessible::queryAccessibleInterface(view));
    if (!text)
        return;
    QAccessibleInterface* link = text->link(focused->start);
    // Focus events go out only while the view holds the keyboard focus; the selection and caret
    // events go out either way.
    if (view->hasFocus()) {
        QAccessible::State focusedState;
        focusedState.focused = true;
        QAccessibleStateChangeEvent change(link, focusedState);
        QAccessible::updateAccessibility(&change);
        QAccessibleEvent focus(link, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
    // Offsets are in the topic's plain text, the same ones the text interface reports.
    const auto [start, end] = text->selectionOffsets();
    QAccessibleTextSelectionEvent selection(view, start, end);
    selection.setCursorPosition(start);
    QAccessible::updateAccessibility(&selection);
    QAccessibleTextCursorEvent caret(view, start);
    QAccessible::updateAccessibility(&caret);
}

QAccessibleInterface* MKKorvelHelpViewAccessibleFactory(const QString& key, QObject* object) {
    // The view has no meta-object of its own: it is asked for under the
    // name of the first class above it that has one.
    if (key != QLatin1String("QWidget"))
        return nullptr;
    // dynamic_cast picks out help views among all widgets asked for under this key; for any other
    // object the factory returns null.
    if (auto* view = dynamic_cast<MKKorvelHelpView*>(object))
        return new HelpViewAccessible(view);
    return nullptr;
}
