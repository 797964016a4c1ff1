#include "day/PimImageDialog.h"

#include "DateEntryList.h"
#include "DayIndex.h"
#include "HelpTopics.h"
#include "MKContextHelp.h"
#include "MKDialogMnemonics.h"
#include "PimFields.h"
#include "PimPrefSettings.h"
#include "day/PimDayView.h"
#include "day/PimImageImport.h"
#include "day/PimPictureReading.h"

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
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

constexpr int kWellSide = 256;

} // namespace

// The image view of the sheet: shows the current picture and takes a
// dropped or pasted one.
class PimImageWell : public QLabel {
public:
    explicit PimImageWell(PimImageDialog& dialog) : QLabel(&dialog), m_dialog(dialog) {
        setAcceptDrops(true);
        setFocusPolicy(Qt::StrongFocus);
        setAlignment(Qt::AlignCenter);
        setFixedSize(kWellSide, kWellSide);
        setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    }

protected:
    // A dropped file is always copied: a source that honours a move would
    // delete it. A drop not taken, or one whose source offers no copy, is
    // refused, so the source keeps it.
    void dragEnterEvent(QDragEnterEvent* event) override { offerCopy(event); }
    void dragMoveEvent(QDragMoveEvent* event) override { offerCopy(event); }
    void dropEvent(QDropEvent* event) override {
        if (PimDayView::offersPictureCopy(*event) && m_dialog.imageDidChange(*event->mimeData())) {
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
        if (PimDayView::offersPictureCopy(*event)) {
            event->setDropAction(Qt::CopyAction);
            event->accept();
        } else {
            event->ignore();
        }
    }

    PimImageDialog& m_dialog;
};

namespace {

// The line under the well that says why a picture was not taken. Its width
// is fixed, so the height its words need is known: its least height is that,
// and a sentence wrapping to two lines or more has the room for them at any
// font, instead of being squeezed over the well.
class PimRefusalLine : public QLabel {
public:
    explicit PimRefusalLine(QWidget* parent) : QLabel(parent) {
        setWordWrap(true);
        setFixedWidth(kWellSide * 3 / 2);
    }

    QSize minimumSizeHint() const override {
        const QSize hint = QLabel::minimumSizeHint();
        return {hint.width(), std::max(hint.height(), heightForWidth(maximumWidth()))};
    }
};

} // namespace

PimImageDialog* PimImageDialog::editImage(PimDayView& dayView) {
    const PimDateEntry* entry = dateEntries().findDay(dayView.dayIndex());
    const QImage shown = entry && entry->imagePath() ? dayView.pictureReadFrom(*entry->imagePath())
                                                     : QImage();
    auto* dialog = new PimImageDialog(dayView.dayIndex(), dayView.window(), shown);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<PimDayView> view(&dayView);
    connect(dialog, &QDialog::finished, &dayView, [view](int result) {
        if (view)
            view->imageEditEnded(result);
    });
    dialog->open();
    return dialog;
}

PimImageDialog::PimImageDialog(int32_t dayIndex, QWidget* parent, const QImage& shown)
    : QDialog(parent), m_dayIndex(dayIndex) {
    setWindowModality(Qt::WindowModal);
    setWindowTitle(tr("Picture"));
    if (const PimDateEntry* entry = dateEntries().findDay(dayIndex); entry && entry->imagePath()) {
        m_originalImage = shown.isNull() ? MKImage::createWithContentsOfFile(*entry->imagePath())
                                         : MKImage::createWithCGImage(shown, QSizeF());
        m_currentImage = m_originalImage;
    }

    m_label = new QLabel(titleForDay(dayIndex), this);
    m_imageView = new PimImageWell(*this);
    m_imageView->setObjectName(QStringLiteral("well"));
    m_refusal = new PimRefusalLine(this);
    m_refusal->setObjectName(QStringLiteral("refusal"));
    m_refusal->hide();
    auto* choose = new QPushButton(tr("Choo&se…"), this);
    auto* remove = new QPushButton(tr("&Remove"), this);
    connect(choose, &QPushButton::clicked, this, &PimImageDialog::addFile);
    connect(remove, &QPushButton::clicked, this, &PimImageDialog::deleteImage);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &PimImageDialog::handleOK);
    connect(buttons, &QDialogButtonBox::rejected, this, &PimImageDialog::handleCancel);
    m_ok = buttons->button(QDialogButtonBox::Ok);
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
    m_fromChooser = true;
    if (IsLargePicture(path))
        startReading(path);
    else
        take(PictureFromFile(path));
}

