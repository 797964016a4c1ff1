// The object that owns one engine document for the views and windows that
// show it: it makes and destroys the record, carries the document's state,
// announces its closing ("krv.docClosing"), and draws, measures and scrolls
// the panes of its views (the display side, KVDocumentDisplay.cpp).
#pragma once

#include "KVScrollTarget.h"
#include "document/KorvelDoc.h"
#include "properties/PropertyRecord.h"

#include <QClipboard>
#include <QFont>
#include <QImage>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QSizeF>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

class QWidget;
struct Locator;
struct Pane;
struct SelectionTracking;

// Where a line's knot sits: its first cp, the index of its marker's
// character in the line, and the line's own number for it. Menu items of
// a line's knots carry the index of their entry as tag.
struct KinkInfo {
    int32_t cp = 0;
    uint32_t charIndex = 0;
    int32_t lineKink = 0;
};
inline constexpr int kMaxKinkInfos = 25;

// The bits of KVDocument::selectionMask.
enum SelectionMaskBits : uint32_t {
    kSelectionAny = 0x1,
    kSelectionInMarkerKnot = 0x80, // with kSelectionText: a bookmark, checkbox, divider, tag or variable
    kSelectionEmpty = 0x100,
    kSelectionText = 0x200,
    kSelectionPicture = 0x600, // includes kSelectionText
    kSelectionTable = 0x800,
    kSelectionColumns = 0x1000,
    kSelectionList = 0x2000,
    kSelectionFieldMode = 0x4000,
    kSelectionLink = 0x8000,
};

// Observed by a document object with itself as object: its selection changed.
inline constexpr const char* kSelectionChangeNotification = "krv.selectionChange";

class KVDocument : public QObject, public KVScrollTarget {
public:
    // A document object around a new view document; null when the record
    // cannot be made.
    static std::unique_ptr<KVDocument> create();
    // A document object around a record made elsewhere; null without one.
    static std::unique_ptr<KVDocument> create(KorvelDocPtr doc);
    ~KVDocument() override;

    KorvelDoc* korvelDoc() const { return m_doc.get(); }

    bool isDirty() const { return m_doc->dirty != 0; }
    bool isLocked() const { return m_locked; }
    void setLocked(bool locked);
    int32_t userLength() const { return m_doc->userLength; }
    int32_t totalLength() const { return m_doc->totalLength; }
    // The paper in points, and the page inside the margins in EMU.
    QSizeF paperSize() const;
    struct PageSize {
        int32_t width;
        int32_t height;
    };
    PageSize pageSize() const;

    // Starts following the application's activation (activate() when it
    // comes forward, deactivate() when it goes back) and marks the link
    // check as done for the whole text. Nothing in the program sends it:
    // the help window tells its document of activation itself.
    void awake();
    // The cp from which the links are still to be checked; kLinksChecked after awake().
    int32_t linkInvalidation() const { return m_linkInvalidation; }
    static constexpr int32_t kLinksChecked = 2000000000;

    bool isLoading() const { return m_loading; }
    void setLoading(bool loading) { m_loading = loading; }
    bool blockChanges() const { return m_blockChanges; }
    void setBlockChanges(bool block) { m_blockChanges = block; }
    bool everEdited() const { return m_everEdited; }
    bool isClosing() const { return m_closing; }
    int32_t undoDomain() const { return m_undoDomain; }
    // A selection change starts a new undo group.
    void selectionChanged() { m_undoDomain = 1; }

    void documentWillChange() {}
    void documentDidChange() { m_everEdited = true; }
    // Closes every pane and tells the views, scroll views and windows
    // showing the document to let go of it.
    void documentWillClose();
    // Forgets a remembered object find.
    void wipeDocMemory();
    // Runs the current search through the current pane and takes its hit
    // (FoundSelection.h); answers whether something was found.
    bool performFind(bool fromStart, bool forward);
    // Selects the next reference whose bookmark is gone (the one before the
    // selection when not forward); beeps when there is none.
    bool findBrokenLink(bool forward);

