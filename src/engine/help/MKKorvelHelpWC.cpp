/*
 * Runs the help window. It reads a guide into a locked document, builds the topic outline from its
 * chapter names, and shows one chapter at a time in a single pane of the help view. jumpToTopic is
 * the single path that changes the shown topic: the outline, chapter stepping, history, links and
 * the engine's finds all end there. m_navigationDepth, raised by NavigationScope, keeps moves the
 * window makes on its own out of the history and stops outline selections from jumping back. The
 * built-in guide's window is kept with its document on close and reused, while a file shown as
 * help is shut down. Opening runs readDocument, then prepareToShow, then jumpToTopic.
 */
#include "MKKorvelHelpWC.h"

#include "ActionRouter.h"
#include "AppInfo.h"
#include "document/KorvelDoc.h"
#include "text/Bookmarks.h"
#include "HelpSettings.h"
#include "HelpState.h"
#include "HelpToolbar.h"
#include "KVDocument.h"
#include "KVDraftScrollView.h"
#include "document/KorvelConfig.h"
#include "views/MKContainerView.h"
#include "MKKernel.h"
#include "MKKorvelHelpView.h"
#include "MKMemory.h"
#include "MKNotFound.h"
#include "views/MKTableView.h"
#include "MKTextHelpers.h"
#include "reading/NativeReader.h"
#include "NotificationCenter.h"
#include "document/Pane.h"
#include "properties/Properties.h"
#include "properties/StyleText.h"
#include "properties/Styles.h"
#include "SystemBeep.h"
#include "text/WordBoundaries.h"
#include "find/FoundSelection.h"
#include "scroll/HitTesting.h"
#include "select/Selection.h"
#include "MKSpeechManager.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QSplitter>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The main pane's side margin, set once the pane is up.
constexpr float kHelpSideMargin = 8.0f;
constexpr uint32_t kHelpPaperPoints = 864;
constexpr float kHelpTopInset = 6.0f;
// The text keeps room for this many average characters of the window's font
// beside its scroller.
constexpr int kHelpTextMinimumCharacters = 16;

// The help text's scroll view, which a narrow window narrows no further
// than its smallest useful width. That width is only a hint for the
// layout: the view is never resized to it before the window lays it out,
// so a place restored before the window shows is not laid out at it.
class HelpTextScrollView : public KVDraftScrollView {
public:
    using KVDraftScrollView::KVDraftScrollView;
    // Width for kHelpTextMinimumCharacters average characters plus the scroller rounded up, with
    // no height minimum. Example: a 7-pixel average and a 15.2-pixel scroller give 16*7+16 = 128.
    QSize minimumSizeHint() const override {
        return {kHelpTextMinimumCharacters * fontMetrics().averageCharWidth() +
                    int(std::ceil(scrollerWidth())),
                0};
    }
};

// Marks the window as changing topic or selection on its own for a scope:
// no history entries, no jumps from the outline.
class NavigationScope {
public:
    // A depth rather than a flag, so nested scopes work: the depth returns to zero only when the
    // outermost scope ends.
    explicit NavigationScope(int& depth) : m_depth(depth) { ++m_depth; }
    ~NavigationScope() { --m_depth; }
    NavigationScope(const NavigationScope&) = delete;
    NavigationScope& operator=(const NavigationScope&) = delete;

private:
    int& m_depth;
};

// Gives the document the preference document's normal record of one kind;
// false when there is none or it cannot be interned.
bool takeNormalRecord(KorvelDoc* doc, KorvelDoc* pref, uint32_t KorvelDoc::*normal) {
    // normal is a member pointer, so the same code handles either the chapter record or the table
    // record.
    const PropertyRecord* record = PropertiesAt(pref, pref->*normal);
    if (!record)
        return false;
    // The record is interned in the document's own property table, and that index, not the
    // preference document's, is stored.
    const uint32_t index = IndexForProperties(doc, *record);
    if (IsNone(index))
        return false;
    doc->*normal = index;
    return true;
}

