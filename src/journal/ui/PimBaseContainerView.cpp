/*
 * Keeps a container's entry views matched one to one with the controller's shown days, and paints
 * the background they leave uncovered; subclasses supply the views and place them.
 */
#include "PimBaseContainerView.h"

#include "Kolor.h"
#include "MKKernel.h"
#include "PimBaseEntryView.h"
#include "PimDayListSource.h"

#include <QPageLayout>
#include <QPaintEvent>
#include <QPainter>

#include <memory>

PimBaseContainerView::PimBaseContainerView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PimBaseContainerView::setPageSize(const QPageLayout& layout, double scale) {
    // Example: a paint rect 540 points wide at scale 0.9 gives a page 600 wide; a scale of zero or
    // below counts as 1.
    const double factor = scale > 0 ? scale : 1.0;
    m_pageSize = layout.paintRect(QPageLayout::Point).size() / factor;
}

void PimBaseContainerView::layoutContainer() {
    const uint64_t count =
        m_windowController ? uint64_t(m_windowController->dayIndexes().size()) : 0;
    for (PimBaseEntryView* view : m_entryViews)
        view->reset();
    // Growth stops at the first null view, so the base class, which makes none, keeps no views.
    while (uint64_t(m_entryViews.size()) < count) {
        PimBaseEntryView* view = createEntryView();
        if (!view)
            break;
        view->setParent(this);
        view->setGeometry(QRect());
        view->show();
        m_entryViews.append(view);
    }
    while (uint64_t(m_entryViews.size()) > count)
        std::unique_ptr<PimBaseEntryView>(m_entryViews.takeLast()).reset();
    m_needsEntryLayout = true;
}

void PimBaseContainerView::getBounds(PimScrollState&, PimScrollState&) {}

void PimBaseContainerView::scrollTo(PimScrollState&, PimScrollState&) {}

PimBaseEntryView* PimBaseContainerView::createEntryView() {
    return nullptr;
}

void PimBaseContainerView::paintEvent(QPaintEvent* event) {
    // On paper the entry views draw themselves and the rest stays blank.
    if (m_printing)
        return;
    QPainter painter(this);
    painter.fillRect(event->rect(), GrayColor(g_darkMode ? 5 : 1));
}
