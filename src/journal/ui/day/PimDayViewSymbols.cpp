// The weather symbols and flags of a day view: the weather menu popped up
// in the weather column, the Flags pull-down at the end of the Flags field,
// and the day's own menu that offers both and the picture sheet to the
// keyboard; each choice stored as an undoable change of the day.
#include "day/PimDayView.h"

#include "DateEntryList.h"
#include "JournalState.h"
#include "MKUndoManager.h"
#include "PimPrefController.h"
#include "day/PimDayMenus.h"
#include "day/PimUndoKinds.h"
#include "day/PimWeatherSymbols.h"
#include "day/PimImageDialog.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>
#include <QToolButton>

#include <memory>

void PimDayView::popUpWeatherMenu(const QPoint& globalPos) {
    const PimDateEntry* day = entry();
    if (!day)
        return;
    // Without a parent: the view may be gone when the menu closes.
    const std::unique_ptr<QMenu> menu(MakeWeatherMenu(nullptr));
    // Each action's data holds a bit number, so the item with data 3 is checked when the mask has
    // bit value 8 set.
    for (QAction* item : menu->actions())
        item->setChecked(day->weatherMask() & (uint64_t(1) << item->data().toInt()));
    // exec runs a nested event loop in which the view can be deleted; the guard keeps setWeather
    // from running on a view that is gone, and nothing happens when the menu is dismissed.
    const QPointer<PimDayView> self(this);
    QAction* chosen = menu->exec(globalPos);
    if (self && chosen)
        setWeather(chosen->data().toInt());
}

// The caller owns the returned menu; both submenus are its children and go with it. Each action is
// tagged with the "duderud.dayMenu" property so that popUpDayMenu can tell which part was chosen.
QMenu* PimDayView::makeDayMenu() {
    auto* menu = new QMenu;
    const PimDateEntry* day = entry();
    QMenu* weather = MakeWeatherMenu(menu);
    weather->setTitle(tr("&Weather"));
    for (QAction* item : weather->actions()) {
        // With no day, every weather item is left unchecked.
        item->setChecked(day && (day->weatherMask() & (uint64_t(1) << item->data().toInt())));
        item->setProperty("duderud.dayMenu", QStringLiteral("weather"));
    }
    menu->addMenu(weather)->setEnabled(day != nullptr);
    QMenu* flags = MakeCodeMenu(menu);
    flags->setTitle(tr("&Flags"));
    // The Flags items are checked from the day's Flags field now, since this menu is built fresh
    // each time.
    menuNeedsUpdate(*flags);
    for (QAction* item : flags->actions())
        item->setProperty("duderud.dayMenu", QStringLiteral("flags"));
    // The Flags submenu is disabled when the layout has no slot for the Flags field.
    menu->addMenu(flags)->setEnabled(day != nullptr && m_layout.slots[kFieldFlags].has_value());
    QAction* picture = menu->addAction(tr("&Picture\u2026"));
    picture->setProperty("duderud.dayMenu", QStringLiteral("picture"));
    picture->setEnabled(day != nullptr);
    return menu;
}

void PimDayView::popUpDayMenu(const QPoint& globalPos) {
    if (!entry())
        return;
    // As a click on the day: the edit ends and the day becomes current.
    normalize();
    setFocus(Qt::OtherFocusReason);
    makeCurrentDay();
    const std::unique_ptr<QMenu> menu(makeDayMenu());
    const QPointer<PimDayView> self(this);
    QAction* chosen = menu->exec(globalPos);
    if (!self || !chosen)
        return;
    // The tag set in makeDayMenu picks the handler; an action without one of the three tags does
    // nothing.
    const QString kind = chosen->property("duderud.dayMenu").toString();
    if (kind == QLatin1String("weather"))
        setWeather(chosen->data().toInt());
    else if (kind == QLatin1String("flags"))
        setCode(chosen->data().toInt());
    else if (kind == QLatin1String("picture"))
        PimImageDialog::editImage(*this);
}

QPoint PimDayView::dayMenuPosition() const {
    // The focused field is tried first, then the date field; a focus outside the slot range, such
    // as -1, is skipped. With neither slot laid out, the view's origin is used.
    for (const int32_t field : {m_focusField, int32_t(kFieldDate)}) {
        if (field < 0 || field >= kFieldSlotCount)
            continue;
        if (const std::optional<PimFieldSlot>& slot = m_layout.slots[size_t(field)])
            return slot->rect.bottomLeft().toPoint();
    }
    return {0, 0};
}

