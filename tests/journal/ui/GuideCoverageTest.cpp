// The user guide covers every command of the journal's menus: each item's
// title, as the menu shows it, appears in the guide's source, and each menu
// path of its table of keys leads to an item of that title.
#include "window/PimMainMenu.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>

namespace {

QString guideSource() {
    const QDir folder(QStringLiteral(DUDERUD_SOURCE_DIR "/resources/guide"));
    QString text;
    for (const QString& name : folder.entryList({QStringLiteral("*.md")}, QDir::Files)) {
        QFile file(folder.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(file.readAll());
    }
    return text;
}

void collectTitles(const QMenu* menu, QStringList* titles) {
    for (const QAction* action : menu->actions()) {
        if (action->menu())
            collectTitles(action->menu(), titles);
        else if (!action->isSeparator() && !action->text().isEmpty())
            titles->append(action->text().remove(u'&'));
    }
}

TEST(Guide, NamesEveryMenuCommand) {
    QMenuBar bar;
    BuildMainMenu(&bar);
    QStringList titles;
    for (const QAction* action : bar.actions())
        if (action->menu())
            collectTitles(action->menu(), &titles);
    ASSERT_GT(titles.size(), 20);

    const QString guide = guideSource();
    ASSERT_FALSE(guide.isEmpty());
    for (const QString& title : titles)
        EXPECT_TRUE(guide.contains(title)) << "The guide does not name " << title.toStdString();
}

// The item of `menu` titled `title` (without its mnemonic mark), or null.
QAction* itemTitled(const QMenu* menu, const QString& title) {
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator() && action->text().remove(u'&') == title)
            return action;
    }
    return nullptr;
}

// The guide writes a menu path one way: "Edit > Spelling > Check Document Now".
// Each path of the table of the journal window's keys names the menu, the
// submenus and the items as the menu bar shows them.
TEST(Guide, WritesEveryMenuPathOneWayAndAsTheMenusHaveIt) {
    EXPECT_FALSE(guideSource().contains(QStringLiteral(" \u203A ")))
        << "a menu path written with \"\u203A\"";
    QMenuBar bar;
    BuildMainMenu(&bar);
    QFile file(QStringLiteral(DUDERUD_SOURCE_DIR "/resources/guide/shortcuts.md"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    const qsizetype start = text.indexOf(QStringLiteral("{#shortcuts-commands}"));
    const qsizetype end = text.indexOf(QStringLiteral("\n## "), start);
    ASSERT_GE(start, 0);
    int checked = 0;
    for (const QString& line : text.mid(start, end - start).split(u'\n')) {
        const QStringList cells = line.split(u'|');
        if (cells.size() < 4 || !cells[2].contains(QStringLiteral(" > ")))
            continue;
        // "Entry > Previous Entry, Next Entry (the same field ...)"
        const QString path = cells[2].section(QStringLiteral(" ("), 0, 0).trimmed();
        QStringList steps = path.split(QStringLiteral(" > "));
        const QStringList items = steps.takeLast().split(QStringLiteral(", "));
        const QMenu* menu = nullptr;
        for (const QString& step : std::as_const(steps)) {
            const QAction* found = nullptr;
            if (!menu) {
                for (const QAction* top : bar.actions())
                    found = !found && top->text().remove(u'&') == step ? top : found;
            } else {
                found = itemTitled(menu, step);
            }
            menu = found ? found->menu() : nullptr;
            ASSERT_NE(menu, nullptr) << line.toStdString() << ": no menu " << step.toStdString();
        }
        for (const QString& item : items) {
            EXPECT_NE(itemTitled(menu, item), nullptr)
                << line.toStdString() << ": no item " << item.toStdString();
            ++checked;
        }
    }
    EXPECT_GE(checked, 25);
}

} // namespace
