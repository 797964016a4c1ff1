// The help window: the user guide (an engine document) shown one topic at a
// time beside an outline of all topics, with a history of where the reader
// has been. The built-in help window (no file path) shows the program's
// guide, at most one at a time, and remembers the reader's place between
// runs; a window showing a file as help is never reused for it. Asked for
// while a modal dialog is up, the help window runs modally itself until it
// closes. A window showing a file owns itself and goes away when it closes;
// the built-in window is only hidden, with its document, and the next
// request for help shows it again.
#pragma once

#include "HelpHistory.h"
#include "HelpTopicOutline.h"
#include "KVViewService.h"

#include <QFont>
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>

class HelpToolbar;
class KorvelDoc;
class KVDocument;
class KVDraftScrollView;
class QAction;
class MKContainerView;
class MKFontPanel;
class MKKorvelHelpView;
class MKToolbarView;
class QEventLoop;
class QMenu;
class QMenuBar;
class QTreeView;

// "No topic" (the place where the reader last was) and "no bookmark".
inline constexpr int kNoTopic = INT_MAX;

class MKKorvelHelpWC : public QMainWindow, public KVViewService {
    Q_OBJECT
public:
    // Shows the built-in help at `topic` and, within it, at bookmark number
    // `bookmark` counted from the topic's first bookmark. An open built-in
    // help window is reused (kNoTopic leaves it as it is). Without a guide,
    // or with one that cannot be read, the failure is logged and nothing is
    // shown; answers whether the guide is shown.
    static bool displayHelp(int topic, int bookmark = kNoTopic);
    // The window showing the engine document at `path` as help (made and
    // shown at topic 0 unless one shows it already); null when it cannot be read.
    static MKKorvelHelpWC* displayFileAsHelp(const QString& path);
    // The open built-in help window, or null.
    static MKKorvelHelpWC* builtInHelpWindow();

    ~MKKorvelHelpWC() override;

    // Shows `topic` (kNoTopic: the place remembered from the last close)
    // with the bookmark number's sentence selected; a topic the guide lacks
    // beeps and changes nothing. `record` adds the place to the history.
    void jumpToTopic(int topic, int bookmark, bool record);
    // The reader clicked a reference to the bookmark whose first cp is `cp`.
    void followLink(uint32_t cp);
    // One step back or forward in the history.
    void navigate(bool back);
    void saveSelection();
    void jumpNextChapter();
    void jumpPreviousChapter();
    // The document view took the focus: its pane becomes current.
    void focusView(MKKorvelHelpView* view);
    // Opens the outline down to the current topic and selects its row.
    void ensureCurrentTopic();

    // The document object and its record; null once the window has closed.
    KVDocument* document() const { return m_document.get(); }
    KorvelDoc* doc() const;
    QString filePath() const { return m_filePath; }
    void setFilePath(const QString& path) { m_filePath = path; }
    int currentTopic() const { return m_currentTopic; }
    int chapterCount() const;
    // The first cp of a topic and the cp after it.
    uint32_t topicStart(int topic) const;
    uint32_t topicLimit(int topic) const;
    const HelpHistory& history() const { return m_history; }
    QTreeView* topicList() const { return m_topicList; }
    HelpTopicOutline* outline() const { return m_outline.get(); }
    KVDraftScrollView* scrollView() const { return m_scrollView; }
    MKKorvelHelpView* helpView() const { return m_helpView; }
    bool isRunningModal() const { return m_modalLoop != nullptr; }

