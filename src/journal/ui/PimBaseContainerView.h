// The base of the journal list's containers: it keeps one entry view per
// shown day, in display order, reusing them from day to day, and fills what
// its entries leave uncovered. Subclasses measure and place the entries.
#pragma once

#include "PimScrollState.h"

#include <QList>
#include <QSizeF>
#include <QWidget>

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
    void setNeedsEntryLayout(bool needs) { m_needsEntryLayout = needs; }
    // This container is the view being printed.
    bool printing() const { return m_printing; }
    void setPrinting(bool printing) { m_printing = printing; }
    // The printable page in points, after the print scale.
    QSizeF pageSize() const { return m_pageSize; }
    // The page of `layout` less its margins, divided by `scale` (0 counts as 1).
    void setPageSize(const QPageLayout& layout, double scale);
    PimDayListSource* windowController() const { return m_windowController; }
    void setWindowController(PimDayListSource* controller) { m_windowController = controller; }

    const QList<PimBaseEntryView*>& entryViews() const { return m_entryViews; }

    // One entry view per shown day: existing ones are reset, missing ones
    // made, surplus ones removed from the end; then the entries need layout.
    void layoutContainer();
    // Fills both scroll records from the entries.
    virtual void getBounds(PimScrollState& vertical, PimScrollState& horizontal);
    // Places the entry views for the records' positions.
    virtual void scrollTo(PimScrollState& vertical, PimScrollState& horizontal);
    // A new entry view for the container to own, or null.
    virtual PimBaseEntryView* createEntryView();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_needsEntryLayout = false;
    bool m_printing = false;
    QSizeF m_pageSize;
    PimDayListSource* m_windowController = nullptr;
    QList<PimBaseEntryView*> m_entryViews;
};
