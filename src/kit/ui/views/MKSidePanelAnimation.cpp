/*
 * Slides a side panel in or out beside a donor widget, reshaping the donor on every step.
 * startAnimation chooses the direction from whether the panel has a parent: an unparented panel is
 * put into the donor's parent just outside the donor's edge and slid in, a parented one is slid
 * out by its own width. Each step moves the panel and moves the donor's adjoining edge to meet it.
 * Only the destructor hides and unparents a panel that was slid out.
 */
#include "views/MKSidePanelAnimation.h"

#include <cmath>

MKSidePanelAnimation::MKSidePanelAnimation(double seconds, QObject* parent)
    : MKSidePanelAnimation(seconds, Curve::EaseInOut, parent) {}

MKSidePanelAnimation::MKSidePanelAnimation(double seconds, Curve curve, QObject* parent)
    : Animation(shiftHeld() ? seconds * kSlowMotionFactor : seconds, curve, parent) {}

MKSidePanelAnimation::~MKSidePanelAnimation() {
    // Acts only when the last run was not an attach and the panel still has a parent.
    if (!m_attaching && m_panel && m_panel->parentWidget()) {
        m_panel->hide();
        m_panel->setParent(nullptr);
    }
}

void MKSidePanelAnimation::startAnimation() {
    // Without a panel, a donor or the donor's parent, nothing moves and no animation runs.
    if (!m_panel || !m_donor || !m_donor->parentWidget())
        return;
    QWidget& panel = *m_panel;
    const QRect donor = m_donor->geometry();
    if (panel.parentWidget()) {
        m_attaching = false;
        m_startPosition = panel.x();
        // Example: a right panel at x 700 and 200 wide ends at 900, past its old right edge; a
        // left one at x 0 ends at -200.
        m_endPosition = panel.x() + (m_right ? panel.width() : -panel.width());
    } else {
        m_attaching = true;
        if (m_right) {
            // Example: donor at x 0 and 900 wide, panel 200 wide: the panel starts at 900 and ends
            // at 700.
            m_startPosition = donor.x() + donor.width();
            m_endPosition = m_startPosition - panel.width();
        } else {
            m_startPosition = donor.x() - panel.width();
            m_endPosition = donor.x();
        }
        QWidget* superview = m_donor->parentWidget();
        panel.setParent(superview);
        panel.setGeometry(int(m_startPosition), donor.y(), panel.width(), donor.height());
        // Just above the donor: under whatever sibling lay above it before.
        const QObjectList& siblings = superview->children();
        // A later child stacks higher; indexOf gives -1 when the donor is missing, so the search
        // then starts at the first child. The panel, just appended by setParent, is skipped.
        const qsizetype at = siblings.indexOf(m_donor.data());
        QWidget* above = nullptr;
        for (qsizetype i = at + 1; i < siblings.size() && !above; ++i) {
            auto* sibling = qobject_cast<QWidget*>(siblings[i]);
            if (sibling && sibling != &panel)
                above = sibling;
        }
        if (above)
            panel.stackUnder(above);
        else
            panel.raise();
        panel.show();
    }
    Animation::startAnimation();
}

void MKSidePanelAnimation::setCurrentProgress(float progress) {
    if (!m_panel || !m_donor)
        return;
    const int x =
        int(std::round(float(m_startPosition + progress * (m_endPosition - m_startPosition))));
    QRect panel = m_panel->geometry();
    QRect donor = m_donor->geometry();
    panel.moveLeft(x);
    // On the right the donor's width ends where the panel starts (panel at 800, donor at 0: width
    // 800); on the left the donor's left edge follows the panel's right edge while its right edge
    // stays.
    if (m_right)
        donor.setWidth(x - donor.x());
    else
        donor.setLeft(x + panel.width());
    m_panel->setGeometry(panel);
    m_donor->setGeometry(donor);
    // Repaints draw now instead of waiting for a queued update.
    m_donor->repaint();
    m_panel->repaint();
}
