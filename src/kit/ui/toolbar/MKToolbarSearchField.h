// The toolbar's search field: a line edit with a clear button, the
// placeholder "Search" and a menu of the recent searches, kept in the
// standard defaults under the autosave name (at most 20, newest first).
#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QStringList>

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

Q_SIGNALS:
    void searchRequested();

private:
    QString m_autosaveName;
    bool m_immediately = false;
    QPointer<QMenu> m_template;
};
