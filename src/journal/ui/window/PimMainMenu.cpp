/*
 * Builds the journal window's menu bar. Each item is made by ActionRouter with the action name it
 * sends, and any tag goes in the item's data. The view modes form one exclusive radio group and
 * the three field modes another. The Fields menu gets one checkable item per grid row, titled from
 * the journal's field names by RetitleFieldRows when it is built and again before every showing.
 * Once all menus exist, every menu and submenu hands out mnemonics each time it opens, F10 is
 * bound to open the first menu, and the Fields menu is returned in PimMainMenu.
 */
#include "window/PimMainMenu.h"

#include "ActionRouter.h"
#include "AppInfo.h"
#include "MKActionHandler.h"
#include "MKMenuBarKeys.h"
#include "MKUndoManager.h"
#include "PimDayGrid.h"
#include "PimPrefController.h"
#include "PimViewModes.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>

namespace {

// Adds an item that sends `action` with `tag` stored as the item's data, so a handler can tell
// apart items that share one action name; RetitleFieldRows and the view items rely on this.
QAction* addTagged(QMenu* menu, const QString& title, const QString& action, int tag,
                   const QKeySequence& shortcut = {}) {
    // The item is made by the router, so the tag is set on an action that already carries its
    // action name and shortcut.
    QAction* item = ActionRouter::addMenuAction(menu, title, action, shortcut);
    item->setData(tag);
    return item;
}

// Adds a checkable item for a Latin-1 action name; whether it shows checked is left to whoever
// validates the menu.
QAction* addCheckable(QMenu* menu, const QString& title, const char* action,
                      const QKeySequence& shortcut = {}) {
    QAction* item = ActionRouter::addMenuAction(menu, title, QString::fromLatin1(action), shortcut);
    item->setCheckable(true);
    return item;
}

// One item for each row of the normal grid below the date line, tagged
// with its first field; RetitleFieldRows names them.
void addRowItems(QMenu* menu) {
    // Only rows 1 through 9 are looked at. A row with no cell in g_gridEntries gets no item, so
    // the menu can hold fewer than nine.
    for (int32_t row = 1; row <= 9; ++row) {
        for (const PimGridCell& cell : g_gridEntries) {
            if (cell.row != row)
                continue;
            // The title is left empty here and filled in by RetitleFieldRows. giveMnemonics skips
            // items with empty text, so nothing is marked before the real title arrives.
            addTagged(menu, QString(), QStringLiteral("toggleField:"), cell.field)
                ->setCheckable(true);
            // Only the first cell met for the row, in g_gridEntries order, makes an item, so each
            // row yields at most one.
            break;
        }
    }
}

// The names of the fields in the grid row that starts with `first`.
QString rowTitle(int32_t first) {
    // Returns an empty string when no cell has `first` as its field, because row stays -1 and
    // nothing is collected.
    const PimPrefController& settings = PimPrefController::sharedInstance();
    int32_t row = -1;
    QStringList names;
    for (const PimGridCell& cell : g_gridEntries) {
        if (cell.field == first)
            row = cell.row;
        // Once the row is known, every later cell of that row adds its field's name, the cell for
        // `first` included.
        if (row >= 0 && cell.row == row)
            names << settings.fieldName(cell.field);
    }
    // Each "&" in a field name is doubled so that the menu shows it as a plain ampersand and not
    // as a mnemonic mark; for example "Rain & Snow" becomes "Rain && Snow".
    return names.join(QStringLiteral(", ")).replace(u'&', QStringLiteral("&&"));
}

// The character a title's "&" marks, lower-cased; null when none.
QChar mnemonicOf(const QString& title) {
    // Stops one short of the end, because a trailing "&" marks nothing.
    for (qsizetype i = 0; i + 1 < title.size(); ++i) {
        if (title[i] != u'&')
            continue;
        // A single "&" marks the next character. For "&File" the result is 'f'; for "A && B" the
        // "&&" is skipped as one plain ampersand and the result is null.
        if (title[i + 1] != u'&')
            return title[i + 1].toLower();
        // Steps over the second "&" of a pair so it is not read as the start of a new mark.
        ++i;
    }
    return {};
}

// Marks in `title` the first letter or digit not in `taken`, word starts
// first; the title as it was when every one is taken.
QString withMnemonic(const QString& title, QString& taken) {
    // The first pass takes only letters at word starts; the second takes any letter or digit. For
    // "Print Preview…" with "p" taken, both word starts are 'P', so the second pass marks 'r' and
    // gives "P&rint Preview…".
    for (const bool wordStartsOnly : {true, false}) {
        for (qsizetype i = 0; i < title.size(); ++i) {
            const QChar c = title[i];
            const bool wordStart = i == 0 || !title[i - 1].isLetterOrNumber();
            if (!c.isLetterOrNumber() || (wordStartsOnly && !wordStart) ||
                taken.contains(c.toLower()))
                continue;
            // A "&&" in the title is a plain ampersand; never split one.
            if (i > 0 && title[i - 1] == u'&')
                continue;
            // The chosen character is added lower-cased, so later items in the same menu skip it
            // whatever its case.
            taken += c.toLower();
            return title.left(i) + u'&' + title.mid(i);
        }
    }
    // The title comes back unmarked when every candidate is taken or the title holds no letter or
    // digit.
    return title;
}

// Every item of `menu` gets a mnemonic of its own, kept while its title
// stays; items the validator retitles get theirs anew each time the menu opens.
void giveMnemonics(QMenu* menu) {
    // Collects the marks items already carry before assigning any new ones, so fixed marks such as
    // "&File" keep their letter and new marks never repeat it.
    QString taken;
    for (const QAction* item : menu->actions()) {
        if (const QChar c = mnemonicOf(item->text()); !c.isNull())
            taken += c;
    }
    for (QAction* item : menu->actions()) {
        // Separators, empty titles and titles that already carry a mark are left alone, so a title
        // keeps its mark across showings until something retitles it.
        if (item->isSeparator() || item->text().isEmpty() || !mnemonicOf(item->text()).isNull())
            continue;
        item->setText(withMnemonic(item->text(), taken));
    }
}

// Connected after the menu's validation, which may retitle items, so the
// mnemonics are given to the titles the menu shows.
void giveMnemonicsWhenShown(QMenu* menu) {
    // Qt runs slots in the order they were connected. Because this connection is made after the
    // Fields menu's retitling slot, mnemonics are given to the titles as just set.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] { giveMnemonics(menu); });
    for (QAction* item : menu->actions()) {
        // Submenus get their own hook, and each menu keeps its own set of taken letters.
        if (item->menu())
            giveMnemonicsWhenShown(item->menu());
    }
}

} // namespace