// A document shown as help looks like the program's own documents: the
// preference document's normal chapter and table records and its styles.
void takePreferenceLooks(KorvelDoc* doc, KorvelDoc* pref) {
    // The styles are imported only if both records were taken.
    if (!takeNormalRecord(doc, pref, &KorvelDoc::normalChapterProps) ||
        !takeNormalRecord(doc, pref, &KorvelDoc::normalTableProps))
        return;
    const uint64_t count = pref->styles->count();
    if (count == 0)
        return;
    const std::unique_ptr<MKArray> map = MKArray::create(sizeof(uint32_t), count, true);
    if (!map)
        return;
    // The map passed to every import starts with each entry set to kNone.
    for (uint64_t i = 0; i < count; ++i)
        *static_cast<uint32_t*>(map->entryAtIndex(i)) = kNone;
    for (uint32_t i = 0; i < count; ++i) {
        // Deleted styles are skipped; the first failed import stops the rest and leaves earlier
        // imports in place.
        if (StyleEntryAt(pref, i).kind == kDeletedStyle)
            continue;
        if (IsNone(ImportStyle(doc, pref, i, map.get())))
            return;
    }
}

} // namespace

MKKorvelHelpWC::MKKorvelHelpWC() {
    // The engine switches that make help documents look like help: the
    // dark appearance adjusts their colours, and their first line starts
    // below the window's top edge.
    g_korvelConfig.darkModeAdjust = 1;
    g_korvelConfig.helpTopInset = kHelpTopInset;
    // Deleted on close by default; helpWindowController turns this off for the built-in guide so
    // its window can be kept.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("MKKorvelHelp"));
    setWindowTitle(QStringLiteral("%1 Help").arg(AppInfo::displayName()));

    m_containerView = new MKContainerView(this);
    m_containerView->setBackgroundColor(QColor(Qt::white));
    auto* splitter = new QSplitter(Qt::Horizontal, m_containerView);
    m_topicList = new QTreeView(splitter);
    m_topicList->setObjectName(QStringLiteral("topicList"));
    m_topicList->setAccessibleName(tr("Topics"));
    m_topicList->setHeaderHidden(true);
    m_topicList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_topicList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_topicList->setUniformRowHeights(true);
    m_scrollView = new HelpTextScrollView(splitter);
    // Made without a parent; prepareToShow hands it to the scroll view, and the destructor deletes
    // it if that never happened.
    m_helpView = new MKKorvelHelpView;
    m_helpView->setWindowController(this);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    // Starting widths for the list and the text; only the text stretches as the window grows.
    splitter->setSizes({230, 650});
    // A narrow window narrows the chapter list once the text has only the
    // room for a few words left, and hides the list before the text.
    splitter->setCollapsible(1, false);
    auto* layout = new QVBoxLayout(m_containerView);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);
    setUpToolbar();
    resize(880, 640);

    connect(m_topicList, &QTreeView::expanded, this,
            [this](const QModelIndex& index) { outlineExpansionChanged(index, true); });
    connect(m_topicList, &QTreeView::collapsed, this,
            [this](const QModelIndex& index) { outlineExpansionChanged(index, false); });
    NotificationCenter::defaultCenter().addObserver(
        this, QLatin1String(kDarkModeNotification),
        [this](const Notification&) { changeDarkMode(); });
    // The engine's finds hand their hits in a guide to the guide's window.
    NotificationCenter::defaultCenter().addObserver(
        this, QLatin1String(kHelpFoundNotification),
        [this](const Notification& found) {
            // Hits whose user info holds no range are ignored.
            if (const std::optional<DocRange> hit = FoundRangeFromUserInfo(found.userInfo))
                showFindResult(hit->start, hit->limit);
        },
        static_cast<const QObject*>(this));
    // Speech this window started: Stop Speaking follows it, and a failure
    // is told.
    NotificationCenter::defaultCenter().addObserver(
        this, QLatin1String(kSpeechStateNotification),
        [this](const Notification& state) {
            speechStateChanged(state.userInfo.value(QLatin1String(kSpeechFailedKey)).toBool());
        },
        static_cast<const void*>(this));
    // Applied once now so the list has the right background before the first mode change.
    changeDarkMode();
    installCommands();
}