    // Copy, Start Speaking and Use Selection for Find (MKKorvelHelpWCEdit.cpp),
    // sent by their window shortcuts and menu items; a command that is not
    // enabled beeps.
    void copy();
    void startSpeaking();
    // Stop Speaking (Edit › Speech, or Escape): ends the speech this window
    // started; offered only while it runs.
    void stopSpeaking();
    // Whether speech this window started is running.
    bool isSpeaking() const;
    void useSelectionForFind();
    // Select All: the whole topic shown, and the keyboard to the document view.
    void selectAll(QObject* sender) override;
    // Close: the window closes as by its title bar.
    void closeWindow();
    // Whether the command named `action` ("copy:", "findNext:"...) is enabled
    // now; nothing is while the mouse makes a selection. A search option's
    // item (its bit number as data) gets its check mark here.
    bool validateMenuItem(const QString& action, QAction* item) const;
    // The window's item for a command, or null (MKKorvelHelpWCMenu.cpp).
    QAction* editAction(const QString& action) const;
    QMenuBar* commandMenuBar() const;
    // Adds Copy, Start Speaking and Use Selection for Find to the menu, each
    // enabled as the selection allows; the help view's context menu.
    void fillEditMenu(QMenu* menu);
    // The quick search's text, caret codes written in, and its option bits:
    // 1 whole word, 2 ignore case, 4 wrap around, 8 from the guide's start.
    QString searchString() const { return m_searchString; }
    uint32_t searchOptionMask() const { return m_searchOptionMask; }
    void setSearchOptionMask(uint32_t mask) { m_searchOptionMask = mask; }
    // The toolbar's commands (MKKorvelHelpWCCommands.cpp).
    MKToolbarView* toolbar() const { return m_toolbar; }
    // Searches the guide for `text` (caret codes allowed) with the options;
    // a hit is selected in its topic. Answers whether it found one.
    bool quickSearch(const QString& text);
    // Runs the current search again without starting over; beeps when it
    // finds nothing.
    bool findNext(bool forward);
    bool findFromStart();
    // Flips the option bit numbered `bit`.
    void setSearchOption(int bit);
    // Gives the keyboard to the toolbar's search field.
    void focusSearch();
    void changeZoom(int percent);
    void zoomIn();
    void zoomOut();
    void performZoom(double zoom);
    // Stores the zoom and selects the Zoom pop-up's item for it.
    void updateZoomTool(double zoom);
    void updateZoomTool();
    // Enables the tabs of the Navigate and Topic controls that lead somewhere.
    void updateNavTool();
    void updateTopicTool();
    // The font panel's choice becomes the guide's base font (and is stored);
    // null: the stored help font, when there is a usable one.
    Q_INVOKABLE void changeFont(MKFontPanel* sender);
    void showFonts();
    QFont font() const { return m_font; }
    // Asks for a folder and saves a copy of the guide into it.
    void saveHelpFile();
    // The copy into `folder`: beeps on failure and reveals nothing then.
    // Answers the copy's path, empty on failure.
    QString saveHelpFileInto(const QString& folder);

    // What the document view asks of the window. Keys follow the desktop's
    // standard bindings for advanced users; Ctrl+Space has nothing to do in
    // a guide; the status message is answered and ignored.
    void plain(QObject*) override {}
    bool useStandardKeys() override;
    bool mayRespond() override { return true; }
    bool respondsTo(Optional member) const override { return member == Optional::SetStatusMessage; }
    void setStatusMessage(const QString&, bool, bool) override {}

Q_SIGNALS:
    // The search text changed other than by typing in the search field.
    void searchStringChanged(const QString& text);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    MKKorvelHelpWC();
    // A prepared, not yet shown window for the document at `path`; null
    // when it cannot be read (logged). With `keepPath` it shows a file.
    static MKKorvelHelpWC* helpWindowController(const QString& path, bool keepPath);
    bool readDocument(const QString& path);
    // The built-in window closed earlier, open again, when it shows the
    // built-in guide still; else it is let go and the answer is null.
    static MKKorvelHelpWC* reopenKeptWindow();
    void prepareToShow();
    void expandTopic(QStandardItem* item, bool haveOpenStatus);
    // Scrolls the selection into view and flashes it.
    void showSelection();
    void outlineSelectionChanged();
    void outlineExpansionChanged(const QModelIndex& index, bool open);
    void windowWillClose();
    void shutDown();
    void changeDarkMode();
    void bringForward();
    void runModal();
    // The window's menu bar and the commands on it, with their keys.
    void installCommands();
    void performCommand(const QString& action, QObject* sender);
    // Enables Stop Speaking, and with it its key, only while speech runs.
    void updateSpeechCommands();
    // Speech this window started began or ended; a failure is reported.
    void speechStateChanged(bool failed);
    void setUpToolbar();
    bool performFind(bool forward, bool fromStart);
    void showFindResult(uint32_t start, uint32_t limit);
    QFont baseFont() const;

    std::unique_ptr<KVDocument> m_document;
    std::unique_ptr<HelpTopicOutline> m_outline;
    MKContainerView* m_containerView = nullptr;
    QTreeView* m_topicList = nullptr;
    KVDraftScrollView* m_scrollView = nullptr;
    MKKorvelHelpView* m_helpView = nullptr;
    QString m_filePath;
    // The package the document was read from.
    QString m_guidePath;
    int m_currentTopic = 0;
    HelpHistory m_history;
    int m_navigationDepth = 0;
    bool m_closed = false;
    QEventLoop* m_modalLoop = nullptr;
    std::unique_ptr<HelpToolbar> m_toolbarDelegate;
    MKToolbarView* m_toolbar = nullptr;
    QString m_searchString;
    uint32_t m_searchOptionMask = 10; // ignore case, from the start
    QFont m_font;
    // The menu bar's commands by action name, search options apart.
    QHash<QString, std::function<void(QObject*)>> m_commands;
};
