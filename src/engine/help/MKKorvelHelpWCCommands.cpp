// The help window controller's toolbar and its commands: quick search and
// find next, zoom, the guide's base font and saving a copy of the guide.

#include "MKKorvelHelpWC.h"

#include "ActionRouter.h"
#include "AppInfo.h"
#include "document/FindState.h"
#include "document/KorvelDoc.h"
#include "properties/FontNames.h"
#include "HelpCommands.h"
#include "HelpSettings.h"
#include "HelpState.h"
#include "HelpToolbar.h"
#include "KVDocument.h"
#include "KVDraftScrollView.h"
#include "text/LineSegments.h"
#include "views/MKContainerView.h"
#include "fields/MKFontPanel.h"
#include "MKKorvelHelpView.h"
#include "toolbar/MKToolbarSegments.h"
#include "toolbar/MKToolbarView.h"
#include "NotificationCenter.h"
#include "document/Pane.h"
#include "properties/Properties.h"
#include "properties/Styles.h"
#include "SystemBeep.h"
#include "Workspace.h"
#include "find/TextFind.h"
#include "find/TranslateCodes.h"
#include "select/Selection.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The one option bit the find engine never receives: it is masked out of findOptions and decides
// instead whether a quick search starts at the guide's start.
constexpr uint32_t kFromStartOption = 8;

// The object a lone code of a quick search stands for, by its code
// U+0001-U+0004: picture, checkbox, divider, link.
constexpr std::array<uint32_t, 4> kObjectFindTypes{kFindPicture, kFindCheckbox, kFindDivider,
                                                   kFindLink};

QString saveFolderMessage() {
    return QStringLiteral("Select a folder in which to save a copy of the help file");
}

} // namespace

// Stacks the toolbar above the container view in a zero-margin column that becomes the central
// widget; the toolbar is given its container view and placed in the window before awakeFromNib
// runs.
void MKKorvelHelpWC::setUpToolbar() {
    m_toolbarDelegate = std::make_unique<HelpToolbar>(this);
    auto* content = new QWidget(this);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_toolbar = new MKToolbarView(m_toolbarDelegate.get(), content);
    layout->addWidget(m_toolbar);
    layout->addWidget(m_containerView, 1);
    m_toolbar->setContainerView(m_containerView);
    setCentralWidget(content);
    m_toolbar->awakeFromNib();
    ActionRouter::setWindowController(this, m_toolbarDelegate.get());
    // Use Selection for Find shows its text in the search field.
    connect(this, &MKKorvelHelpWC::searchStringChanged, this, [this](const QString& text) {
        // Only a search field that is a QLineEdit takes the text; with no such view for the
        // quick-search action the text goes nowhere.
        if (auto* field = qobject_cast<QLineEdit*>(
                m_toolbar->viewForAction(QLatin1String(kQuickSearchAction))))
            field->setText(text);
    });
}

bool MKKorvelHelpWC::performFind(bool forward, bool fromStart) {
    // Without a document, or with no pane, nothing is searched and the answer is false.
    if (!m_document || doc()->paneCount == 0)
        return false;
    // The engine hands a hit back through "krv.helpFound" (showFindResult).
    return m_document->performFind(fromStart, forward);
}

void MKKorvelHelpWC::showFindResult(uint32_t start, uint32_t limit) {
    KorvelDoc* doc = this->doc();
    // A hit that is not in the guide's text (the guide changed since) is dropped.
    if (!doc || start > limit || limit > static_cast<uint32_t>(std::max(doc->userLength, 0)))
        return;
    // The topic is the chapter holding the hit's start, its index capped at the last chapter.
    const MKArrayCP& chapters = *doc->chapterStarts;
    const int topic = static_cast<int>(
        std::min<uint64_t>(chapters.indexOfCp(static_cast<int32_t>(start)), chapters.count() - 1));
    // The jump is not recorded in the history and carries no bookmark; the hit is selected only
    // after it, then flashed, saved and the Navigate control refreshed.
    jumpToTopic(topic, kNoTopic, false);
    SelectCpsCore(doc, static_cast<int32_t>(start), static_cast<int32_t>(limit), true, false);
    NotificationCenter::defaultCenter().post(QLatin1String(kFlashNotification), m_helpView);
    saveSelection();
    updateNavTool();
}

