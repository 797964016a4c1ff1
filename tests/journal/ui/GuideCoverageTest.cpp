// The user guide covers every command of the journal's menus: each item's
// title, as the menu shows it, appears in the guide's source.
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

} // namespace
