// The picture sheet of a day: shows the day's picture and lets the user
// choose another from a file, drop or paste one, or remove it. OK stores the
// change as the day's picture (undoable as "Change Picture"); Cancel leaves
// the day as it was.
#pragma once

#include "MKImage.h"
#include "day/PimImageImport.h"
#include "day/PimPictureReading.h"

#include <QDialog>

#include <cstdint>
#include <memory>

class PimDayView;
class QKeyEvent;
class QLabel;
class QMimeData;
class PimImageWell;
class QPushButton;

class PimImageDialog : public QDialog {
public:
    // Opens the sheet for the day view's day on the day view's window; when
    // it ends, the day view hears of it (imageEditEnded) and the sheet goes.
    static PimImageDialog* editImage(PimDayView& dayView);

    // `shown` is the day's picture as its day view has read it to draw it,
    // so the sheet need not decode the file again; the file is read when it
    // is null.
    PimImageDialog(int32_t dayIndex, QWidget* parent, const QImage& shown = {});
    ~PimImageDialog() override;

    // "Picture for March 5, 2023".
    static QString titleForDay(int32_t dayIndex);

    int32_t dayIndex() const { return m_dayIndex; }
    // The picture as the user has left it; null for none.
    const MKImage* currentImage() const { return m_currentImage.get(); }
    // Whether OK stored a change.
    bool imageChanged() const { return m_imageChanged; }
    QString labelText() const;

    // Opens a file chooser as a sheet on the dialog; a chosen picture
    // becomes the current one, a file that is no picture changes nothing
    // but the line under the picture that says why.
    void addFile();
    // Takes the picture in `data` (a dropped or pasted image, or a local
    // file); false, with that line, when there is none. A large picture
    // file is read off the window's thread: true once its reading started.
    bool imageDidChange(const QMimeData& data);
    // Why the last picture brought was not taken; empty once one was, and
    // while one is read.
    QString refusalText() const;
    // Whether a large picture is being read off the window's thread: the
    // line under the picture says so, the cursor is busy and OK waits;
    // Cancel or Escape abandons the reading with the sheet.
    bool isReading() const { return m_reading != nullptr; }
    // No picture.
    void deleteImage();
    void handleOK();
    void handleCancel();

    // However the sheet ends, a reading still going on is abandoned.
    void done(int result) override;

protected:
    // Ctrl+V takes the clipboard's picture.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void takeFile(const QString& path);
    void startReading(PimPictureReading::Source source);
    void endReading();
    bool take(BroughtPicture brought);
    void showCurrentImage();

    int32_t m_dayIndex;
    std::shared_ptr<MKImage> m_originalImage;
    std::shared_ptr<MKImage> m_currentImage;
    bool m_imageChanged = false;
    QLabel* m_label = nullptr;
    QLabel* m_refusal = nullptr;
    PimImageWell* m_imageView = nullptr;
    QPushButton* m_ok = nullptr;
    std::unique_ptr<PimPictureReading> m_reading;
    // The picture being brought comes from the chooser: once it is taken
    // the keyboard goes to OK, so the next Return keeps it.
    bool m_fromChooser = false;
};
