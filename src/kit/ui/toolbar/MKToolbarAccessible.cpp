/*
 * Builds the screen-reader tree for toolbars: the factory makes an interface for a toolbar view or
 * a segmented control, and each of those hands out child interfaces for its parts. The toolbar
 * interface lists its tools afresh on every query. A view tool gives its widget's own interface,
 * and each icon tool identifier gets one registered interface, kept in a hash until the toolbar
 * interface is destroyed; segmented controls do the same for each tab index. Part interfaces hold
 * their owner and a key, not a pointer into the tool list, so they look their tool up on each
 * call.
 */
#include "toolbar/MKToolbarAccessible.h"

#include "MKAccessiblePart.h"

#include "toolbar/MKToolbarSegments.h"
#include "toolbar/MKToolbarView.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QWindow>

namespace {

// The name a tool is read by: its label, else its palette label, else its
// tool tip.
QString ToolName(const ToolbarTool& tool) {
    // A tool with no item has no name. The tool tip is returned even when empty, so an empty
    // result means none of the three has text.
    if (!tool.item)
        return {};
    if (!tool.item->label.isEmpty())
        return tool.item->label;
    if (!tool.item->paletteLabel.isEmpty())
        return tool.item->paletteLabel;
    return tool.item->toolTip;
}

// A pressable part of a toolbar widget (a tool, a tab), pressed through its
// action.
template <typename Owner>
class PartAccessible : public MKAccessiblePart<Owner>, public QAccessibleActionInterface {
public:
    explicit PartAccessible(Owner* owner) : MKAccessiblePart<Owner>(owner) {}

    QAccessible::Role role() const override { return QAccessible::Button; }
    // Only the action interface is offered; any other interface type gives null.
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }
    // Press is the only action; each subclass's doAction checks the name against it, and no key
    // bindings are given.
    QStringList actionNames() const override { return {pressAction()}; }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

// An icon tool, found by its identifier for as long as the toolbar has it.
class ToolAccessible : public PartAccessible<MKToolbarView> {
public:
    // The key is the identifier, not an index, so after tools are reordered this interface still
    // finds the same tool.
    ToolAccessible(MKToolbarView* toolbar, const QString& identifier)
        : PartAccessible(toolbar), m_identifier(identifier) {}

    // Once the toolbar drops the tool, or the toolbar is gone, this reads as invalid, though it
    // stays registered until the toolbar's interface is destroyed.
    bool isValid() const override { return tool() != nullptr; }
    QString text(QAccessible::Text t) const override {
        const ToolbarTool* found = tool();
        if (!found || !found->item)
            return {};
        if (t == QAccessible::Name)
            return ToolName(*found);
        if (t == QAccessible::Description)
            return found->item->toolTip;
        return {};
    }
    // toolForGuid fills in the tool's current index, which toolArea needs. The local area is moved
    // to screen coordinates: an area at (40, 4) in a toolbar whose origin is at (100, 300) on
    // screen gives a rect at (140, 304) of the same size.
    QRect rect() const override {
        uint64_t index = 0;
        if (!m_owner || !m_owner->toolForGuid(m_identifier, &index))
            return {};
        const QRect area = m_owner->toolArea(index).toAlignedRect();
        return QRect(m_owner->mapToGlobal(area.topLeft()), area.size());
    }
    // A tool that has vanished reads as disabled; visibility follows the toolbar as a whole, not
    // the single tool.
    QAccessible::State state() const override {
        QAccessible::State state;
        const ToolbarTool* found = tool();
        state.disabled = !found || !found->isEnabled;
        state.invisible = !m_owner || !m_owner->isVisible();
        return state;
    }
    // The index is looked up again at press time, so a moved tool is still the one run, and a
    // press on a removed tool does nothing.
    void doAction(const QString& name) override {
        uint64_t index = 0;
        if (name == pressAction() && m_owner && m_owner->toolForGuid(m_identifier, &index))
            m_owner->performTool(index);
    }

private:
    const ToolbarTool* tool() const {
        return m_owner ? m_owner->toolForGuid(m_identifier) : nullptr;
    }

    QString m_identifier;
};

// One tab of a segmented control: a button, checked while selected in a
// control that keeps a selection.
class SegmentAccessible : public PartAccessible<MKToolbarSegments> {
public:
    // The tab is a plain index: after tabs are removed, the same interface may point past the end
    // (and then it is invalid) or at a different tab.
    SegmentAccessible(MKToolbarSegments* segments, int64_t tab)
        : PartAccessible(segments), m_tab(tab) {}