MKKorvelHelpWC::~MKKorvelHelpWC() {
    // A window destroyed while it runs modally ends its loop first; runModal's QPointer then sees
    // it gone.
    if (m_modalLoop)
        m_modalLoop->quit();
    // A kept window goes with its document still open.
    if (m_document)
        shutDown();
    NotificationCenter::defaultCenter().removeObserver(this);
    // The view outlives this part of the window by a moment.
    m_helpView->setViewService(nullptr);
    // A window whose guide could not be read never placed its view.
    if (!m_helpView->parent())
        delete m_helpView;
    // The model belongs to m_outline, so the list lets go of it before the outline member is
    // freed.
    m_topicList->setModel(nullptr);
    // The toolbar calls its delegate until it goes, and the delegate goes
    // with this object, before the child widgets.
    ActionRouter::setWindowController(this, nullptr);
    delete m_toolbar;
}

MKKorvelHelpWC* MKKorvelHelpWC::builtInHelpWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* help = qobject_cast<MKKorvelHelpWC*>(widget);
        // The built-in window is the open one with no file path; a closed, kept window is found
        // through reopenKeptWindow instead.
        if (help && !help->m_closed && help->m_filePath.isEmpty())
            return help;
    }
    return nullptr;
}

MKKorvelHelpWC* MKKorvelHelpWC::reopenKeptWindow() {
    auto* kept = qobject_cast<MKKorvelHelpWC*>(KeptHelpWindow());
    if (!kept)
        return nullptr;
    // The kept slot is cleared before the checks, so a discarded window no longer counts as kept.
    SetKeptHelpWindow(nullptr);
    // A kept window without a document, or whose guide path no longer matches the built-in guide,
    // is discarded.
    if (!kept->m_document || kept->m_guidePath != BuiltInGuidePath()) {
        kept->deleteLater();
        return nullptr;
    }
    kept->m_closed = false;
    // It may have run modally the last time; it is an ordinary window again
    // unless a dialog asks for it now.
    kept->setWindowModality(Qt::NonModal);
    return kept;
}

bool MKKorvelHelpWC::displayHelp(int topic, int bookmark) {
    MKKorvelHelpWC* window = builtInHelpWindow();
    // Order of preference: an open built-in window, then the kept one, then a new one read from
    // the guide.
    if (window) {
        // An open window with no topic asked for keeps showing what it shows.
        if (topic != kNoTopic)
            window->jumpToTopic(topic, bookmark, true);
    } else if ((window = reopenKeptWindow())) {
        // Shown again as it was left, or at the topic asked for.
        window->jumpToTopic(topic, topic == kNoTopic ? kNoTopic : bookmark, true);
    } else {
        const QString path = BuiltInGuidePath();
        if (path.isEmpty()) {
            LogString(QStringLiteral("Can't load help file"));
            return false;
        }
        window = helpWindowController(path, false);
        if (!window)
            return false;
        window->jumpToTopic(topic, topic == kNoTopic ? kNoTopic : bookmark, true);
    }
    QWidget* modal = QApplication::activeModalWidget();
    // While another modal widget is up, the help runs modally above it, unless it is already
    // running its own loop.
    if (modal && modal != window && !window->m_modalLoop)
        window->runModal();
    else
        window->bringForward();
    return true;
}

MKKorvelHelpWC* MKKorvelHelpWC::displayFileAsHelp(const QString& path) {
    // A file already open as help is brought forward instead of being read again; paths compare as
    // strings.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* help = qobject_cast<MKKorvelHelpWC*>(widget);
        if (help && !help->m_closed && help->m_filePath == path) {
            help->bringForward();
            return help;
        }
    }
    MKKorvelHelpWC* window = helpWindowController(path, true);
    if (!window)
        return nullptr;
    // A file shown as help always opens at its first chapter.
    window->jumpToTopic(0, kNoTopic, true);
    window->bringForward();
    return window;
}

