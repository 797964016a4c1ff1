/*
 * Gives the customize panel a screen-reader tree and announces keyboard moves in the panel and on
 * the toolbar. The panel reads as a pane whose seven children come in a fixed order. The parts it
 * draws get interfaces registered on first use and kept until the panel's interface is destroyed,
 * while the mode pop-up and Done give their widgets' own interfaces. The two announce functions
 * post Focus and Selection events for the part or tool that now has the keyboard.
 */
#include "toolbar/MKToolbarEditAccessible.h"

#include "MKAccessiblePart.h"

#include "toolbar/MKToolbarEditView.h"
#include "toolbar/MKToolbarView.h"

#include <QAccessibleWidget>
#include <QComboBox>
#include <QHash>
#include <QPushButton>

namespace {

using Part = MKToolbarEditView::PanelPart;

// The parts in reading order; the pop-up and Done are widgets of their own.
constexpr Part kReadingOrder[] = {Part::FirstHeading, Part::Palette,   Part::SecondHeading,
                                  Part::DefaultSet,   Part::ShowLabel, Part::ModePopup,
                                  Part::DoneButton};

// The names of tools in order, as their labels read in the panel.
QString ToolNames(const MKToolbarEditView* panel, const QList<ToolbarTool>& tools) {
    // Tools with an empty label add nothing, and with no toolbar every label is empty; the rest
    // are joined with commas.
    QStringList names;
    const MKToolbarView* toolbar = panel->toolbar();
    for (const ToolbarTool& tool : tools) {
        const QString label = toolbar ? toolbar->labelForTool(tool, true, nullptr) : QString();
        if (!label.isEmpty())
            names << label;
    }
    return names.join(QStringLiteral(", "));
}

// A part the panel draws itself: an instruction, the palette or the default set.
class PanelPartAccessible : public MKAccessiblePart<MKToolbarEditView> {
public:
    PanelPartAccessible(MKToolbarEditView* panel, Part part)
        : MKAccessiblePart(panel), m_part(part) {}

    // Valid for as long as the panel lives, since the part itself never goes away.
    bool isValid() const override { return !m_owner.isNull(); }
    QString text(QAccessible::Text t) const override {
        if (!m_owner)
            return {};
        // Only the palette and the default set are areas, and their description lists the tools
        // they hold.
        const bool area = m_part == Part::Palette || m_part == Part::DefaultSet;
        if (t == QAccessible::Name) {
            if (m_part == Part::Palette)
                return QObject::tr("Toolbar items");
            if (m_part == Part::DefaultSet)
                return QObject::tr("Default set");
            // The other parts take the panel's own text for that part.
            return MKToolbarEditView::partText(m_part);
        }
        if (t == QAccessible::Description && area)
            return ToolNames(m_owner, m_part == Part::Palette ? m_owner->paletteTools()
                                                              : m_owner->defaultTools());
        return {};
    }
    QRect rect() const override {
        if (!m_owner)
            return {};
        const QRect area = m_owner->panelRect(m_part).toAlignedRect();
        return QRect(m_owner->mapToGlobal(area.topLeft()), area.size());
    }
    QAccessible::Role role() const override {
        return m_part == Part::Palette || m_part == Part::DefaultSet ? QAccessible::Grouping
                                                                     : QAccessible::StaticText;
    }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.invalid = !m_owner;
        // Only the two areas take focus. One reads as focused when the panel has the keyboard and
        // its focused part is this one; the rest read as read-only text.
        state.focusable = m_part == Part::Palette || m_part == Part::DefaultSet;
        state.focused =
            state.focusable && m_owner && m_owner->hasFocus() && m_owner->focusedPart() == m_part;
        state.readOnly = !state.focusable;
        return state;
    }

private:
    Part m_part;
};

class PanelAccessible : public QAccessibleWidget {
public:
    explicit PanelAccessible(MKToolbarEditView* panel)
        : QAccessibleWidget(panel, QAccessible::Pane) {}
    ~PanelAccessible() override {
        for (const QAccessible::Id id : std::as_const(m_parts))
            QAccessible::deleteAccessibleInterface(id);
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return QObject::tr("Customize Toolbar");
        return QAccessibleWidget::text(t);
    }
    // The count is fixed by the reading order, whatever the panel shows.
    int childCount() const override { return int(std::size(kReadingOrder)); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount())
            return nullptr;
        const Part part = kReadingOrder[index];
        // The pop-up and Done are real widgets, so their own interfaces are returned.
        if (part == Part::ModePopup)
            return QAccessible::queryAccessibleInterface(panel()->modePopup());
        if (part == Part::DoneButton)
            return QAccessible::queryAccessibleInterface(panel()->doneButton());
        return partInterface(part);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return IndexOfAccessibleChild(*this, child);
    }
    // While the panel widget has focus, focus lies on the drawn part it marks; otherwise the base
    // class finds the focused child widget.
    QAccessibleInterface* focusChild() const override {
        if (panel()->hasFocus())
            return partInterface(panel()->focusedPart());
        return QAccessibleWidget::focusChild();
    }

    QAccessibleInterface* partInterface(Part part) const {
        // A zero id means not yet registered, so each part gets one interface, made on first
        // request.
        QAccessible::Id& id = m_parts[int(part)];
        if (!id)
            id = QAccessible::registerAccessibleInterface(new PanelPartAccessible(panel(), part));
        return QAccessible::accessibleInterface(id);
    }

private:
    MKToolbarEditView* panel() const { return static_cast<MKToolbarEditView*>(object()); }

    mutable QHash<int, QAccessible::Id> m_parts;
};

} // namespace

QAccessibleInterface* MKToolbarEditAccessibleFactory(const QString& key, QObject* object) {
    if (key == QLatin1String("MKToolbarEditView"))
        return new PanelAccessible(static_cast<MKToolbarEditView*>(object));
    return nullptr;
}

void AnnouncePanelFocus(MKToolbarEditView* panel) {
    // The cast checks that the panel's interface came from this factory; if it did not, or the
    // panel lacks focus, nothing is announced.
    auto* shown = dynamic_cast<PanelAccessible*>(QAccessible::queryAccessibleInterface(panel));
    if (!shown || !panel->hasFocus())
        return;
    QAccessibleEvent focus(shown->partInterface(panel->focusedPart()), QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
}

void AnnounceMarkedTool(MKToolbarView* toolbar) {
    // A mark outside the tools announces nothing.
    if (toolbar->markedTool() >= uint64_t(toolbar->tools().size()))
        return;
    const ToolbarTool& marked = toolbar->tools()[qsizetype(toolbar->markedTool())];
    // A view tool is its own widget; an icon tool one of the toolbar's parts.
    QAccessibleInterface* tool = nullptr;
    if (marked.toolType == ToolbarTool::View && marked.view) {
        tool = QAccessible::queryAccessibleInterface(marked.view.data());
    } else if (QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(toolbar)) {
        const QString name = marked.item ? marked.item->label : QString();
        // An icon tool is found by matching its label against each child's name. A tool without a
        // label is never found, and among tools with the same label the first is taken.
        for (int i = 0; i < bar->childCount() && !tool; ++i) {
            if (!name.isEmpty() && bar->child(i)->text(QAccessible::Name) == name)
                tool = bar->child(i);
        }
    }
    if (!tool)
        return;
    QAccessibleEvent selection(tool, QAccessible::Selection);
    QAccessible::updateAccessibility(&selection);
}