    // Valid only while the index is below the current tab count; child() makes these only for
    // indices from 0 up.
    bool isValid() const override { return m_owner && m_tab < m_owner->tabs().size(); }
    QString text(QAccessible::Text t) const override {
        // Only a name is given, and only the control's delegate supplies it; with no delegate the
        // tab has no name.
        if (t != QAccessible::Name || !isValid() || !m_owner->delegate())
            return {};
        return m_owner->delegate()->accessibleNameForTab(m_tab, m_owner);
    }
    QRect rect() const override {
        if (!isValid())
            return {};
        // The tab's outline is computed from the control's whole local rect, and its bounding box
        // is rounded out to whole pixels and then mapped to the screen.
        const QRect tab = m_owner->bezierForTab(int(m_tab), QRectF(m_owner->rect()))
                              .boundingRect()
                              .toAlignedRect();
        return QRect(m_owner->mapToGlobal(tab.topLeft()), tab.size());
    }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.invalid = !isValid();
        state.disabled = !isValid() || !m_owner->isTabEnabled(m_tab);
        // A momentary control keeps no selection, so its tabs never read as checked; in the other
        // styles, checked follows the selection.
        state.checkable = isValid() && m_owner->selectStyle() != MKToolbarSegments::Momentary;
        state.checked = state.checkable && m_owner->isTabSelected(m_tab);
        return state;
    }
    void doAction(const QString& name) override {
        // A disabled tab ignores the press, matching the disabled state reported above.
        if (name == pressAction() && isValid() && m_owner->isTabEnabled(m_tab))
            m_owner->clickTab(m_tab);
    }

private:
    int64_t m_tab;
};

// A segmented control: a group named by its tool, its tabs as buttons.
class SegmentsAccessible : public QAccessibleWidget {
public:
    explicit SegmentsAccessible(MKToolbarSegments* segments)
        : QAccessibleWidget(segments, QAccessible::Grouping) {}
    // The tab interfaces were registered with QAccessible and are reached by id, so each is
    // deleted here along with this one.
    ~SegmentsAccessible() override {
        for (const QAccessible::Id id : std::as_const(m_tabs))
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return int(segments()->tabs().size()); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount())
            return nullptr;
        // operator[] inserts a zero id for a new index, and zero means not yet registered, so each
        // tab index gets one interface, made on first request and reused after that. The hash is
        // mutable because child() is const.
        QAccessible::Id& id = m_tabs[index];
        if (!id)
            id = QAccessible::registerAccessibleInterface(new SegmentAccessible(segments(), index));
        return QAccessible::accessibleInterface(id);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return IndexOfAccessibleChild(*this, child);
    }

private:
    // object() is the widget given at construction, and the factory passes only an
    // MKToolbarSegments here.
    MKToolbarSegments* segments() const { return static_cast<MKToolbarSegments*>(object()); }

    // Maps a tab index to its registered interface id. Entries stay when tabs go away; their
    // interfaces just turn invalid.
    mutable QHash<int, QAccessible::Id> m_tabs;
};

// The toolbar itself: a ToolBar whose children are the entries below, rebuilt on every child
// query.
class ToolbarAccessible : public QAccessibleWidget {
public:
    explicit ToolbarAccessible(MKToolbarView* toolbar)
        : QAccessibleWidget(toolbar, QAccessible::ToolBar) {}
    ~ToolbarAccessible() override {
        for (const QAccessible::Id id : std::as_const(m_tools))
            QAccessible::deleteAccessibleInterface(id);
    }

    // When the widget gives no name, a translated "Toolbar" is used, so the bar is never nameless.
    QString text(QAccessible::Text t) const override {
        QString text = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && text.isEmpty())
            text = QObject::tr("Toolbar");
        return text;
    }
    // Each count, child or index query rebuilds the list, so indices always match the current
    // tools.
    int childCount() const override { return int(entries().size()); }
    QAccessibleInterface* child(int index) const override {
        const QList<QAccessibleInterface*> all = entries();
        return index >= 0 && index < all.size() ? all[index] : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // A child not in the current list gives -1, as QList::indexOf returns on a miss.
        return int(entries().indexOf(const_cast<QAccessibleInterface*>(child)));
    }

private:
    MKToolbarView* toolbar() const { return static_cast<MKToolbarView*>(object()); }

    // The tools a person meets, in order: spaces are left out, and view
    // tools that do not show.
    QList<QAccessibleInterface*> entries() const {
        QList<QAccessibleInterface*> all;
        for (const ToolbarTool& tool : toolbar()->tools()) {
            // A view tool with no widget, or one the toolbar does not show, is skipped. Otherwise
            // its widget's own interface stands for it.
            if (tool.toolType == ToolbarTool::View) {
                if (tool.view && toolbar()->isViewToolVisible(tool.view))
                    all << QAccessible::queryAccessibleInterface(tool.view.data());
            } else if (tool.toolType == ToolbarTool::Icon && tool.item) {
                all << iconTool(tool.item->identifier);
            }
        }
        return all;
    }
    QAccessibleInterface* iconTool(const QString& identifier) const {
        // Same lazy registration as for tabs, but keyed by identifier, so a tool dragged off and
        // back keeps its interface.
        QAccessible::Id& id = m_tools[identifier];
        if (!id)
            id =
                QAccessible::registerAccessibleInterface(new ToolAccessible(toolbar(), identifier));
        return QAccessible::accessibleInterface(id);
    }

    mutable QHash<QString, QAccessible::Id> m_tools;
};

} // namespace

// The key is the class name; the casts rely on it matching the object. Any other key gets null,
// leaving the object to other factories.
QAccessibleInterface* MKToolbarAccessibleFactory(const QString& key, QObject* object) {
    if (key == QLatin1String("MKToolbarView"))
        return new ToolbarAccessible(static_cast<MKToolbarView*>(object));
    if (key == QLatin1String("MKToolbarSegments"))
        return new SegmentsAccessible(static_cast<MKToolbarSegments*>(object));
    return nullptr;
}
