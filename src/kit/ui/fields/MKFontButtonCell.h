// A push button that shows a font, its name and size drawn in that font,
// under a title, and opens the shared font panel to change it. A "/" in the
// title splits off a subtitle drawn at the bottom. The button's own font is
// the font it shows and edits. Main thread only.
#pragma once

#include <QByteArray>
#include <QPointer>
#include <QPushButton>

class MKFontPanel;

class MKFontButtonCell : public QPushButton {
    Q_OBJECT
public:
    explicit MKFontButtonCell(QWidget* parent = nullptr);
    // Gives up the font panel when it still reports to this button.
    ~MKFontButtonCell() override;

    // Who hears of a new font: `target`'s invokable `action(QWidget*)` is
    // called with the button; a target without it is skipped.
    void setOriginalTarget(QObject* target, const QByteArray& action);
    QObject* originalTarget() const { return m_originalTarget; }
    QByteArray originalAction() const { return m_originalAction; }

    // Brings the shared font panel to the front on this button's font, with
    // the button as its delegate.
    void showFontOnPress();
    // The panel's choice becomes the button's font; the button redraws and
    // the original target hears of it.
    Q_INVOKABLE void changeFont(MKFontPanel* sender);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QObject> m_originalTarget;
    QByteArray m_originalAction;
};
