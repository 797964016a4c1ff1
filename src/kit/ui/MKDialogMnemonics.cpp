/*
 * Gives a button box's standard buttons translatable titles with mnemonics. It also installs one
 * application filter that swallows Alt-plus-printable key presses reaching line edits, text edits,
 * plain text edits and spin boxes, so an unclaimed mnemonic types nothing.
 */
#include "MKDialogMnemonics.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>

namespace {

class AltLetterFilter : public QObject {
public:
    using QObject::QObject;

protected:
    // A key press reaches a widget only after every shortcut, mnemonics
    // included, has declined it; with Alt held it was meant as one.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !isTextField(watched))
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers held = key->modifiers();
        // Alt must be held with neither Ctrl nor Meta; Shift is allowed, so Alt+Shift+letter is
        // dropped too.
        if (!(held & Qt::AltModifier) || (held & (Qt::ControlModifier | Qt::MetaModifier)))
            return false;
        const QString text = key->text();
        // Only presses that produce a printable character are eaten; Alt with arrows or Tab, whose
        // text is empty or a control character, still reaches the field.
        return !text.isEmpty() && text.front().isPrint();
    }

private:
    static bool isTextField(QObject* object) {
        return qobject_cast<QLineEdit*>(object) || qobject_cast<QTextEdit*>(object) ||
               qobject_cast<QPlainTextEdit*>(object) || qobject_cast<QAbstractSpinBox*>(object);
    }
};

} // namespace

void GiveStandardMnemonics(QDialogButtonBox* box) {
    const struct {
        QDialogButtonBox::StandardButton which;
        const char* title;
    } titles[] = {
        {QDialogButtonBox::Ok, QT_TRANSLATE_NOOP("MKMnemonics", "&OK")},
        {QDialogButtonBox::Cancel, QT_TRANSLATE_NOOP("MKMnemonics", "&Cancel")},
        {QDialogButtonBox::Help, QT_TRANSLATE_NOOP("MKMnemonics", "&Help")},
        {QDialogButtonBox::Close, QT_TRANSLATE_NOOP("MKMnemonics", "C&lose")},
    };
    for (const auto& title : titles) {
        // Buttons the box lacks are skipped; QT_TRANSLATE_NOOP only records the titles for
        // translation, and translate() looks them up at run time.
        if (QAbstractButton* button = box->button(title.which))
            button->setText(QCoreApplication::translate("MKMnemonics", title.title));
    }
}

void KeepAltLettersOutOfFields() {
    // The static QPointer makes repeated calls do nothing while the filter lives.
    static QPointer<AltLetterFilter> filter;
    if (filter || !qApp)
        return;
    filter = new AltLetterFilter(qApp);
    qApp->installEventFilter(filter);
}