MKKorvelHelpWC* MKKorvelHelpWC::helpWindowController(const QString& path, bool keepPath) {
    // Owned by the unique_ptr until the document is read and prepared, so a failed read deletes
    // the window.
    std::unique_ptr<MKKorvelHelpWC> window(new MKKorvelHelpWC());
    if (!window->readDocument(path))
        return nullptr;
    // keepPath marks a file shown as help; the built-in guide keeps no path and is not deleted on
    // close, so windowWillClose can keep it.
    if (keepPath)
        window->m_filePath = path;
    else
        window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->prepareToShow();
    return window.release();
}

bool MKKorvelHelpWC::readDocument(const QString& path) {
    m_document = KVDocument::create();
    if (!m_document) {
        LogString(QStringLiteral("Can't read help file: %1")
                      .arg(QString::fromUtf16(kNoTextMemoryReason)));
        return false;
    }
    const NativeReadResult read = ReadNativeDocument(path, doc());
    if (!read.ok) {
        LogString(QStringLiteral("Can't read help file: %1").arg(read.reason.value_or(path)));
        m_document.reset();
        return false;
    }
    m_guidePath = path;
    // Changes are refused both through KVDocument and through the KorvelDoc's own flags.
    m_document->setLocked(true);
    m_document->setBlockChanges(true);
    KorvelDoc* doc = this->doc();
    doc->locked = 1;
    doc->kind = kHelpDoc;
    doc->docProps.ignorem = 1;
    doc->paperWidth = kHelpPaperPoints;
    doc->paperHeight = kHelpPaperPoints;
    doc->docProps.left = 0;
    doc->docProps.top = 0;
    doc->docProps.right = 0;
    doc->docProps.bottom = 0;
    // The document points back at the window that owns it.
    doc->window = this;
    IdentifyBookmarks(doc);
    RebuildStyleList(doc);
    return true;
}

KorvelDoc* MKKorvelHelpWC::doc() const {
    return m_document ? m_document->korvelDoc() : nullptr;
}

int MKKorvelHelpWC::chapterCount() const {
    // Zero before a document is read and after shutDown.
    return m_document ? static_cast<int>(doc()->chapterStarts->count()) : 0;
}

uint32_t MKKorvelHelpWC::topicStart(int topic) const {
    if (topic < 0 || topic >= chapterCount())
        return 0;
    return static_cast<uint32_t>(doc()->chapterStarts->cpAtIndex(static_cast<uint64_t>(topic)));
}

uint32_t MKKorvelHelpWC::topicLimit(int topic) const {
    if (topic < 0 || topic >= chapterCount())
        return 0;
    // A topic ends where the entry after its start begins.
    return static_cast<uint32_t>(doc()->chapterStarts->cpAtIndex(static_cast<uint64_t>(topic) + 1));
}