bool PimImageDialog::imageDidChange(const QMimeData& data) {
    m_fromChooser = false;
    const std::optional<QString> file = PictureFileOf(data);
    if (file && IsLargePicture(*file)) {
        startReading(*file);
        return true;
    }
    PastedPicture pasted = PastedPictureOf(data);
    if (IsLargePicture(pasted)) {
        startReading(std::move(pasted));
        return true;
    }
    return take(PictureFromMimeData(data, pasted));
}

void PimImageDialog::startReading(PimPictureReading::Source source) {
    // The picture brought last is the one the person means.
    m_reading =
        std::make_unique<PimPictureReading>(std::move(source), [this](BroughtPicture brought) {
            endReading();
            take(std::move(brought));
        });
    const QString name = m_reading->fileName();
    m_refusal->setText(name.isEmpty() ? tr("Reading the picture…")
                                      : tr("Reading \"%1\"…").arg(name));
    m_refusal->show();
    m_ok->setEnabled(false);
}

void PimImageDialog::endReading() {
    m_reading.reset();
    m_refusal->hide();
    m_ok->setEnabled(true);
}

bool PimImageDialog::take(BroughtPicture brought) {
    if (m_reading)
        endReading();
    const bool chosen = std::exchange(m_fromChooser, false);
    if (!brought.image) {
        m_refusal->setText(brought.refusal);
        m_refusal->show();
        return false;
    }
    m_refusal->hide();
    m_currentImage = std::move(brought.image);
    showCurrentImage();
    if (chosen) {
        // The chooser gives the keyboard back to Choose… as it closes.
        QTimer::singleShot(0, m_ok, [ok = QPointer<QPushButton>(m_ok)] {
            if (ok && ok->isEnabled())
                ok->setFocus(Qt::OtherFocusReason);
        });
    }
    return true;
}

QString PimImageDialog::refusalText() const {
    return m_refusal->isHidden() || m_reading ? QString() : m_refusal->text();
}

void PimImageDialog::deleteImage() {
    if (m_reading)
        endReading();
    m_refusal->hide();
    m_currentImage.reset();
    showCurrentImage();
}

void PimImageDialog::handleOK() {
    if (m_reading)
        return;
    // Any choice counts as a change, even of the same picture. A picture
    // that cannot be stored keeps the sheet open, saying why.
    if (m_currentImage != m_originalImage) {
        QString refusal;
        m_imageChanged = ImportImage(m_dayIndex, m_currentImage.get(), &refusal);
        if (!m_imageChanged) {
            m_refusal->setText(refusal);
            m_refusal->show();
            return;
        }
    }
    done(QDialog::Accepted);
}

void PimImageDialog::handleCancel() {
    done(QDialog::Rejected);
}

void PimImageDialog::done(int result) {
    // Whichever way the sheet ends (OK, Cancel, Escape), a picture still
    // being read is not wanted any more.
    m_reading.reset();
    QDialog::done(result);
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
        m_imageView->setAccessibleName(QString());
        return;
    }
    // A picture has no words of its own for a reader.
    m_imageView->setAccessibleName(tr("Picture"));
    const QImage fitted = m_currentImage->bitmap().scaled(
        m_imageView->contentsRect().size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    m_imageView->setPixmap(QPixmap::fromImage(fitted));
}