    // Display: the pane of a view and drawing it (KVDocumentDisplay.cpp).
    Pane* paneForView(const QObject* view) const;
    Pane* currentPane() const;
    QObject* currentPaneView() const;
    void closeAllPanes();
    // Draws the lines of the view's pane that meet `dirty` (view units).
    void drawView(QWidget* view, QPainter& painter, const QRectF& dirty);
    int32_t draftWidth(QObject* view) const;
    // Empties the pane's line cache and redraws it.
    void trashDisplay(QObject* view);
    bool draftFitsToWindow(QObject* view) const;
    bool showingBounds() const;
    void toggleShowBounds();
    bool showingMarks() const;
    void toggleShowMarks();
    // The side margin in points, 0 without a pane.
    double leftPaneEdge(QObject* view) const;
    // {start, length} of the text the view's pane shows.
    struct PaneSpan {
        uint32_t location;
        uint32_t length;
    };
    PaneSpan paneRange(QObject* view) const;
    // The cps of the whole lines shown.
    uint32_t draftHeight(QObject* view) const;
    float maxDraftWidth(QObject* view) const;
    // Gives the view the cursor for what lies under `point` (view units):
    // an I-beam over text, a pointing hand over links, an arrow over
    // checkboxes, pictures and tags, a left-right arrow over a column edge
    // of an unlocked document. `locator` is filled with what was found.
    void setCursor(QPointF point, QWidget* view, Locator* locator);
    // Keyboard selection in the view's pane; modifiers 0 take those of the
    // keys held now (KVDocumentSelect.cpp).
    void performSelectionKey(int32_t key, uint32_t modifiers, QObject* view);
    static uint32_t convertModifiers(Qt::KeyboardModifiers modifiers);
    // A mouse selection in the view's pane, from the click (point in view
    // units) through the drags to the release.
    void startSelection(QPointF point, QObject* view, int32_t type, uint32_t modifiers);
    void continueSelection(QPointF point);
    void endSelection();
    void scrollDraft(QWidget* view, int32_t position, int unit, bool vertical) override;
    int64_t lineCountForDelta(double delta, QWidget* view) override;
    double lineStepHeight(QWidget* view, bool towardStart) override;

    // Activation and selection (KVDocumentSelect.cpp).
    // Marks the document active or not and shows the selection in that
    // form; the first call ends loading.
    void setActive(bool active);
    // The window or application came forward or went back: the selection is
    // redrawn in its new form (not while loading).
    void activate();
    void deactivate();
    // {start, length} of the current pane's selection; location kNone while
    // an object is selected.
    PaneSpan selectionRange() const;
    // What the current pane's selection is, for menu validation: 0 while
    // loading; otherwise kSelectionAny (with kSelectionFieldMode in a
    // field-mode document) and the bits of SelectionMaskBits below. With
    // `slots` (may be null) every slot is first -1, then slot 0 gets the
    // character property index at the selection, 1 the paragraph's, 2 the
    // chapter's, 4 the table's when a table is selected and 5 the list's
    // when the start lies in a list.
    // Slot n is for the records of property group n (PropertyRecord.h), and
    // the groups that never hold a record at a selection leave theirs at -1:
    // 3 frames (no text here sits in a frame), 6 no group, 7 borders (held
    // inside paragraph and table records, never on their own) and 8 the
    // document's properties (kept in the document record, not the table).
    using SelectionSlots = std::array<int64_t, kGroupCount>;
    uint32_t selectionMask() const { return selectionMaskCore(nullptr); }
    uint32_t selectionMaskCore(SelectionSlots* slots) const;
    // Selects [location, location + length) and scrolls it into view.
    void setSelection(uint32_t location, uint32_t length);
    // Scrolls the selection into view and flashes it; with Alt held it
    // first collapses to a caret where the selection began.
    void showSelection();

    // Focus (KVDocumentDisplay.cpp).
    // Makes the view's pane current and its view the focus, showing the
    // selection there.
    void focusView(QObject* view);
    void focusPane(uint32_t index);
    // The view lost the focus: its selection is redrawn in that form.
    void unfocusView(QObject* view);
    // Hides the caret of an empty selection.
    void hideInsertionPoint();