void MKKorvelHelpWC::prepareToShow() {
    KorvelDoc* doc = this->doc();
    QStringList titles;
    for (int topic = 0; topic < chapterCount(); ++topic)
        titles << ChapterName(doc, static_cast<uint32_t>(topic));
    m_outline = std::make_unique<HelpTopicOutline>(titles);

    // Open status is shared by every built-in window for the session and taken from the settings
    // on first use. With nothing saved it becomes an empty map, and every expandable entry is then
    // opened and recorded as open.
    std::optional<QVariantMap>& openStatus = HelpOpenStatus();
    bool openStatusKnown = true;
    if (!openStatus) {
        openStatus = HelpSettings::restoredOpenTopics();
        if (!openStatus) {
            openStatus = QVariantMap();
            openStatusKnown = false;
        }
    }

    m_helpView->setDocument(m_document.get());
    m_helpView->setViewService(this);
    // The main pane is set up afresh on m_currentTopic's story; its side margin is set only if
    // that setup succeeded.
    m_document->closeAllPanes();
    if (SetupPane(doc, m_helpView, kMainPane, static_cast<uint32_t>(m_currentTopic)))
        CurrentPane(doc)->sideMargin = kHelpSideMargin;
    m_scrollView->setDocument(m_document.get(), m_document.get());
    m_scrollView->setDocumentView(m_helpView);
    m_scrollView->setup(false);
    // setZoomValue returns early without a pane, so it must follow SetupPane.
    m_helpView->setZoomValue(HelpSettings::restoredZoom());

    m_helpView->setFocus(Qt::OtherFocusReason);
    m_topicList->setModel(&m_outline->model());
    // Connected only after setModel, since setting a model gives the view a new selection model.
    connect(m_topicList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &MKKorvelHelpWC::outlineSelectionChanged);
    for (QStandardItem* entry : m_outline->topLevelEntries())
        expandTopic(entry, openStatusKnown);
    ensureCurrentTopic();

    // Only files shown as help take the preference document's looks; the built-in guide keeps its
    // own.
    if (!m_filePath.isEmpty() && g_prefDoc)
        takePreferenceLooks(doc, g_prefDoc);
    RebuildStyleList(doc);
    if (doc->paneCount > 0)
        doc->panes[0].drawable = 1;
    changeFont(nullptr);
    updateZoomTool();
}

void MKKorvelHelpWC::expandTopic(QStandardItem* item, bool haveOpenStatus) {
    if (!HelpTopicOutline::isExpandable(item))
        return;
    // Open status is consulted only for the built-in guide; a file shown as help opens every
    // expandable entry.
    if (m_filePath.isEmpty()) {
        QVariantMap& openStatus = *HelpOpenStatus();
        // With saved status, an entry stays closed unless it was saved as open; without it, every
        // entry opens and is recorded as open. Entries are keyed by their text, so entries with
        // the same name share a status.
        if (haveOpenStatus && !openStatus.value(item->text()).toBool())
            return;
        if (!haveOpenStatus)
            openStatus.insert(item->text(), true);
    }
    m_topicList->expand(item->index());
    // Only expanded entries recurse, so the children of a closed entry are not visited.
    for (int row = 0; row < item->rowCount(); ++row)
        expandTopic(item->child(row), haveOpenStatus);
}

void MKKorvelHelpWC::outlineExpansionChanged(const QModelIndex& index, bool open) {
    std::optional<QVariantMap>& openStatus = HelpOpenStatus();
    // Only the built-in guide records expansions, and only once the status map exists.
    if (!m_filePath.isEmpty() || !openStatus || !m_outline)
        return;
    if (const QStandardItem* item = m_outline->model().itemFromIndex(index))
        openStatus->insert(item->text(), open);
}

void MKKorvelHelpWC::ensureCurrentTopic() {
    if (!m_outline)
        return;
    // The expansions and selection made here must not count as the user picking an entry.
    const NavigationScope scope(m_navigationDepth);
    QStandardItem* levelZero = nullptr;
    // Walks back from the current topic to the nearest level-0 entry that has a row, passing over
    // titles without rows.
    for (int topic = m_currentTopic; topic >= 0 && !levelZero; --topic) {
        QStandardItem* item = m_outline->item(topic);
        if (item && HelpTopicOutline::levelOfItem(item) == 0)
            levelZero = item;
    }
    if (HelpTopicOutline::isExpandable(levelZero))
        m_topicList->expand(levelZero->index());

    QStandardItem* current = m_outline->item(m_currentTopic);
    QStandardItem* entry = current;
    // A level-2 item shows under the nearest earlier entry of level 0 or 1, which is opened so the
    // item can be seen.
    if (current && HelpTopicOutline::levelOfItem(current) == 2) {
        entry = nullptr;
        for (int topic = m_currentTopic - 1; topic >= 0 && !entry; --topic) {
            QStandardItem* item = m_outline->item(topic);
            if (item && HelpTopicOutline::levelOfItem(item) < 2)
                entry = item;
        }
    }
    if (entry && entry != levelZero && HelpTopicOutline::isExpandable(entry))
        m_topicList->expand(entry->index());
    // -1 when the current topic has no row.
    selectAndCenter(*m_topicList, current ? rowOfIndex(*m_topicList, current->index()) : -1);
}

