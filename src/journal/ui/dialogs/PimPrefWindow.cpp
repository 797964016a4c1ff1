/*
 * Builds the single Preferences window and keeps its controls in step with the shared
 * PimPrefController. showPreferences makes the window once and keeps it in a QPointer that clears
 * when it is deleted. Each show runs showSettings, which copies the stored values into the
 * switches, combo boxes, colour swatches and font sample. Each control's handler writes its value
 * straight into the controller, redraws or notifies the journal where that setting needs it, then
 * saves the settings file. Colours go through one reused QColorDialog and the print font through
 * the shared MKFontPanel with this window as its delegate; closing the window hides both.
 */
#include "dialogs/PimPrefWindow.h"

#include "Fonts.h"
#include "HelpTopics.h"
#include "MKAttributedString.h"
#include "fields/MKColorNames.h"
#include "fields/MKFontPanel.h"
#include "NotificationCenter.h"
#include "PimNotifications.h"
#include "PimPrefController.h"
#include "dialogs/PimHelp.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Used both for the pixmap swatchIcon draws and for the tool button's icon size, so the swatch is
// shown without scaling.
constexpr QSize kSwatchSize(36, 16);
constexpr int kFontDisplayHeight = 64;

// Completion styles in the order the menu lists them; a stored style beyond
// these is type-ahead too.
constexpr int kCompletionTypeAhead = 2;

// Pairs a colour setting with its label; the label is only marked for translation here and
// translated with tr where it is shown.
struct ColourControl {
    PimPref pref;
    const char* label;
};

// The order gives the rows of the colour grid; resetColors re-shows these settings, and showColor
// looks up its accessible name here.
constexpr ColourControl kColourControls[] = {
    {PimPref::SelectionColor, QT_TRANSLATE_NOOP("PimPrefWindow", "Current day")},
    {PimPref::EntryBackColor, QT_TRANSLATE_NOOP("PimPrefWindow", "Other days")},
    {PimPref::DateBackColor, QT_TRANSLATE_NOOP("PimPrefWindow", "Date")},
    {PimPref::TextBackColor, QT_TRANSLATE_NOOP("PimPrefWindow", "Field text")},
    {PimPref::FocusColor, QT_TRANSLATE_NOOP("PimPrefWindow", "Field being edited")},
    {PimPref::FindColor, QT_TRANSLATE_NOOP("PimPrefWindow", "Found text")},
    {PimPref::AcronymColor, QT_TRANSLATE_NOOP("PimPrefWindow", "Acronyms")},
    {PimPref::MultiDayColor, QT_TRANSLATE_NOOP("PimPrefWindow", "Events over several days")},
};

// A function-local static, so the pointer exists at first use. The QPointer turns null once the
// window is deleted (at quit or by ResetPrefWindow), and showPreferences then makes a new window.
QPointer<PimPrefWindow>& windowSlot() {
    static QPointer<PimPrefWindow> window;
    return window;
}

PimPrefController& prefWindowPrefs() {
    return PimPrefController::sharedInstance();
}

// Index into m_switches and m_swatches; each PimPref used here must be below kPimPrefCount, the
// size of those arrays.
std::size_t slot(PimPref pref) {
    return static_cast<std::size_t>(pref);
}

// White goes down first, so a translucent colour shows over white. The outline rect is shrunk by
// one pixel on the right and bottom so it stays inside the pixmap: for 36×16 it runs from 0 to 35
// across and from 0 to 15 down.
QIcon swatchIcon(const QColor& color) {
    QPixmap pixmap(kSwatchSize);
    pixmap.fill(Qt::white);
    QPainter painter(&pixmap);
    painter.fillRect(pixmap.rect(), color);
    painter.setPen(Qt::darkGray);
    painter.drawRect(pixmap.rect().adjusted(0, 0, -1, -1));
    return QIcon(pixmap);
}

} // namespace

void PimPrefWindow::showPreferences() {
    QPointer<PimPrefWindow>& window = windowSlot();
    if (!window) {
        window = new PimPrefWindow;
        // The window lives for the run, but not past the application object.
        connect(qApp, &QCoreApplication::aboutToQuit, window, &QObject::deleteLater);
    }
    // Showing the window runs showEvent, so the controls reread the store each time the window
    // comes back.
    window->show();
    window->raise();
    window->activateWindow();
}

PimPrefWindow* PimPrefWindow::existingWindow() {
    return windowSlot();
}

