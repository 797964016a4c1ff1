// The program's one font panel: a non-modal font dialog shared by every
// window. Whoever opens it makes itself the delegate; the choice goes to the
// delegate alone, as a call of its invokable "changeFont(MKFontPanel*)",
// which reads the new font with convertFont. Main thread only.
#pragma once

#include <QFont>
#include <QFontDialog>
#include <QObject>
#include <QPointer>
#include <QString>

class MKFontPanel : public QFontDialog {
    Q_OBJECT
public:
    // The panel, made at the first call.
    static MKFontPanel& sharedFontPanel();
    // The panel when it has been made, else null; makes none.
    static MKFontPanel* existingPanel();

    QObject* delegate() const { return m_delegate; }
    void setDelegate(QObject* delegate) { m_delegate = delegate; }

    // Shows `font` as the current choice, in the program's points.
    void setPanelFont(const QFont& font);
    // The panel's current choice in the program's points (while the choice
    // is delivered, the font chosen); `font` when the panel has none.
    QFont convertFont(const QFont& font) const;
    // Shows the panel, brings it to the front and gives it the keyboard.
    void orderFront();

private:
    MKFontPanel();
    void deliverChoice();

    QPointer<QObject> m_delegate;
};

// The family with its style, unless the style is the plain one.
QString FontDisplayName(const QFont& font);
