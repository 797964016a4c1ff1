// The base of the journal list's containers: it keeps the shown days as data
// and entry views only for the days in and next to the visible area, giving
// views that scroll out of sight to the days that scroll in, and fills what
// its entries leave uncovered. Subclasses measure and place the entries.
#pragma once

#include "list/PimScrollState.h"

#include <QSizeF>
#include <QWidget>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

class PimBaseEntryView;
class PimDayListSource;
class QPageLayout;

class PimBaseContainerView : public QWidget {
    Q_OBJECT
public:
    explicit PimBaseContainerView(QWidget* parent = nullptr);

    // The entry views must be given their day and laid out again before
    // they are next measured.
    bool needsEntryLayout() const { return m_needsEntryLayout; }
    void setNeedsEntryLayout(bool needs);
    // This container is the view being printed.
    bool printing() const { return m_printing; }
    void setPrinting(bool printing) { m_printing = printing; }
    // The printable page in points, after the print scale.
    QSizeF pageSize() const { return m_pageSize; }
    // The page of `layout` less its margins, divided by `scale` (0 counts as 1).
    void setPageSize(const QPageLayout& layout, double scale);
    PimDayListSource* windowController() const { return m_windowController; }
    void setWindowController(PimDayListSource* controller) { m_windowController = controller; }

    // The number of shown days, as taken by the last layoutContainer, and
    // the day at a display position (0 beyond them).
    uint64_t entryCount() const { return m_entryCount; }
    int32_t dayAtPosition(uint64_t position) const;
    // The entry views in use by display position, in display order: the
    // days in and next to the visible area, and a view that holds the
    // keyboard while its day is scrolled out of sight.
    const std::map<uint64_t, PimBaseEntryView*>& entryViews() const { return m_entryViews; }
    // The view in use for a display position; null when the day has none.
    PimBaseEntryView* entryViewAt(uint64_t position) const;
    // The display position of a view in use.
    std::optional<uint64_t> positionOfView(const PimBaseEntryView* view) const;

    // Takes the shown days from the window controller; every view in use
    // forgets its day, and the entries need layout.
    void layoutContainer();
    // Fills both scroll records from the entries.
    virtual void getBounds(PimScrollState& vertical, PimScrollState& horizontal);
    // Places the entry views for the records' positions.
    virtual void scrollTo(PimScrollState& vertical, PimScrollState& horizontal);
    // A new entry view for the container to own, or null.
    virtual PimBaseEntryView* createEntryView();

protected:
    void paintEvent(QPaintEvent* event) override;

    // The view for the display position, given its day and laid out when it
    // is new to the position or the entries need layout; null when no view
    // can be made.
    PimBaseEntryView* prepareView(uint64_t position, double width);
    // Lets go of the views in use outside [first, last], but for one that
    // holds the keyboard: it keeps its day and stays out of sight.
    void releaseViewsOutside(uint64_t first, uint64_t last);
    // Hides the views let go of and not taken up again.
    void parkSpareViews();

private:
    bool holdsKeyboard(const PimBaseEntryView* view) const;
    void release(PimBaseEntryView* view);

    bool m_needsEntryLayout = false;
    bool m_printing = false;
    QSizeF m_pageSize;
    PimDayListSource* m_windowController = nullptr;
    uint64_t m_entryCount = 0;
    std::map<uint64_t, PimBaseEntryView*> m_entryViews;
    // The layout pass each view in use was last laid out in.
    std::map<const PimBaseEntryView*, uint64_t> m_laidOutIn;
    uint64_t m_layoutPass = 1;
    std::vector<PimBaseEntryView*> m_spareViews;
};