PimPrefWindow::PimPrefWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle(tr("Preferences"));
    // Closing this window never ends the application, even when it is the last one shown.
    setAttribute(Qt::WA_QuitOnClose, false);

    auto* left = new QVBoxLayout;
    left->addWidget(makeGeneralBox());
    left->addWidget(makeTypingBox());
    left->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(makeColourBox());
    right->addWidget(makePrintFontBox());
    right->addStretch();
    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);

    // These widgets have no parent yet; they become children of the window when `layout` is set on
    // it below.
    auto* closeButton = new QPushButton(tr("C&lose"));
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
    m_helpButton = new QPushButton(tr("&Help"));
    connect(m_helpButton, &QPushButton::clicked, this,
            [] { showHelpTopic(HelpTopic::Preferences); });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_helpButton);
    buttons->addStretch();
    buttons->addWidget(closeButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addLayout(buttons);

    // The menu bar belongs to the journal window, so its shortcuts do not
    // reach this window; closing is offered here as well (quitting reaches
    // every window).
    for (const QKeySequence& keys :
         {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)})
        connect(new QShortcut(keys, this), &QShortcut::activated, this, &QWidget::close);
}

QCheckBox* PimPrefWindow::addSwitch(PimPref pref, const QString& label, bool redraws) {
    auto* box = new QCheckBox(label);
    // The control can then be found by the key of its setting.
    box->setObjectName(PrefKey(pref));
    // `clicked` comes from the user only, not from showing the stored value.
    connect(box, &QCheckBox::clicked, this, [this, pref, redraws](bool on) {
        prefWindowPrefs().setBoolValue(pref, on);
        if (redraws)
            redrawJournal();
        // Only the sort switch posts this notification; the other switches affect the journal
        // through redraws or not at all.
        if (pref == PimPref::SortDescending)
            NotificationCenter::defaultCenter().post(QString::fromLatin1(kSortOrderNotification));
        storeSettings();
    });
    // Recorded so that showSettings can set the switch from the store.
    m_switches[slot(pref)] = box;
    return box;
}

QWidget* PimPrefWindow::makeGeneralBox() {
    auto* group = new QGroupBox(tr("Journal"));
    auto* form = new QFormLayout(group);
    form->addRow(addSwitch(PimPref::SortDescending, tr("List the newest days first"), false));
    form->addRow(
        addSwitch(PimPref::ShowAllNewFields, tr("Show every field of a new entry"), false));
    form->addRow(addSwitch(PimPref::ShowAcronyms, tr("Show acronyms in colour"), true));
    form->addRow(addSwitch(PimPref::ShowEmptyPicture,
                           tr("Show \u201cNo Picture\u201d on days without one"), true));
    form->addRow(
        addSwitch(PimPref::ImportLibrary, tr("Read the book library with the journal"), false));
    // The library is read with the journal, once, when the program starts.
    auto* libraryNote = new QLabel(tr("Takes effect the next time Duderud starts."));
    libraryNote->setObjectName(QStringLiteral("libraryNote"));
    QFont small = libraryNote->font();
    // For example, a 10-point font becomes 8.5 points.
    small.setPointSizeF(small.pointSizeF() * 0.85);
    libraryNote->setFont(small);
    // The left margin indents the note under the switch's text.
    libraryNote->setContentsMargins(24, 0, 0, 0);
    // addSwitch has just stored this switch, so the lookup is never null.
    m_switches[slot(PimPref::ImportLibrary)]->setToolTip(libraryNote->text());
    form->addRow(libraryNote);

    m_dateOrder = new QComboBox;
    m_dateOrder->setObjectName(PrefKey(PimPref::BritishDates));
    m_dateOrder->addItems({tr("Month / Day / Year"), tr("Day / Month / Year")});
    // `activated` fires only on a user's choice, not on the setCurrentIndex in showSettings, so
    // showing a stored value writes nothing back. Index 1 is Day / Month / Year, the British
    // order.
    connect(m_dateOrder, &QComboBox::activated, this, [this](int index) {
        prefWindowPrefs().setBritishDates(index == 1);
        changeDateFormat();
        storeSettings();
    });
    form->addRow(tr("Date order:"), m_dateOrder);

    m_completion = new QComboBox;
    m_completion->setObjectName(PrefKey(PimPref::AutoCompleteStyle));
    m_completion->addItems({tr("None"), tr("Completion list"), tr("Type-ahead")});
    // The index is stored as the style: 0 for none, 1 for the completion list, 2 for type-ahead.
    connect(m_completion, &QComboBox::activated, this, [this](int index) {
        prefWindowPrefs().setAutoCompleteStyle(index);
        storeSettings();
    });
    form->addRow(tr("Completion while typing:"), m_completion);
    return group;
}

