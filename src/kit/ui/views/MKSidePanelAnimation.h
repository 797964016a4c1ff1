// Slides a side panel in beside a view or out again; the view beside it (the
// donor) gives up the room while the panel comes in and takes it back while
// it goes. Set up with Shift held, the slide runs ten times as long.
#pragma once

#include "Animation.h"

#include <QPointer>
#include <QWidget>

class MKSidePanelAnimation : public Animation {
    Q_OBJECT
public:
    explicit MKSidePanelAnimation(double seconds, QObject* parent = nullptr);
    MKSidePanelAnimation(double seconds, Curve curve, QObject* parent = nullptr);
    // A panel taken out leaves its parent only now; from then on it belongs
    // to whoever set it, as it did before it came in.
    ~MKSidePanelAnimation() override;

    QWidget* panel() const { return m_panel; }
    void setPanel(QWidget* panel) { m_panel = panel; }
    QWidget* donor() const { return m_donor; }
    void setDonor(QWidget* donor) { m_donor = donor; }
    // Whether the panel sits on the donor's right side.
    bool right() const { return m_right; }
    void setRight(bool right) { m_right = right; }

    // Brings the panel in when it has no parent yet, else takes it out.
    void startAnimation() override;

    bool attaching() const { return m_attaching; }
    double startPosition() const { return m_startPosition; }
    double endPosition() const { return m_endPosition; }

protected:
    void setCurrentProgress(float progress) override;

private:
    QPointer<QWidget> m_panel;
    QPointer<QWidget> m_donor;
    double m_startPosition = 0;
    double m_endPosition = 0;
    bool m_right = false;
    bool m_attaching = false;
};
