// The animation that runs a document view's selection flash: 200 ms with
// an ease-in-out curve, on the event loop rather than in a loop of its own,
// so that the view can go away mid-flash. It forwards each progress value
// to the view and ends the flash when it finishes.
#pragma once

#include <QPointer>
#include <QVariantAnimation>

class KVDraftView;

class KVFlashAnimation : public QVariantAnimation {
public:
    explicit KVFlashAnimation(KVDraftView* view);

protected:
    void updateCurrentValue(const QVariant& value) override;
    void updateState(State newState, State oldState) override;

private:
    QPointer<KVDraftView> m_view;
};