QWidget* PimPrefWindow::makeTypingBox() {
    auto* group = new QGroupBox(tr("Spelling and substitutions"));
    auto* column = new QVBoxLayout(group);
    column->addWidget(addSwitch(PimPref::CheckSpelling, tr("Check spelling while typing"), false));
    column->addWidget(
        addSwitch(PimPref::AutoSpellingCorrections, tr("Correct spelling automatically"), false));
    column->addWidget(addSwitch(PimPref::SubstituteQuotes, tr("Smart quotes"), false));
    column->addWidget(addSwitch(PimPref::SubstituteDashes, tr("Smart dashes"), false));
    column->addWidget(addSwitch(PimPref::SmartEdit, tr("Smart copy and paste"), false));
    column->addWidget(addSwitch(PimPref::AutoTextReplacement, tr("Text replacement"), false));
    return group;
}

QWidget* PimPrefWindow::makeColourBox() {
    auto* group = new QGroupBox(tr("Colours"));
    auto* grid = new QGridLayout(group);
    int row = 0;
    // One row per colour setting: with the eight listed, the swatches fill rows 0 to 7 and the
    // reset button takes row 8, spanning both columns.
    for (const ColourControl& control : kColourControls) {
        auto* swatch = new QToolButton;
        swatch->setObjectName(PrefKey(control.pref));
        swatch->setIconSize(kSwatchSize);
        swatch->setAutoRaise(true);
        const PimPref pref = control.pref;
        // `pref` is a local copy captured by value, so each swatch's lambda keeps its own setting.
        connect(swatch, &QToolButton::clicked, this, [this, pref] { chooseColor(pref); });
        m_swatches[slot(pref)] = swatch;
        grid->addWidget(new QLabel(tr(control.label)), row, 0);
        grid->addWidget(swatch, row, 1);
        ++row;
    }
    auto* reset = new QPushButton(tr("Default Colours"));
    reset->setObjectName(QStringLiteral("resetColors"));
    connect(reset, &QPushButton::clicked, this, &PimPrefWindow::resetColors);
    grid->addWidget(reset, row, 0, 1, 2, Qt::AlignRight);
    return group;
}

QWidget* PimPrefWindow::makePrintFontBox() {
    auto* group = new QGroupBox(tr("Print font"));
    auto* column = new QVBoxLayout(group);
    m_fontDisplay = new QTextEdit;
    m_fontDisplay->setReadOnly(true);
    m_fontDisplay->setFixedHeight(kFontDisplayHeight);
    column->addWidget(m_fontDisplay);
    auto* select = new QPushButton(tr("Select\u2026"));
    select->setObjectName(PrefKey(PimPref::PrintFont));
    connect(select, &QPushButton::clicked, this, &PimPrefWindow::selectFont);
    column->addWidget(select, 0, Qt::AlignRight);
    return group;
}

void PimPrefWindow::showSettings() {
    // Walks every declared setting, but only the ones with a switch or a swatch are shown here.
    // The combo boxes and the font are set after the loop.
    for (const PimPrefDeclaration& declaration : g_prefDeclarations) {
        if (QCheckBox* box = m_switches[slot(declaration.pref)])
            box->setChecked(prefWindowPrefs().boolValue(declaration.pref));
        if (m_swatches[slot(declaration.pref)])
            showColor(declaration.pref);
    }
    m_dateOrder->setCurrentIndex(prefWindowPrefs().britishDates() ? 1 : 0);
    const int32_t style = prefWindowPrefs().autoCompleteStyle();
    // Stored styles 0 and 1 map straight to their menu rows; any other value, such as 5 or -1,
    // shows as Type-ahead at index 2.
    m_completion->setCurrentIndex(style == 0 || style == 1 ? style : kCompletionTypeAhead);
    showFontDescription();
}

void PimPrefWindow::showColor(PimPref pref) {
    const QColor color = prefWindowPrefs().colorValue(pref);
    // Callers pass only colour settings that have a swatch: showSettings checks first, and
    // resetColors and changeColor reach only kColourControls entries.
    QToolButton* swatch = m_swatches[slot(pref)];
    swatch->setIcon(swatchIcon(color));
    // A screen reader says what the swatch colours and in which colour.
    for (const ColourControl& control : kColourControls) {
        if (control.pref == pref)
            swatch->setAccessibleName(
                tr("%1: %2").arg(tr(control.label), SpokenColorName(color)));
    }
}

void PimPrefWindow::redrawJournal() {
    PimPrefController::redrawJournal();
}

