/*
 * Builds the toolbar search field: a line edit whose leading magnifier action pops up a menu of
 * template items and recent searches, and whose trailing clear action shows only while there is
 * text. Return emits searchRequested; in immediate mode every text change emits it instead. Return
 * and choosing a recent entry also move that text to the front of the recent list. The list is
 * kept in the standard defaults under the autosave name, newest first and cut to
 * kMaxRecentSearches.
 */
#include "toolbar/MKToolbarSearchField.h"

#include "Defaults.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

namespace {

// Draws a circle with a short handle running down to the right into a 16×16 pixmap, pre-filled
// transparent so the untouched pixels are clear rather than undefined.
QIcon magnifierIcon() {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(110, 110, 110), 1.6));
    painter.drawEllipse(QRectF(2.5, 2.5, 8, 8));
    painter.drawLine(QPointF(9.5, 9.5), QPointF(13.5, 13.5));
    return QIcon(pixmap);
}

// A grey disc with a white cross, as the desktop's clear buttons look.
QIcon clearIcon() {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(150, 150, 150));
    painter.drawEllipse(QRectF(2, 2, 12, 12));
    painter.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
    painter.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
    return QIcon(pixmap);
}

} // namespace

MKToolbarSearchField::MKToolbarSearchField(QWidget* parent) : QLineEdit(parent) {
    setPlaceholderText(QStringLiteral("Search"));
    setAccessibleName(tr("Search"));
    // The field's own buttons are named by their actions' texts.
    QAction* menuAction = addAction(magnifierIcon(), QLineEdit::LeadingPosition);
    menuAction->setText(tr("Recent Searches"));
    // A new menu is built on every click and deletes itself when closed, so searches recorded
    // since the last opening appear in it.
    connect(menuAction, &QAction::triggered, this, [this] {
        QMenu* menu = makeSearchMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(mapToGlobal(QPoint(0, height())));
    });
    // Return always records the text, but in immediate mode the textChanged handler has already
    // sent the search, so it is not sent a second time here.
    connect(this, &QLineEdit::returnPressed, this, [this] {
        addRecentSearch(text());
        if (!m_immediately)
            Q_EMIT searchRequested();
    });
    m_clearAction = addAction(clearIcon(), QLineEdit::TrailingPosition);
    m_clearAction->setText(tr("Clear"));
    m_clearAction->setToolTip(tr("Clear"));
    m_clearAction->setVisible(false);
    connect(m_clearAction, &QAction::triggered, this, [this] {
        // Does nothing on an empty field; otherwise it clears the field and emits textEdited with
        // an empty string, so listeners get the same signal as when the user deletes the text.
        if (text().isEmpty())
            return;
        clear();
        Q_EMIT textEdited(QString());
    });
    connect(this, &QLineEdit::textChanged, this, [this](const QString& now) {
        m_clearAction->setVisible(!now.isEmpty());
        if (m_immediately)
            Q_EMIT searchRequested();
    });
}

void MKToolbarSearchField::setRecentsAutosaveName(const QString& key) {
    m_autosaveName = key;
}

QStringList MKToolbarSearchField::recentSearches() const {
    if (m_autosaveName.isEmpty())
        return {};
    return Defaults::standard().stringListForKey(m_autosaveName);
}

void MKToolbarSearchField::addRecentSearch(const QString& text) {
    // With no autosave name nothing is stored, and empty text is never recorded. Example: recents
    // [b, a, c] with text a become [a, b, c]; a 21st distinct entry pushes out the oldest.
    if (m_autosaveName.isEmpty() || text.isEmpty())
        return;
    QStringList recents = recentSearches();
    recents.removeAll(text);
    recents.prepend(text);
    while (recents.size() > kMaxRecentSearches)
        recents.removeLast();
    Defaults::standard().setObject(m_autosaveName, recents);
}

QMenu* MKToolbarSearchField::makeSearchMenu() {
    auto* menu = new QMenu(this);
    if (m_template) {
        for (QAction* item : m_template->actions())
            menu->addAction(item);
    }
    const QStringList recents = recentSearches();
    if (!recents.isEmpty()) {
        if (!menu->isEmpty())
            menu->addSeparator();
        menu->addSection(QStringLiteral("Recent Searches"));
        for (const QString& recent : recents) {
            menu->addAction(recent, this, [this, recent] {
                setText(recent);
                addRecentSearch(recent);
                Q_EMIT searchRequested();
            });
        }
    }
    return menu;
}
