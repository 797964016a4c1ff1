#include "list/PimBaseContainerView.h"

#include "Kolor.h"
#include "MKKernel.h"
#include "list/PimBaseEntryView.h"
#include "list/PimDayListSource.h"

#include <QPageLayout>
#include <QPaintEvent>
#include <QPainter>

namespace {

// Views let go of and kept hidden for the next days to scroll in; beyond
// these they are deleted, so a list made smaller gives its views back.
constexpr size_t kSpareViewLimit = 4;

} // namespace

PimBaseContainerView::PimBaseContainerView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PimBaseContainerView::setNeedsEntryLayout(bool needs) {
    // A new pass: every view in use is laid out again before it is measured.
    if (needs)
        ++m_layoutPass;
    m_needsEntryLayout = needs;
}

void PimBaseContainerView::setPageSize(const QPageLayout& layout, double scale) {
    const double factor = scale > 0 ? scale : 1.0;
    m_pageSize = layout.paintRect(QPageLayout::Point).size() / factor;
}

int32_t PimBaseContainerView::dayAtPosition(uint64_t position) const {
    return position < m_entryCount && m_windowController ? m_windowController->dayAtIndex(position)
                                                         : 0;
}

PimBaseEntryView* PimBaseContainerView::entryViewAt(uint64_t position) const {
    const auto it = m_entryViews.find(position);
    return it == m_entryViews.end() ? nullptr : it->second;
}

std::optional<uint64_t> PimBaseContainerView::positionOfView(const PimBaseEntryView* view) const {
    for (const auto& [position, used] : m_entryViews) {
        if (used == view)
            return position;
    }
    return std::nullopt;
}

void PimBaseContainerView::layoutContainer() {
    m_entryCount = m_windowController ? uint64_t(m_windowController->dayIndexes().size()) : 0;
    // The views in use keep their positions and are given their new days as
    // they are laid out again.
    for (const auto& [position, view] : m_entryViews)
        view->reset();
    setNeedsEntryLayout(true);
}

bool PimBaseContainerView::holdsKeyboard(const PimBaseEntryView* view) const {
    const QWidget* focused = view->window()->focusWidget();
    return focused && (focused == view || view->isAncestorOf(focused));
}

void PimBaseContainerView::release(PimBaseEntryView* view) {
    m_laidOutIn.erase(view);
    view->reset();
    m_spareViews.push_back(view);
}

void PimBaseContainerView::releaseViewsOutside(uint64_t first, uint64_t last) {
    for (auto it = m_entryViews.begin(); it != m_entryViews.end();) {
        // A view that holds the keyboard stays while its position is in the
        // list; beyond the shown days it would be an empty day.
        const bool inList = it->first < m_entryCount;
        const bool kept = inList && it->first >= first && it->first <= last;
        if (kept || (inList && holdsKeyboard(it->second))) {
            ++it;
            continue;
        }
        release(it->second);
        it = m_entryViews.erase(it);
    }
}

PimBaseEntryView* PimBaseContainerView::prepareView(uint64_t position, double width) {
    PimBaseEntryView* view = entryViewAt(position);
    const bool fresh = !view;
    if (fresh) {
        if (!m_spareViews.empty()) {
            view = m_spareViews.back();
            m_spareViews.pop_back();
        } else {
            view = createEntryView();
            if (!view)
                return nullptr;
            view->setParent(this);
        }
        m_entryViews[position] = view;
    }
    view->setWindowController(m_windowController);
    const auto pass = m_laidOutIn.find(view);
    if (fresh || pass == m_laidOutIn.end() || pass->second != m_layoutPass) {
        view->resize(int(width), fresh ? 0 : view->height());
        view->setDayIndex(dayAtPosition(position));
        view->layoutEntry();
        m_laidOutIn[view] = m_layoutPass;
    }
    if (view->isHidden())
        view->show();
    return view;
}

void PimBaseContainerView::parkSpareViews() {
    for (PimBaseEntryView* view : m_spareViews) {
        // The keyboard stays in the list when the view that held it goes.
        if (holdsKeyboard(view) && parentWidget())
            parentWidget()->setFocus(Qt::OtherFocusReason);
        view->hide();
    }
    while (m_spareViews.size() > kSpareViewLimit) {
        delete m_spareViews.back();
        m_spareViews.pop_back();
    }
}

void PimBaseContainerView::getBounds(PimScrollState&, PimScrollState&) {}

void PimBaseContainerView::scrollTo(PimScrollState&, PimScrollState&) {}

PimBaseEntryView* PimBaseContainerView::createEntryView() {
    return nullptr;
}

void PimBaseContainerView::paintEvent(QPaintEvent* event) {
    // On paper the entries draw themselves and the rest stays blank.
    if (m_printing)
        return;
    QPainter painter(this);
    painter.fillRect(event->rect(), GrayColor(g_darkMode ? 5 : 1));
}
