// The toolbar's search field: a line edit with a clear button, the
// placeholder "Search" and a menu of the recent searches, kept in the
// standard defaults under the autosave name (at most 20, newest first).
// The clear button is the field's own, drawn here: the style's would look
// up the icon theme and load its icon plugins while the window is built.
#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QStringList>

class QAction;
class QMenu;

class MKToolbarSearchField : public QLineEdit {
    Q_OBJECT

public:
    static constexpr int kMaxRecentSearches = 20;

    explicit MKToolbarSearchField(QWidget* parent = nullptr);

    // The defaults key of the recent searches; empty keeps none.
    void setRecentsAutosaveName(const QString& key);
    QString recentsAutosaveName() const { return m_autosaveName; }
    QStringList recentSearches() const;
    // Puts `text` first among the recent searches.
    void addRecentSearch(const QString& text);
    // Sends at every change of the text instead of on Return.
    void setSendsSearchStringImmediately(bool immediately) { m_immediately = immediately; }
    // Items added above the recent searches in the field's menu.
    void setSearchMenuTemplate(QMenu* menu) { m_template = menu; }
    // The menu the magnifier opens: the template's items, then the recent searches.
    QMenu* makeSearchMenu();
    // The clear button, shown while the field holds text: it empties the
    // field as typing would (textEdited is sent).
    QAction* clearAction() const { return m_clearAction; }

Q_SIGNALS:
    void searchRequested();

private:
    QString m_autosaveName;
    bool m_immediately = false;
    QPointer<QMenu> m_template;
    QAction* m_clearAction = nullptr;
};