void PimDayView::contextMenuEvent(QContextMenuEvent* event) {
    // A menu asked for from the keyboard opens under the focused field rather than at the pointer.
    popUpDayMenu(event->reason() == QContextMenuEvent::Mouse ? event->globalPos()
                                                             : mapToGlobal(dayMenuPosition()));
}

// Toggles one weather bit, so choosing a checked symbol clears it; a bit outside 0 to
// kWeatherSymbolCount - 1, or a missing day, changes nothing.
void PimDayView::setWeather(int bit) {
    PimDateEntry* day = dateEntries().findDay(dayIndex());
    if (!day || bit < 0 || bit >= kWeatherSymbolCount)
        return;
    // The record saves the current day's entry.
    g_dayIndex = dayIndex();
    // If the undo record cannot be made, the mask is left as it was.
    if (!MKUndoManager::sharedInstance().setUndoAction(kUndoChangeEntry, kUndoWeather, 0))
        return;
    // For example, mask 0b101 with bit 1 becomes 0b111, and choosing bit 1 again gives 0b101.
    day->setWeatherMask(day->weatherMask() ^ (uint64_t(1) << bit));
    invalidateField(kSlotWeatherColumn);
}

void PimDayView::setCode(int item) {
    const PimDateEntry* day = entry();
    if (!day)
        return;
    // Any edit in progress ends before the Flags field is read, so its value is the stored one.
    normalize();
    QString flags = day->fieldValue(kFieldFlags).value_or(QString());
    if (item == kClearFlagsItem) {
        flags.clear();
    } else {
        // Items map to kFlagCharacters by their offset from kFirstFlagItem; an out-of-range offset
        // or a zero entry is ignored. A flag already present is removed, an absent one is
        // appended.
        const int position = item - kFirstFlagItem;
        if (position < 0 || position >= int(kFlagCharacters.size()) || !kFlagCharacters[position])
            return;
        const QChar flag(kFlagCharacters[position]);
        if (flags.contains(flag))
            flags.remove(flag);
        else
            flags.append(flag);
    }
    // When the edit is not stored, focus and drawing stay as they were.
    if (!storeEdit(kFieldFlags, flags))
        return;
    m_focusField = kFieldFlags;
    update();
}

void PimDayView::menuNeedsUpdate(QMenu& menu) const {
    const PimDateEntry* day = entry();
    const QString flags = day ? day->fieldValue(kFieldFlags).value_or(QString()) : QString();
    for (QAction* item : menu.actions()) {
        const int position = item->data().toInt() - kFirstFlagItem;
        // Only checkable items whose offset falls inside kFlagCharacters are touched; with no day,
        // each of them is unchecked.
        if (item->isCheckable() && position >= 0 && position < int(kFlagCharacters.size()))
            item->setChecked(flags.contains(QChar(kFlagCharacters[position])));
    }
}

void PimDayView::placeFlagsPullDown() {
    const std::optional<PimFieldSlot>& slot = m_layout.slots[kFieldFlags];
    // The button is hidden while printing or when the layout has no Flags slot, and kept for
    // later.
    if (!slot || m_printing) {
        if (m_flagsButton)
            m_flagsButton->hide();
        return;
    }
    // Built once and reused; its menu is a child of the button, so the two go together.
    if (!m_flagsButton) {
        m_flagsButton = new QToolButton(this);
        m_flagsButton->setFocusPolicy(Qt::NoFocus);
        m_flagsButton->setAccessibleName(
            tr("%1 menu").arg(PimPrefController::sharedInstance().fieldName(kFieldFlags)));
        m_flagsButton->setAutoRaise(true);
        m_flagsButton->setArrowType(Qt::DownArrow);
        m_flagsButton->setPopupMode(QToolButton::InstantPopup);
        m_flagsButton->setStyleSheet(
            QStringLiteral("QToolButton { border: none; padding: 0; } "
                           "QToolButton::menu-indicator { image: none; width: 0; }"));
        QMenu* menu = MakeCodeMenu(m_flagsButton);
        m_flagsButton->setMenu(menu);
        // Opening the pull-down is a click on the day: the edit ends and
        // the day becomes current, so that the change is recorded for it.
        connect(menu, &QMenu::aboutToShow, this, [this, menu] {
            normalize();
            setFocus(Qt::MouseFocusReason);
            makeCurrentDay();
            menuNeedsUpdate(*menu);
        });
        connect(menu, &QMenu::triggered, this,
                [this](QAction* item) { setCode(item->data().toInt()); });
    }
    // The geometry is set on every call so that the button follows the current layout.
    m_flagsButton->setGeometry(PopupRectForField(slot->rect).toAlignedRect());
    m_flagsButton->show();
}