bool MKKorvelHelpWC::quickSearch(const QString& text) {
    // Empty text forgets the search string and answers false without searching.
    if (text.isEmpty()) {
        m_searchString.clear();
        return false;
    }
    m_helpView->setFocus();
    // The stored string keeps the caret codes as typed; only the copy sent to the engine is
    // translated.
    m_searchString = text;
    QString find = text;
    TranslateCodes(&find, true);
    FindState& state = CurrentFindState();
    // A search that translates to one code from U+0001 to U+0004 looks for an object: U+0003, for
    // instance, picks kObjectFindTypes[2], a divider.
    if (find.size() == 1 && find[0].unicode() >= 1 && find[0].unicode() <= 4) {
        state.findType = kObjectFindTypes[find[0].unicode() - 1];
    } else if (!find.isEmpty()) {
        state.findType = kFindText;
        // Text over kMaxFindTextUnits is cut to that many units, one fewer when the last unit kept
        // would be a high surrogate, so a surrogate pair is never split.
        if (find.size() > static_cast<qsizetype>(kMaxFindTextUnits)) {
            qsizetype cut = kMaxFindTextUnits;
            if (find[cut - 1].isHighSurrogate())
                --cut;
            find.truncate(cut);
        }
    } else {
        // Text that translates to nothing leaves findType 0.
        state.findType = 0;
    }
    state.findString = find;
    state.knotIndex = true;
    // With the default mask 10 the engine gets options 2 (ignore case) and the search starts from
    // the guide's start.
    state.findOptions = m_searchOptionMask & ~kFromStartOption;
    return performFind(true, (m_searchOptionMask & kFromStartOption) != 0);
}

// Beeps when nothing is found, except on a backward broken-reference find; the keyboard returns to
// the document view either way.
bool MKKorvelHelpWC::findNext(bool forward) {
    // Backward, the broken-reference find beeps itself when it fails.
    const bool beepsItself = !forward && CurrentFindState().findType == kFindBrokenReference;
    const bool found = performFind(forward, false);
    if (!found && !beepsItself)
        SystemBeep();
    m_helpView->setFocus();
    return found;
}

// Searches forward from the guide's start and never beeps itself.
bool MKKorvelHelpWC::findFromStart() {
    return performFind(true, true);
}

void MKKorvelHelpWC::setSearchOption(int bit) {
    // For example, bit 0 on mask 10 gives 11, and the shared find state gets options 3.
    m_searchOptionMask ^= 1u << bit;
    CurrentFindState().findOptions = m_searchOptionMask & ~kFromStartOption;
}

void MKKorvelHelpWC::focusSearch() {
    if (QWidget* field = m_toolbar->viewForAction(QLatin1String(kQuickSearchAction)))
        field->setFocus(Qt::ShortcutFocusReason);
}

void MKKorvelHelpWC::changeZoom(int percent) {
    // Zero or negative percents are ignored; 150 sets a zoom of 1.5 and stores it.
    if (percent <= 0)
        return;
    m_helpView->setZoomType(0);
    m_helpView->setZoomValue(percent / 100.0);
    updateZoomTool(percent / 100.0);
}

void MKKorvelHelpWC::zoomIn() {
    // At the last zoom step ZoomInStep gives nothing and the zoom stays.
    if (const std::optional<double> zoom = ZoomInStep(m_helpView->zoomValue()))
        performZoom(*zoom);
}

void MKKorvelHelpWC::zoomOut() {
    if (const std::optional<double> zoom = ZoomOutStep(m_helpView->zoomValue()))
        performZoom(*zoom);
}

void MKKorvelHelpWC::performZoom(double zoom) {
    m_helpView->setZoomType(0);
    m_helpView->setZoomValue(zoom);
    updateZoomTool(zoom);
}

void MKKorvelHelpWC::updateZoomTool(double zoom) {
    const int percent = ZoomPercent(zoom);
    // The percent is stored even without a Zoom pop-up; a percent with no item of its own makes
    // findData answer -1, which leaves the pop-up with no item selected.
    HelpSettings::storeZoom(percent);
    if (auto* popup =
            qobject_cast<QComboBox*>(m_toolbar->viewForAction(QLatin1String(kChangeZoomAction))))
        popup->setCurrentIndex(popup->findData(percent));
}

void MKKorvelHelpWC::updateZoomTool() {
    updateZoomTool(m_helpView->zoomValue());
}