// Builds the menus in menu-bar order. Every item's action name is looked up along the responder
// chain when it is triggered.
PimMainMenu BuildMainMenu(QMenuBar* bar) {
    QMenu* file = bar->addMenu(QObject::tr("&File"));
    ActionRouter::addMenuAction(file, QObject::tr("Save"), QStringLiteral("saveDocument:"),
                                QKeySequence(Qt::CTRL | Qt::Key_S));
    ActionRouter::addMenuAction(file, QObject::tr("Export…"), QStringLiteral("export:"));
    file->addSeparator();
    ActionRouter::addMenuAction(file, QObject::tr("Page Setup…"), QStringLiteral("runPageLayout:"),
                                QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    ActionRouter::addMenuAction(file, QObject::tr("Print Preview…"),
                                QStringLiteral("printPreview:"));
    ActionRouter::addMenuAction(file, QObject::tr("Print…"), QStringLiteral("printJournal:"),
                                QKeySequence(Qt::CTRL | Qt::Key_P));
    file->addSeparator();
    ActionRouter::addMenuAction(file, QObject::tr("Password Protect Duderud…"),
                                QStringLiteral("changePassword:"));
    file->addSeparator();
    ActionRouter::addMenuAction(file, QObject::tr("Preferences…"),
                                QStringLiteral("showPreferences:"),
                                QKeySequence(Qt::CTRL | Qt::Key_Comma));
    file->addSeparator();
    QAction* quit = ActionRouter::addMenuAction(
        file, QObject::tr("Quit %1").arg(AppInfo::displayName()), QStringLiteral("terminate:"),
        QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Quit is passed to the router's sendFromEveryWindow, unlike the other items here.
    ActionRouter::sendFromEveryWindow(quit);

    QMenu* edit = bar->addMenu(QObject::tr("&Edit"));
    ActionRouter::addMenuAction(edit, QObject::tr("Undo"),
                                QString::fromLatin1(MKUndoManager::kUndoAction),
                                QKeySequence(Qt::CTRL | Qt::Key_Z));
    ActionRouter::addMenuAction(edit, QObject::tr("Redo"),
                                QString::fromLatin1(MKUndoManager::kRedoAction),
                                QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    edit->addSeparator();
    ActionRouter::addMenuAction(edit, QObject::tr("Cut"), QStringLiteral("cut:"),
                                QKeySequence::Cut);
    ActionRouter::addMenuAction(edit, QObject::tr("Copy"), QStringLiteral("copy:"),
                                QKeySequence::Copy);
    ActionRouter::addMenuAction(edit, QObject::tr("Paste"), QStringLiteral("paste:"),
                                QKeySequence::Paste);
    ActionRouter::addMenuAction(edit, QObject::tr("Select All"), QStringLiteral("selectAll:"),
                                QKeySequence::SelectAll);
    edit->addSeparator();
    ActionRouter::addMenuAction(edit, QObject::tr("Find…"), QStringLiteral("find:"),
                                QKeySequence(Qt::CTRL | Qt::Key_F));
    ActionRouter::addMenuAction(edit, QObject::tr("Find and Replace…"),
                                QStringLiteral("findInEntry:"),
                                QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F));
    ActionRouter::addMenuAction(edit, QObject::tr("Acronyms…"), QStringLiteral("showAcronyms:"));
    ActionRouter::addMenuAction(edit, QObject::tr("Search Field"),
                                QStringLiteral("focusSearchField:"),
                                QKeySequence(Qt::CTRL | Qt::Key_K));
    edit->addSeparator();
    ActionRouter::addMenuAction(edit, QObject::tr("Copy Yesterday"),
                                QStringLiteral("copyYesterday:"),
                                QKeySequence(Qt::CTRL | Qt::Key_D));
    ActionRouter::addMenuAction(edit, QObject::tr("Erase All…"), QStringLiteral("eraseAll:"));
    edit->addSeparator();
    QMenu* spelling = edit->addMenu(QObject::tr("Spelling"));
    ActionRouter::addMenuAction(spelling, QObject::tr("Show Spelling and Grammar"),
                                QStringLiteral("showGuessPanel:"),
                                QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Colon));
    ActionRouter::addMenuAction(spelling, QObject::tr("Check Document Now"),
                                QStringLiteral("checkSpelling:"),
                                QKeySequence(Qt::CTRL | Qt::Key_Semicolon));
    spelling->addSeparator();
    addCheckable(spelling, QObject::tr("Check Spelling While Typing"), "toggleSpelling:");
    QMenu* substitutions = edit->addMenu(QObject::tr("Substitutions"));
    addCheckable(substitutions, QObject::tr("Smart Links"), "toggleAutomaticLinkDetection:");

    QMenu* entry = bar->addMenu(QObject::tr("E&ntry"));
    ActionRouter::addMenuAction(entry, QObject::tr("Add Entry"), QStringLiteral("addEntry:"),
                                QKeySequence(Qt::CTRL | Qt::Key_N));
    QMenu* relative = entry->addMenu(QObject::tr("Add Relative Entry"));
    addTagged(relative, QObject::tr("Tomorrow"), QStringLiteral("addRelativeEntry:"), 1);
    addTagged(relative, QObject::tr("Today"), QStringLiteral("addRelativeEntry:"), 0);
    addTagged(relative, QObject::tr("Yesterday"), QStringLiteral("addRelativeEntry:"), -1);
    addTagged(relative, QObject::tr("Two Days Ago"), QStringLiteral("addRelativeEntry:"), -2);
    ActionRouter::addMenuAction(entry, QObject::tr("Delete Entry"), QStringLiteral("deleteEntry:"),
                                QKeySequence(Qt::CTRL | Qt::Key_Backspace));
    entry->addSeparator();
    ActionRouter::addMenuAction(entry, QObject::tr("Previous Entry"),
                                QStringLiteral("previousEntry:"),
                                QKeySequence(Qt::CTRL | Qt::Key_Up));
    ActionRouter::addMenuAction(entry, QObject::tr("Next Entry"), QStringLiteral("nextEntry:"),
                                QKeySequence(Qt::CTRL | Qt::Key_Down));

    // Ctrl with a digit belongs to the field configurations; the views take Ctrl+Alt.
    QMenu* view = bar->addMenu(QObject::tr("&View"));
    // Each mode's shortcut is Ctrl+Alt plus the digit equal to its mode value, found by adding the
    // value to Qt::Key_0. Qt's digit keys are consecutive, so a mode value of 3 gives Ctrl+Alt+3.
    const struct {
        const char* title;
        int32_t mode;
    } modes[] = {
        {"Month", kViewMonth},
        {"Year", kViewYear},
        {"Same Day Every Year", kViewSameDay},
        {"Same Weekday", kViewWeekday},
        {"All Months", kViewAllMonths},
        {"This Month Every Year", kViewMonthEveryYear},
    };
    // The group is owned by the View menu and allows one checked view at a time.
    auto* modeGroup = new QActionGroup(view);
    modeGroup->setExclusive(true);
    for (const auto& mode : modes) {
        // The title is translated from the table's untranslated string when the menu is built.
        QAction* item =
            addTagged(view, QObject::tr(mode.title), QStringLiteral("setView:"), mode.mode,
                      QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key(Qt::Key_0 + mode.mode)));
        item->setCheckable(true);
        modeGroup->addAction(item);
    }
    view->addSeparator();
    ActionRouter::addMenuAction(view, QObject::tr("Go to Date…"), QStringLiteral("gotoDay:"));
    view->addSeparator();
    ActionRouter::addMenuAction(view, QObject::tr("Show Fonts"),
                                QStringLiteral("orderFrontFontPanel:"),
                                QKeySequence(Qt::CTRL | Qt::Key_T));
    view->addSeparator();
    // No shortcut: Ctrl+Alt+T opens a terminal on most desktops.
    ActionRouter::addMenuAction(view, QObject::tr("Hide Toolbar"),
                                QStringLiteral("toggleToolbar:"));
    ActionRouter::addMenuAction(view, QObject::tr("Customize Toolbar…"),
                                QStringLiteral("customizeToolbar:"));

    QMenu* fields = bar->addMenu(QObject::tr("F&ields"));
    // The three ways of choosing fields exclude each other (a field picked
    // alone below leaves none of them marked): radio items, as the views are.
    auto* fieldModes = new QActionGroup(fields);
    // Checking one field mode clears the others. A row item, which lies outside the group, can
    // leave all three unchecked.
    fieldModes->setExclusive(true);
    fieldModes->addAction(addCheckable(fields, QObject::tr("All Fields"),
                                       "showAllFields:", QKeySequence(Qt::CTRL | Qt::Key_0)));
    fieldModes->addAction(addCheckable(fields, QObject::tr("First Line Only"), "showFirstLine:"));
    fieldModes->addAction(addCheckable(fields, QObject::tr("Fields with Values"), "showNonEmpty:"));
    fields->addSeparator();
    // The row items must exist before RetitleFieldRows runs, since it finds them by their action
    // name.
    addRowItems(fields);
    // Titles them now, so the menu is complete before it is first opened.
    RetitleFieldRows(fields);
    // The journal's own names, whenever they were last read or changed.
    QObject::connect(fields, &QMenu::aboutToShow, fields, [fields] { RetitleFieldRows(fields); });
    fields->addSeparator();
    ActionRouter::addMenuAction(fields, QObject::tr("Field Configurations…"),
                                QStringLiteral("editFieldConfigs:"));
    ActionRouter::addMenuAction(fields, QObject::tr("Field Names…"), QStringLiteral("fieldNames:"));

    QMenu* window = bar->addMenu(QObject::tr("&Window"));
    ActionRouter::addMenuAction(window, QObject::tr("Cycle Through Windows"),
                                QStringLiteral("nextWindow:"), MKActionHandler::nextWindowKeys());
    ActionRouter::addMenuAction(window, QObject::tr("Cycle Back Through Windows"),
                                QStringLiteral("previousWindow:"),
                                MKActionHandler::previousWindowKeys());

    QMenu* help = bar->addMenu(QObject::tr("&Help"));
    ActionRouter::addMenuAction(help, QObject::tr("%1 Help").arg(AppInfo::displayName()),
                                QStringLiteral("showHelp:"), QKeySequence::HelpContents);
    ActionRouter::addMenuAction(help, QObject::tr("About %1").arg(AppInfo::displayName()),
                                QStringLiteral("showAbout:"));
    help->addSeparator();
    ActionRouter::addMenuAction(help, QObject::tr("Check for Updates…"),
                                QStringLiteral("checkUpdates:"));
    ActionRouter::addMenuAction(help, QObject::tr("Check for TesslyWren News…"),
                                QStringLiteral("checkNewsUpdates:"));
    help->addSeparator();
    ActionRouter::addMenuAction(help, QObject::tr("Contact TesslyWren…"),
                                QStringLiteral("contactTesslyWren:"));
    ActionRouter::addMenuAction(help, QObject::tr("Email Logs"), QStringLiteral("emailLogs:"));
    ActionRouter::addMenuAction(help, QObject::tr("Copy Logs"), QStringLiteral("copyLogs:"));
    help->addSeparator();
    ActionRouter::addMenuAction(help, QObject::tr("Visit Website"),
                                QStringLiteral("visitWebsite:"));
    ActionRouter::addMenuAction(help, QObject::tr("Donate"), QStringLiteral("donations:"));

    // Runs after every menu and submenu is built, so each of them gets its mnemonic hook.
    for (QAction* top : bar->actions()) {
        if (top->menu())
            giveMnemonicsWhenShown(top->menu());
    }
    // F10 opens the first menu, as in every desktop application.
    if (QWidget* window = bar->window()) {
        // The action belongs to the top-level window and uses WindowShortcut, so F10 works
        // anywhere in that window even though no menu lists the action.
        auto* openMenuBar = new QAction(window);
        openMenuBar->setShortcut(QKeySequence(Qt::Key_F10));
        openMenuBar->setShortcutContext(Qt::WindowShortcut);
        QObject::connect(openMenuBar, &QAction::triggered, bar, [bar] {
            // Does nothing while the menu bar is hidden or empty, so F10 never opens a menu the
            // user cannot see.
            if (!bar->actions().isEmpty() && bar->isVisible())
                bar->setActiveAction(bar->actions().front());
        });
        window->addAction(openMenuBar);
    }
    GiveMenuBarKeysBack(bar);
    // Only the Fields menu is handed back, as PimMainMenu::fieldMenu.
    return {fields};
}

// Finds the row items by their action name. Each item's data holds the first field of its row,
// which rowTitle turns into the list of names shown.
void RetitleFieldRows(QMenu* fieldMenu) {
    for (QAction* item : fieldMenu->actions()) {
        // The new text replaces any mnemonic given earlier; the menu's aboutToShow hook marks it
        // again.
        if (ActionRouter::actionOf(item) == QLatin1String("toggleField:"))
            item->setText(rowTitle(item->data().toInt()));
    }
}