void MKKorvelHelpWC::jumpToTopic(int topic, int bookmark, bool record) {
    KorvelDoc* doc = this->doc();
    // Beeps when there is nothing to show or when the topic asked for is out of range.
    if (!doc || doc->paneCount == 0 || !m_outline) {
        SystemBeep();
        return;
    }
    std::optional<uint32_t> restore;
    if (topic != kNoTopic) {
        if (topic < 0 || topic >= chapterCount()) {
            SystemBeep();
            return;
        }
    } else {
        // kNoTopic restores the saved place: the settings give a topic and possibly an offset into
        // it, with the callback giving each topic's length in cps.
        const HelpSettings::Place place =
            HelpSettings::restoredPlace(chapterCount(), [this](int t) {
                return static_cast<int64_t>(topicLimit(t)) - topicStart(t);
            });
        topic = place.topic;
        if (place.offset)
            restore = topicStart(topic) + static_cast<uint32_t>(*place.offset);
    }

    Pane* pane = CurrentPane(doc);
    const uint32_t start = topicStart(topic);
    const uint32_t limit = topicLimit(topic);
    m_currentTopic = topic;
    // The pane's story is the topic, so the pane shows only that chapter's cps.
    pane->storyIndex = static_cast<uint32_t>(topic);
    // A pane never keeps a top line outside the story it shows.
    if (pane->topCp < static_cast<int32_t>(start) || pane->topCp >= static_cast<int32_t>(limit))
        pane->topCp = static_cast<int32_t>(start);
    // The old topic's layout is dropped before the outline and selection are updated.
    m_document->trashDisplay(m_helpView);
    ensureCurrentTopic();

    const QString name = m_outline->name(topic);
    if (m_filePath.isEmpty()) {
        setWindowTitle(QStringLiteral("%1 Help — %2").arg(AppInfo::displayName(), name));
    } else {
        const QString file = QFileInfo(m_filePath).completeBaseName();
        setWindowTitle(name.isEmpty() ? file : QStringLiteral("%1 — %2").arg(file, name));
    }

    // Without a bookmark, the selection is empty at the restored offset or at the topic's start.
    uint32_t selStart = restore.value_or(start);
    uint32_t selEnd = selStart;
    // A bookmark number counts from the topic's first bookmark; one below 0
    // would reach into an earlier topic, so it counts as none.
    if (bookmark != kNoTopic && bookmark >= 0) {
        const MKArrayCP& marks = *doc->bookmarkStarts;
        // The bookmark number counts from the first bookmark after the topic's start. Example:
        // with bookmarks at cps 50, 120, 180 and 300 and topic [100,250), bookmark 1 is cp 180,
        // selected to its sentence's end; bookmark 2 is cp 300, past the limit, and is ignored.
        const uint64_t first = marks.indexOfCpAfter(static_cast<int32_t>(start));
        if (first != kNotFound && first + static_cast<uint64_t>(bookmark) < marks.count()) {
            const int32_t cp = marks.cpAtIndex(first + static_cast<uint64_t>(bookmark));
            if (cp >= 0 && static_cast<uint32_t>(cp) < limit) {
                selStart = static_cast<uint32_t>(cp);
                selEnd = SentenceLimit(doc, selStart);
            }
        }
    }
    m_document->setSelection(selStart, selEnd - selStart);

    // A fresh selection is scrolled into view once the event loop turns; a restored place sets the
    // top line directly instead.
    if (!restore) {
        QTimer::singleShot(0, this, [this] { showSelection(); });
    } else if (pane->topCp != static_cast<int32_t>(*restore)) {
        m_document->trashDisplay(m_helpView);
        pane->topCp = static_cast<int32_t>(*restore);
    }

    // navigate passes false here, so stepping through the history adds no entry.
    if (record)
        saveSelection();
    // The knobs are reset before the new topic's limits are set.
    m_scrollView->resetKnobs();
    m_helpView->setScrollLimits();
    if (const QStandardItem* item = m_outline->item(topic))
        m_topicList->scrollTo(item->index());
    updateTopicTool();
    updateNavTool();
}