void PimPrefWindow::resetColors() {
    // The controller restores the stored colours; the loop then redraws every swatch from the new
    // values.
    prefWindowPrefs().resetColors();
    for (const ColourControl& control : kColourControls)
        showColor(control.pref);
    storeSettings();
}

void PimPrefWindow::storeSettings() {
    // Written as they change, so that a crash loses none of them.
    prefWindowPrefs().savePreferences();
}

void PimPrefWindow::changeDateFormat() {
    // Posted with no sender and with the reset key set to true in the user info.
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kLayoutEntriesNotification),
                                             nullptr,
                                             {{QString::fromLatin1(kLayoutResetKey), true}});
}

void PimPrefWindow::chooseColor(PimPref pref) {
    // Made once and parented to the window, so the same dialog serves every swatch and is deleted
    // with the window.
    if (!m_colorDialog) {
        m_colorDialog = new QColorDialog(this);
        // The same dialog on every desktop; opacity is part of a stored colour.
        m_colorDialog->setOptions(QColorDialog::ShowAlphaChannel |
                                  QColorDialog::DontUseNativeDialog);
    }
    // Drops the connection from the last swatch opened. Without this, a choice would also change
    // each colour chosen before.
    disconnect(m_colorDialog, &QColorDialog::colorSelected, this, nullptr);
    connect(m_colorDialog, &QColorDialog::colorSelected, this,
            [this, pref](const QColor& color) { changeColor(pref, color); });
    m_colorDialog->setCurrentColor(prefWindowPrefs().colorValue(pref));
    // open() does not block; the choice arrives later through colorSelected.
    m_colorDialog->open();
}

void PimPrefWindow::changeColor(PimPref pref, const QColor& color) {
    // The order is store, show the swatch, redraw the journal, then write the file.
    prefWindowPrefs().setColorValue(pref, color);
    showColor(pref);
    redrawJournal();
    storeSettings();
}

void PimPrefWindow::selectFont() {
    MKFontPanel& panel = MKFontPanel::sharedFontPanel();
    // As delegate, this window gets the panel's choices through changeFont(MKFontPanel*) until
    // closeEvent clears it.
    panel.setDelegate(this);
    panel.setPanelFont(prefWindowPrefs().printFont());
    panel.orderFront();
}

void PimPrefWindow::changeFont(MKFontPanel* sender) {
    // The panel applies its change to the current print font, and the result becomes the new print
    // font.
    changeFont(sender->convertFont(prefWindowPrefs().printFont()));
}

void PimPrefWindow::changeFont(const QFont& chosen) {
    prefWindowPrefs().setPrintFont(chosen);
    showFontDescription();
    // Metrics are computed again after the font is stored, so they are measured with the new font.
    prefWindowPrefs().recomputePrintMetrics();
    storeSettings();
}

void PimPrefWindow::showFontDescription() {
    const QFont& font = prefWindowPrefs().printFont();
    // A 12-point font reads "<name> 12.0 point", since the size always shows one decimal.
    const QString description =
        QStringLiteral("%1 %2 point")
            .arg(FontDisplayName(font), QString::asprintf("%.1f", FontPointSize(font)));
    const std::optional<MKAttributedString> text =
        attributedStringFromString(description, font, kAlignCenterCode, std::nullopt);
    // The old text is cleared, then the new text is inserted at the start under a block format
    // with the string's alignment and a char format with its font and colour.
    m_fontDisplay->clear();
    QTextCursor cursor(m_fontDisplay->document());
    QTextBlockFormat block;
    block.setAlignment(text->paragraph.alignment);
    cursor.setBlockFormat(block);
    QTextCharFormat characters;
    characters.setFont(text->font);
    characters.setForeground(text->color);
    cursor.insertText(text->string, characters);
}

void PimPrefWindow::closeEvent(QCloseEvent* event) {
    // An accepted close only hides the window (it is not deleted on close);
    // the dialogs it opened go with it. Refusing the close would also refuse
    // it to the application, whose quit closes every window first.
    MKFontPanel* panel = MKFontPanel::existingPanel();
    // The panel is let go only when this window is its delegate, so a panel serving another
    // delegate stays open.
    if (panel && panel->delegate() == this) {
        panel->setDelegate(nullptr);
        panel->hide();
    }
    if (m_colorDialog)
        m_colorDialog->reject();
    event->accept();
}

void PimPrefWindow::showEvent(QShowEvent* event) {
    // The controls are filled before the base class shows the window, so they appear with the
    // current values.
    showSettings();
    QWidget::showEvent(event);
}

void ResetPrefWindow() {
    // After the delete the QPointer is null, and deleting a null pointer when no window exists
    // does nothing.
    delete windowSlot().data();
}