void MKKorvelHelpWC::updateNavTool() {
    // Every segment control tagged Navigate is updated: tab 0 for back, tab 1 for forward.
    for (const ToolbarTool& tool : m_toolbar->tools()) {
        auto* segments = qobject_cast<MKToolbarSegments*>(tool.view.data());
        if (!segments)
            continue;
        if (segments->barTag() == kNavigateSegments) {
            segments->setEnabledForTab(m_history.canGoBack(), 0);
            segments->setEnabledForTab(m_history.canGoForward(), 1);
        }
    }
}

void MKKorvelHelpWC::updateTopicTool() {
    for (const ToolbarTool& tool : m_toolbar->tools()) {
        auto* segments = qobject_cast<MKToolbarSegments*>(tool.view.data());
        if (!segments)
            continue;
        if (segments->barTag() == kTopicSegments) {
            // Tab 0 leads to the previous topic and tab 1 to the next; with 5 chapters and topic 4
            // shown, 5 < 5 fails and tab 1 is disabled.
            segments->setEnabledForTab(m_currentTopic > 0, 0);
            segments->setEnabledForTab(m_currentTopic + 1 < chapterCount(), 1);
        }
    }
}

QFont MKKorvelHelpWC::baseFont() const {
    // The base font comes from the character properties of style entry 0; without them it is a
    // default QFont.
    const PropertyRecord* chr = PropertiesAt(doc(), StyleEntryAt(doc(), 0).charProps);
    return chr ? FontForProperties(*chr) : QFont();
}

void MKKorvelHelpWC::changeFont(MKFontPanel* sender) {
    // Without a document or pane nothing changes, not even m_font.
    if (!m_document || doc()->paneCount == 0)
        return;
    const QFont current = baseFont();
    QFont font;
    if (sender) {
        font = sender->convertFont(current);
    } else {
        const std::optional<QFont> stored = StoredHelpFont();
        // With no panel and no stored help font nothing changes.
        if (!stored)
            return;
        font = *stored;
    }
    // A change of face alone (style or weight) is a change too.
    if (FontNameOf(font) != FontNameOf(current) ||
        HelpFontPoints(font) != HelpFontPoints(current)) {
        m_document->setBaseFont(font);
        // After the new font reflows the text, the view is set to start at the current topic's
        // first cp before the display is redrawn and its scroll limits are reset.
        CurrentPane(doc())->topCp = static_cast<int32_t>(topicStart(m_currentTopic));
        m_document->trashDisplay(m_helpView);
        m_helpView->setScrollLimits();
        // Only a font chosen in the panel is stored; the stored font applied again is not written
        // back.
        if (sender)
            StoreHelpFont(font);
    }
    // m_font is set even when the font matched the current one and the document was left as it
    // was.
    m_font = font;
}

void MKKorvelHelpWC::showFonts() {
    // The command toggles: a visible font panel is hidden instead of shown.
    if (MKFontPanel* panel = MKFontPanel::existingPanel(); panel && panel->isVisible()) {
        panel->hide();
        return;
    }
    MKFontPanel& panel = MKFontPanel::sharedFontPanel();
    panel.setDelegate(this);
    // The guide's base font is the font in use; a default QFont (no font
    // chosen or stored yet) names the desktop's family, not the guide's.
    panel.setPanelFont(m_document ? baseFont() : m_font);
    panel.orderFront();
}

void MKKorvelHelpWC::saveHelpFile() {
    // Beeps and asks nothing when the built-in guide's path is not a folder.
    if (!QFileInfo(BuiltInGuidePath()).isDir()) {
        SystemBeep();
        return;
    }
    // The folder dialog is window-modal and deletes itself when closed; only a chosen folder
    // reaches saveHelpFileInto, so cancelling does nothing.
    auto* dialog = new QFileDialog(this, saveFolderMessage());
    dialog->setObjectName(QStringLiteral("saveHelpFileDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    connect(dialog, &QFileDialog::fileSelected, this,
            [this](const QString& folder) { saveHelpFileInto(folder); });
    dialog->open();
}

QString MKKorvelHelpWC::saveHelpFileInto(const QString& folder) {
    // The copy is named after the application's display name followed by " Help".
    const std::optional<QString> copy = CopyGuideInto(
        BuiltInGuidePath(), folder, QStringLiteral("%1 Help").arg(AppInfo::displayName()));
    if (!copy) {
        SystemBeep();
        return {};
    }
    // When the copy cannot be revealed the window beeps, yet the copy exists and its path is still
    // answered.
    if (!Workspace::showItem(*copy))
        SystemBeep();
    return *copy;
}