    // Edit (KVDocumentEdit.cpp). The engine's documents are shown, not
    // written: these commands serve lists, pictures, tables and the help
    // font, and the keys that would type, delete or paste are taken by the
    // view and change nothing (KVDraftViewActions.cpp).
    // Makes `font` the Normal style's font and size; with `force` every run
    // takes them, without only the runs in the old Normal font or size.
    void setNormalFont(const QFont& font, bool force);
    // The reader's base font (the help font): `font`, with its face, becomes
    // the Normal style's font and size; runs in the old Normal font take the
    // new one, and every run's size follows the Normal size in proportion.
    void setBaseFont(const QFont& font);
    // The list record a type character asks for: "#" checks, "*" bullets
    // "\u2022", "-" dashes, "1" numbers with "."; anything else an empty record.
    PropertyRecord defaultPropsForListType(char16_t type) const;
    // Makes the selection a list with `record`, or removes the list at the
    // selection with none.
    void insertList(const PropertyRecord* record);
    void convertList() { insertList(nullptr); }
    // Moves the paragraphs of the selection one list level deeper or
    // shallower. Outside a list deeper makes one and shallower does nothing;
    // shallower over a whole list without levels removes it. Beeps while an
    // object or cells are selected.
    void changeListIndent(bool deeper);
    uint32_t pictureCount() const;
    // Every picture's image; a null image where one did not load.
    QList<QImage> pictures() const;
    QImage pictureForIndex(uint32_t index) const;
    uint32_t addPicture(const QImage& image);
    void addAndInsertPicture(const QImage& image);
    void insertPictureWithIndex(uint32_t index);
    // Selects the whole innermost list holding the selection start.
    void selectList();
    // Selects the whole table holding the selection start.
    void selectTable();
    // Selects the whole rows from the one holding the selection start to the
    // one holding its last cp; beeps outside a table.
    void selectTableRows();
    // Whether the selection start of the pane (the current one when null)
    // lies in a table, with no object selected; `range` gets the table's.
    bool isTableSelected(Pane* pane, DocRange* range) const;

    // Copy (KVDocumentCopy.cpp). The rich flavours follow the engine
    // switches `offerRtf` and `offerHtml`.
    // Puts the current pane's selection on the desktop clipboard through a
    // new clipboard document; false, clipboard untouched, when nothing was copied.
    bool copySelection();
    // The same against the clipboard of `mode`; the clipboard document in
    // use stays, and the one made is handed over (null when nothing was copied).
    KorvelDocPtr copyToPasteboard(QClipboard::Mode mode);
    // Offers a selection that is not empty to the desktop's primary
    // selection, as plain text, for a middle-click paste; answers the
    // clipboard document made for it (null when nothing was offered). Where
    // the desktop has no primary selection the document is still made.
    KorvelDocPtr offerPrimarySelection();
    // Remembers the knots of the line under a context menu (at most
    // kMaxKinkInfos; the rest are dropped).
    void saveKinkInfo(std::span<const KinkInfo> infos);
    const std::array<KinkInfo, kMaxKinkInfos>& kinkInfos() const { return m_kinkInfos; }
    // Follows the link at the knot entry `tag` as a click on it does
    // (FollowHyperLink.h): web and mail addresses open on the desktop, files
    // are revealed in their folder. False, after a beep where the link is
    // refused, when there is no link or it could not be followed.
    bool openLinkFile(int tag);
    // Puts the link at the knot entry `tag` on the clipboard as a URL
    // (text/uri-list, text/x-moz-url with its name) and as plain text (its
    // target); false, clipboard untouched, when no link is there or its
    // target makes no URL.
    bool copyLink(int tag);

private:
    enum class NormalFontReach { OldNormal, Proportional, Every };
    void applyNormalFont(const QFont& font, NormalFontReach reach);
    KVDocument() = default;
    // The target and name of the link at the knot entry `tag`; none when no
    // link with a target is there.
    struct LinkTexts {
        QString target;
        QString name;
    };
    std::optional<LinkTexts> linkAtKinkInfo(int tag) const;
    // Hides the selection and removes the list knot holding its start.
    void removeListAtSelection();
    // Whether the cached lines reach the pane's end above the view's bottom
    // while some of the pane lies above the view's top.
    bool roomBelowText(const Pane* pane, const DocRange& range, double viewBottom) const;

    KorvelDocPtr m_doc;
    int32_t m_undoDomain = 1;
    uint64_t m_undoFrameIndex = 0xFFFFFFFF;
    int32_t m_undoStartCp = -1;
    int32_t m_undoLimitCp = -1;
    bool m_blockChanges = false;
    bool m_locked = false;
    bool m_everEdited = false;
    bool m_loading = true;
    bool m_closing = false;
    bool m_selectionBegun = false;
    // drawView is drawing the view again after moving its top line.
    bool m_refillingView = false;
    std::unique_ptr<SelectionTracking> m_tracking;
    std::array<KinkInfo, kMaxKinkInfos> m_kinkInfos{};
    int32_t m_linkInvalidation = 0;
    QMetaObject::Connection m_activation;
};
