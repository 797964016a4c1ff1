#include "day/PimImageDialog.h"

#include "DateEntryList.h"
#include "DayIndex.h"
#include "HelpTopics.h"
#include "MKContextHelp.h"
#include "MKMnemonics.h"
#include "PimFields.h"
#include "PimPrefSettings.h"
#include "day/PimDayView.h"
#include "day/PimImageImport.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kWellSide = 256;

} // namespace

// The image view of the sheet: shows the current picture and takes a
// dropped or pasted one.
class PimImageWell : public QLabel {
public:
    explicit PimImageWell(PimImageDialog& dialog) : m_dialog(dialog) {
        setAcceptDrops(true);
        setFocusPolicy(Qt::StrongFocus);
        setAlignment(Qt::AlignCenter);
        setFixedSize(kWellSide, kWellSide);
        setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    }

protected:
    // A dropped file is always copied: a source that honours a move would
    // delete it. A drop not taken is refused, so the source keeps it.
    void dragEnterEvent(QDragEnterEvent* event) override { offerCopy(event); }
    void dragMoveEvent(QDragMoveEvent* event) override { offerCopy(event); }
    void dropEvent(QDropEvent* event) override {
        if (event->mimeData() && m_dialog.imageDidChange(*event->mimeData())) {
            event->setDropAction(Qt::CopyAction);
            event->accept();
        } else {
            event->ignore();
        }
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->matches(QKeySequence::Delete) || event->key() == Qt::Key_Backspace) {
            m_dialog.deleteImage();
            return;
        }
        QLabel::keyPressEvent(event);
    }

private:
    static void offerCopy(QDropEvent* event) {
        if (event->mimeData() && PimDayView::hasPictureType(*event->mimeData())) {
            event->setDropAction(Qt::CopyAction);
            event->accept();
        } else {
            event->ignore();
        }
    }

    PimImageDialog& m_dialog;
};

PimImageDialog* PimImageDialog::editImage(PimDayView& dayView) {
    auto* dialog = new PimImageDialog(dayView.dayIndex(), dayView.window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<PimDayView> view(&dayView);
    connect(dialog, &QDialog::finished, &dayView, [view](int result) {
        if (view)
            view->imageEditEnded(result);
    });
    dialog->open();
    return dialog;
}

PimImageDialog::PimImageDialog(int32_t dayIndex, QWidget* parent)
    : QDialog(parent), m_dayIndex(dayIndex) {
    setWindowModality(Qt::WindowModal);
    setWindowTitle(tr("Picture"));
    if (const PimDateEntry* entry = dateEntries().findDay(dayIndex); entry && entry->imagePath()) {
        m_originalImage = MKImage::createWithContentsOfFile(*entry->imagePath());
        m_currentImage = m_originalImage;
    }

    m_label = new QLabel(titleForDay(dayIndex), this);
    m_imageView = new PimImageWell(*this);
    m_refusal = new QLabel(this);
    m_refusal->setWordWrap(true);
    m_refusal->setMaximumWidth(kWellSide * 3 / 2);
    m_refusal->hide();
    auto* choose = new QPushButton(tr("Choo&se…"), this);
    auto* remove = new QPushButton(tr("&Remove"), this);
    connect(choose, &QPushButton::clicked, this, &PimImageDialog::addFile);
    connect(remove, &QPushButton::clicked, this, &PimImageDialog::deleteImage);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &PimImageDialog::handleOK);
    connect(buttons, &QDialogButtonBox::rejected, this, &PimImageDialog::handleCancel);
    GiveStandardMnemonics(buttons);
    AddHelpButton(buttons, HelpTopic::Pictures);

    auto* side = new QVBoxLayout;
    side->addWidget(choose);
    side->addWidget(remove);
    side->addStretch();
    auto* middle = new QHBoxLayout;
    middle->addWidget(m_imageView);
    middle->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addLayout(middle);
    layout->addWidget(m_refusal);
    layout->addWidget(buttons);
    showCurrentImage();
}

PimImageDialog::~PimImageDialog() = default;

QString PimImageDialog::titleForDay(int32_t dayIndex) {
    return tr("Picture for %1 %2, %3")
        .arg(monthName(MonthOfDayIndex(dayIndex)))
        .arg(DayOfDayIndex(dayIndex))
        .arg(YearOfDayIndex(dayIndex));
}

QString PimImageDialog::labelText() const {
    return m_label->text();
}

void PimImageDialog::addFile() {
    auto* chooser = new QFileDialog(this, tr("Choose a Picture"));
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    chooser->setWindowModality(Qt::WindowModal);
    chooser->setFileMode(QFileDialog::ExistingFile);
    chooser->setOption(QFileDialog::DontUseNativeDialog);
    chooser->setDirectory(
        ChooserFolder(PimDirectPref::PictureFolder, QStandardPaths::PicturesLocation));
    QStringList patterns;
    for (const QString& extension : MKImage::fileExtensions())
        patterns.append(QStringLiteral("*.") + extension);
    chooser->setNameFilter(tr("Pictures (%1)").arg(patterns.join(u' ')));
    connect(chooser, &QFileDialog::fileSelected, this, &PimImageDialog::takeFile);
    chooser->open();
}

void PimImageDialog::takeFile(const QString& path) {
    RememberChooserFolder(PimDirectPref::PictureFolder, path);
    take(PictureFromFile(path));
}

bool PimImageDialog::imageDidChange(const QMimeData& data) {
    return take(PictureFromMimeData(data));
}

bool PimImageDialog::take(BroughtPicture brought) {
    if (!brought.image) {
        m_refusal->setText(brought.refusal);
        m_refusal->show();
        return false;
    }
    m_refusal->hide();
    m_currentImage = std::move(brought.image);
    showCurrentImage();
    return true;
}

QString PimImageDialog::refusalText() const {
    return m_refusal->isHidden() ? QString() : m_refusal->text();
}

void PimImageDialog::deleteImage() {
    m_refusal->hide();
    m_currentImage.reset();
    showCurrentImage();
}

void PimImageDialog::handleOK() {
    // Any choice counts as a change, even of the same picture.
    if (m_currentImage != m_originalImage)
        m_imageChanged = ImportImage(m_dayIndex, m_currentImage.get());
    done(QDialog::Accepted);
}

void PimImageDialog::handleCancel() {
    done(QDialog::Rejected);
}

void PimImageDialog::keyPressEvent(QKeyEvent* event) {
    // Whichever control has the keyboard, a paste is meant for the picture.
    if (event->matches(QKeySequence::Paste)) {
        if (const QMimeData* data = QApplication::clipboard()->mimeData())
            imageDidChange(*data);
        return;
    }
    QDialog::keyPressEvent(event);
}

void PimImageDialog::showCurrentImage() {
    if (!m_currentImage || m_currentImage->bitmap().isNull()) {
        m_imageView->setPixmap(QPixmap());
        m_imageView->setText(tr("No Picture"));
        return;
    }
    const QImage fitted = m_currentImage->bitmap().scaled(
        m_imageView->contentsRect().size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    m_imageView->setPixmap(QPixmap::fromImage(fitted));
}