void MKKorvelHelpWC::focusView(MKKorvelHelpView* view) {
    if (m_document)
        m_document->focusView(view);
}

void MKKorvelHelpWC::showSelection() {
    if (KorvelDoc* doc = this->doc(); doc && doc->paneCount > 0)
        ShowSelection(doc, false, true);
}

void MKKorvelHelpWC::saveSelection() {
    // Skipped while a NavigationScope is open, so moves the window makes on its own leave the
    // history alone.
    if (m_navigationDepth > 0 || !m_document || doc()->paneCount == 0)
        return;
    const Pane* pane = CurrentPane(doc());
    m_history.record(
        {doc(), static_cast<uint32_t>(pane->selStart), static_cast<uint32_t>(pane->selLimit)});
}

void MKKorvelHelpWC::navigate(bool back) {
    if (!m_document || doc()->paneCount == 0)
        return;
    const std::optional<HelpNavigationEntry> entry = m_history.step(back);
    if (!entry)
        return;
    const NavigationScope scope(m_navigationDepth);
    KorvelDoc* doc = this->doc();
    m_helpView->setFocus(Qt::OtherFocusReason);
    TurnOffSel(doc);
    const MKArrayCP& chapters = *doc->chapterStarts;
    // The chapter holding the entry's start; an index past the end is clamped to the last chapter.
    const uint64_t holding = chapters.indexOfCp(static_cast<int32_t>(entry->selStart));
    const int topic = static_cast<int>(std::min<uint64_t>(holding, chapters.count() - 1));
    jumpToTopic(topic, kNoTopic, false);
    // jumpToTopic selects at the topic's start, and the saved selection then replaces that
    // selection.
    SelectCpsCore(doc, static_cast<int32_t>(entry->selStart), static_cast<int32_t>(entry->selEnd),
                  false, false);
    Locator locator;
    locator.doc = doc;
    locator.pane = CurrentPane(doc);
    locator.cp = locator.pane->selStart;
    IsLocationVisible(&locator, nullptr, true);
    updateNavTool();
}

void MKKorvelHelpWC::jumpNextChapter() {
    // Past either end, jumpToTopic beeps and nothing changes.
    jumpToTopic(m_currentTopic + 1, kNoTopic, true);
}

void MKKorvelHelpWC::jumpPreviousChapter() {
    jumpToTopic(m_currentTopic - 1, kNoTopic, true);
}

void MKKorvelHelpWC::followLink(uint32_t cp) {
    if (!m_document || chapterCount() == 0)
        return;
    const MKArrayCP& chapters = *doc()->chapterStarts;
    // The chapter holding cp, clamped to the last one.
    const int topic = static_cast<int>(
        std::min<uint64_t>(chapters.indexOfCp(static_cast<int32_t>(cp)), chapters.count() - 1));
    const MKArrayCP& marks = *doc()->bookmarkStarts;
    const uint64_t first = marks.indexOfCpAfter(static_cast<int32_t>(topicStart(topic)));
    // A topic with no bookmark after its start leaves the link with nothing to follow.
    if (first == kNotFound || first >= marks.count())
        return;
    const uint64_t holding = marks.indexOfCp(static_cast<int32_t>(cp));
    // The link's bookmark becomes a number relative to the topic's first bookmark. Example: first
    // bookmark at index 7 and cp in bookmark 9 give 2. A negative number, or one at kNoTopic or
    // above, goes to the topic's start instead.
    const int64_t number =
        holding == kNotFound ? -1 : static_cast<int64_t>(holding) - static_cast<int64_t>(first);
    jumpToTopic(topic, number < 0 || number >= kNoTopic ? kNoTopic : static_cast<int>(number),
                true);
}

void MKKorvelHelpWC::outlineSelectionChanged() {
    if (m_navigationDepth > 0 || !m_outline)
        return;
    const QModelIndexList rows = m_topicList->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    const int topic = HelpTopicOutline::topicOfItem(m_outline->model().itemFromIndex(rows.front()));
    // The item at the stored topic must be the selected row itself, so a row whose stored topic
    // does not match causes no jump.
    if (topic >= 0 && m_outline->item(topic) == m_outline->model().itemFromIndex(rows.front()))
        jumpToTopic(topic, kNoTopic, true);
}

void MKKorvelHelpWC::bringForward() {
    show();
    raise();
    activateWindow();
}

void MKKorvelHelpWC::runModal() {
    // Hidden first so the modality change takes effect when the window shows again.
    hide();
    setWindowModality(Qt::ApplicationModal);
    bringForward();
    QEventLoop loop;
    m_modalLoop = &loop;
    const QPointer<MKKorvelHelpWC> self(this);
    loop.exec(QEventLoop::DialogExec);
    // The window may have been deleted while the loop ran; nothing of it may be touched then.
    if (!self)
        return;
    m_modalLoop = nullptr;
    // Still open after the loop: it becomes non-modal again, hidden and shown around the change.
    if (!m_closed) {
        hide();
        setWindowModality(Qt::NonModal);
        show();
    }
}

void MKKorvelHelpWC::closeEvent(QCloseEvent* event) {
    // windowWillClose runs once per close, even if close events repeat.
    if (!m_closed)
        windowWillClose();
    event->accept();
}

void MKKorvelHelpWC::windowWillClose() {
    // Set first, so builtInHelpWindow and displayFileAsHelp skip this window from here on.
    m_closed = true;
    // What the window read aloud ends with it.
    stopSpeaking();
    if (m_modalLoop) {
        m_modalLoop->quit();
        m_modalLoop = nullptr;
    }
    if (m_filePath.isEmpty() && m_document && doc()->paneCount > 0) {
        // Saved as the topic and the top line's offset into it, which jumpToTopic's restore turns
        // back into a cp.
        HelpSettings::storePlace(m_currentTopic, static_cast<int64_t>(doc()->panes[0].topCp) -
                                                     topicStart(m_currentTopic));
        if (const std::optional<QVariantMap>& openStatus = HelpOpenStatus())
            HelpSettings::storeOpenTopics(*openStatus);
    }
    ClosePanels();
    // Only the built-in guide with a document is kept; an earlier kept window is discarded and
    // replaced.
    if (m_filePath.isEmpty() && m_document) {
        // The built-in window is kept with its document for the next request.
        if (QWidget* previous = KeptHelpWindow(); previous && previous != this)
            previous->deleteLater();
        SetKeptHelpWindow(this);
        return;
    }
    shutDown();
}

void MKKorvelHelpWC::shutDown() {
    // The list lets go of the model before the outline that owns it is freed, and the document is
    // told it is closing before it is released.
    m_topicList->setModel(nullptr);
    m_outline.reset();
    if (m_document)
        m_document->documentWillClose();
    m_document.reset();
}

void MKKorvelHelpWC::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // The document learns whether its window is active on each activation change.
    if (event->type() == QEvent::ActivationChange && m_document)
        m_document->setActive(isActiveWindow());
}

void MKKorvelHelpWC::changeDarkMode() {
    // With no colour set yet, the list keeps its palette.
    if (!g_outlineViewBackground.isValid())
        return;
    QPalette palette = m_topicList->palette();
    palette.setColor(QPalette::Base, g_outlineViewBackground);
    m_topicList->setPalette(palette);
}
