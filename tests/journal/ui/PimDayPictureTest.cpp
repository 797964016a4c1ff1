/*
 * Checks how a picture becomes a day's: scaling to fit 512, a private JPEG in an import folder, an
 * undoable change, the move into g_picturesPath on save, and deletion of old files only once the
 * backup no longer names them. The DayPicture fixture starts the app with an empty journal of
 * three days, sorted ascending, every field shown and the first day current in the year view, and
 * clears undo and the dirty and check-deleted flags last so each test sees only its own changes.
 * Pictures arrive by ImportImage, paste, drops on a PimDayView and the PimImageDialog sheet;
 * refusals must raise one alert on the day or one refusal line on the sheet. Large pictures are
 * read off the window's thread under a busy cursor, and the tests check that events are handled
 * meanwhile and that Escape or Cancel abandons the reading.
 */
#include "DateEntryList.h"
#include "JournalAppFixture.h"
#include "JournalState.h"
#include "MKMemory.h"
#include "MKUndoManager.h"
#include "PictureFiles.h"
#include "PimFields.h"
#include "PimPrefController.h"
#include "PimViewModes.h"
#include "Responder.h"
#include "day/PimDayView.h"
#include "day/PimImageDialog.h"
#include "day/PimImageImport.h"
#include "list/PimDayContainerView.h"
#include "list/PimScrollView.h"
#include "window/PimAppController.h"
#include "window/PimJournalWindow.h"
#include "window/PimWindowController.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QUrl>

#include <functional>

namespace {

// Encodes a solid-colour RGB32 image of the given size as PNG bytes in memory, used as file
// contents, clipboard data and import input.
QByteArray png(QSize size, QColor colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return bytes;
}

// Puts the bytes under "image/png", as a paste or a byte drop carries them.
std::unique_ptr<QMimeData> imageData(QSize size, QColor colour) {
    auto data = std::make_unique<QMimeData>();
    data->setData(QStringLiteral("image/png"), png(size, colour));
    return data;
}

// A started program showing the year 2021, whose journal holds 1, 5 and 10
// March, with 1 March current and every field shown.
class DayPicture : public JournalApp {
protected:
    // Days are inserted before g_dayIndex and the year view are set, so the view has day views for
    // all three; clearing undo and the flags afterwards hides the setup's own changes from each
    // test.
    void SetUp() override {
        JournalApp::SetUp();
        ASSERT_TRUE(startWithEmptyJournal());
        for (const int32_t day : {20210301, 20210305, 20210310})
            dateEntries().insert(std::make_unique<PimDateEntry>(day));
        PimPrefController::sharedInstance().setSortDescending(false);
        controller().setFieldMask(0);
        g_dayIndex = 20210301;
        controller().setView(kViewYear);
        MKUndoManager::sharedInstance().clearUndo();
        g_dirty = false;
        g_checkDeletedImages = false;
    }

    // nullopt both for a day missing from the journal and for a day without a picture.
    static std::optional<QString> picture(int32_t day) {
        const PimDateEntry* entry = dateEntries().findDay(day);
        return entry ? entry->imagePath() : std::nullopt;
    }
    // A null QImage when there is no picture; otherwise the stored file decoded from disk.
    static QImage pictureImage(int32_t day) {
        const std::optional<QString> path = picture(day);
        return path ? QImage(*path) : QImage();
    }
    // The MKImage is built from PNG bytes with a zero size; false covers both a failed build and
    // ImportImage's refusal.
    static bool import(int32_t day, QSize size, QColor colour) {
        auto image = MKImage::createWithData(png(size, colour), QSizeF(0, 0));
        return image && ImportImage(day, image.get());
    }
    // Drops a large picture of 6000 × 4000 on 1 March's view: it is read
    // off the window's thread under a busy cursor while the window answers
    // events, then becomes the day's picture, undoable.
    static void dropAndReadInTheBackground(PimDayView* view, const QMimeData& data) {
        // Posted before the reading starts, so handled before its picture.
        bool answeredWhileReading = false;
        // The queued call runs only when the event loop turns, which QTRY does while waiting, so a
        // true value shows events were handled while the view was still reading.
        QMetaObject::invokeMethod(
            view, [&] { answeredWhileReading = view->isReadingPicture(); }, Qt::QueuedConnection);
        drop(view, data);
        // Right after the drop the reading has started, the busy cursor is up and the day has no
        // picture yet.
        EXPECT_TRUE(view->isReadingPicture());
        ASSERT_TRUE(QGuiApplication::overrideCursor());
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
        EXPECT_FALSE(picture(20210301));
        // QTRY keeps the event loop running for up to 60 seconds until the reading ends.
        QTRY_VERIFY_WITH_TIMEOUT(!view->isReadingPicture(), 60000);
        EXPECT_TRUE(answeredWhileReading);
        EXPECT_FALSE(QGuiApplication::overrideCursor());
        ASSERT_TRUE(picture(20210301));
        // 6000 × 4000 is stored as 512 × 341, because 4000 × 512 ÷ 6000 = 341.3 rounds down.
        EXPECT_EQ(pictureImage(20210301).size(), QSize(512, 341));
        EXPECT_EQ(undoTitle(), QStringLiteral("Undo Change Picture"));
    }
    // Sends the enter event before the drop at the view's centre, as a real drag does, so the view
    // has seen the drag before the drop arrives.
    static void drop(PimDayView* view, const QMimeData& data) {
        const QPoint at = view->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(view, &enter);
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(view, &dropped);
    }
};

// The longer side becomes 512 and the other is rounded down, so 1000 × 3000 gives 170 (170.7);
// 4000 × 1 keeps a side of 1 where scaling gives 0.128; pictures within 512 are kept as they are.
TEST(PictureImport, PicturesFitInto512WithEachSideAtLeastOne) {
    const struct {
        QSizeF size;
        QSize stored;
    } cases[] = {
        {QSizeF(2000, 1000), QSize(512, 256)}, {QSizeF(300, 200), QSize(300, 200)},
        {QSizeF(4000, 1), QSize(512, 1)},      {QSizeF(1, 4000), QSize(1, 512)},
        {QSizeF(512, 512), QSize(512, 512)},   {QSizeF(1000, 3000), QSize(170, 512)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ImportedPictureSize(c.size), c.stored)
            << c.size.width() << "x" << c.size.height();
}

TEST_F(DayPicture, ImportStoresAPrivateJpegAndUndoRestoresTheOldPicture) {
    ASSERT_TRUE(import(20210301, QSize(2000, 1000), Qt::red));
    const QString first = *picture(20210301);
    EXPECT_EQ(QImage(first).size(), QSize(512, 256));
    // The source is a PNG, yet the stored file is a JPEG.
    EXPECT_EQ(QImageReader(first).format(), QByteArray("jpeg"));
    // A new picture waits in the import folder; only a save moves it into g_picturesPath.
    EXPECT_EQ(QFileInfo(first).absolutePath(), *ImportFolderPath());
    // Of Qt's permission bits, the mask 0x7077 keeps the owner, group and other bits, so the file
    // must be readable and writable by its owner only, and the folder also enterable by its owner
    // only.
    EXPECT_EQ(QFileInfo(first).permissions() & 0x7077, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(QFileInfo(*ImportFolderPath()).permissions() & 0x7077,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(undoTitle(), QStringLiteral("Undo Change Picture"));
    // An import marks the journal dirty.
    EXPECT_TRUE(g_dirty);

    // A second import replaces the first, and one undo brings back the first file's path.
    ASSERT_TRUE(import(20210301, QSize(4000, 1), Qt::blue));
    EXPECT_EQ(pictureImage(20210301).size(), QSize(512, 1));
    MKUndoManager::sharedInstance().undo();
    EXPECT_EQ(picture(20210301), first);

    // A null image removes the picture and returns true; the removal sets g_checkDeletedImages and
    // its undo clears it again.
    ASSERT_TRUE(ImportImage(20210301, nullptr));
    EXPECT_FALSE(picture(20210301));
    EXPECT_TRUE(g_checkDeletedImages);
    MKUndoManager::sharedInstance().undo();
    EXPECT_EQ(picture(20210301), first);
    EXPECT_FALSE(g_checkDeletedImages);
}

// The sheet shows the picture its day has read to draw it, without decoding
// the file again on the window's thread.
TEST_F(DayPicture, TheSheetShowsThePictureItsDayReadWithoutReadingTheFileAgain) {
    ASSERT_TRUE(import(20210301, QSize(40, 20), Qt::red));
    PimDayView* view = dayView(20210301);
    ASSERT_TRUE(view);
    // updateImageCell has the view read its picture, which pictureReadFrom then returns for the
    // same path.
    view->updateImageCell();
    const QString path = *picture(20210301);
    ASSERT_FALSE(view->pictureReadFrom(path).isNull());
    // The file's bytes go and its time stays: a sheet that read the file
    // again would find no picture in it.
    const QDateTime stamp = QFileInfo(path).lastModified();
    ASSERT_TRUE(WriteFileBytes(path, "not a picture"));
    {
        // The modification time is set after the write, so the file keeps its old time with new
        // bytes; a check by path and time would see no change.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    // The sheet for this view's day must take its picture from the view's read copy, since the
    // file on disk no longer decodes.
    auto* sheet = PimImageDialog::editImage(*view);
    ASSERT_NE(sheet->currentImage(), nullptr);
    EXPECT_EQ(sheet->currentImage()->bitmap().size(), QSize(40, 20));
    sheet->handleCancel();
}

TEST_F(DayPicture, SaveMovesTheImportedPictureIntoThePicturesFolder) {
    ASSERT_TRUE(import(20210301, QSize(40, 30), Qt::red));
    const QString waiting = *picture(20210301);
    // The save moves the waiting file into g_picturesPath and clears dirty.
    controller().saveDocument();
    EXPECT_FALSE(g_dirty);
    const std::optional<QString> stored = picture(20210301);
    ASSERT_TRUE(stored);
    EXPECT_EQ(QFileInfo(*stored).absolutePath(), g_picturesPath);
    EXPECT_EQ(QImage(*stored).size(), QSize(40, 30));
    // The waiting file is moved, not copied: it no longer exists in the import folder.
    EXPECT_FALSE(QFileInfo::exists(waiting));
    EXPECT_TRUE(dateEntries().findDay(20210301)->fieldValue(kFieldPicture));

    // Removing the picture has a save delete its file once the backup no
    // longer names it: the save after the next one.
    ASSERT_TRUE(ImportImage(20210301, nullptr));
    EXPECT_FALSE(dateEntries().findDay(20210301)->fieldValue(kFieldPicture));
    // The first save after the removal keeps the file, because the backup it leaves still names
    // it.
    controller().saveDocument();
    EXPECT_TRUE(QFileInfo::exists(*stored)) << "the backup names it";
    // Adding a day gives the journal a change between the two saves; after the second, nothing
    // names the file and it is deleted.
    controller().addEntryForDay(20210302);
    controller().saveDocument();
    EXPECT_FALSE(QFileInfo::exists(*stored));
}

TEST_F(DayPicture, PictureThatCannotMoveFailsTheSaveAndIsKeptWhereItWaits) {
    ASSERT_TRUE(import(20210301, QSize(40, 30), Qt::red));
    const QString waiting = *picture(20210301);
    // A file where the "Pictures" folder should be.
    ASSERT_TRUE(QDir(g_picturesPath).removeRecursively());
    // A file where the folder should be makes the move fail with ENOTDIR, and the explanation
    // quotes both that error and the path the day's file would have had.
    ASSERT_TRUE(WriteFileBytes(g_picturesPath, "in the way"));

    controller().window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(controller().window()));
    // The save is reached through Ctrl+S on the active window, the way a person would reach it.
    QTest::keyClick(controller().window(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(m_alerts.messages, QStringList{"The journal could not be saved."});
    const QString explanation = m_alerts.explanations.value(0);
    EXPECT_TRUE(explanation.contains(QString::fromLocal8Bit(strerror(ENOTDIR))))
        << explanation.toStdString();
    EXPECT_TRUE(explanation.contains(g_picturesPath + "/20210301.jpg"))
        << explanation.toStdString();
    // When the move fails nothing is left half done: the day still names the waiting file, the
    // document stays dirty and modified, and no journal file is written.
    EXPECT_EQ(picture(20210301), waiting);
    EXPECT_EQ(QImage(waiting).size(), QSize(40, 30));
    EXPECT_TRUE(g_dirty);
    EXPECT_TRUE(controller().window()->isWindowModified());
    EXPECT_FALSE(QFileInfo::exists(journalPath()));

    // Quit asks (Cancel), and the end of the run keeps the waiting picture;
    // the next start names its folder, once.
    m_alerts.answers = {1};
    PimAppController::sharedInstance().terminate();
    // The quit question is the second alert, after the save failure.
    EXPECT_EQ(m_alerts.messages.value(1), "Save changes to the journal?");
    const QString folder = *ImportFolderPath();
    QStringList log;
    // The sink collects the log lines written during the restart, where the kept folder is
    // reported.
    SetLogSink([&log](const QString& line) { log << line; });
    // The start makes "Pictures" again.
    ASSERT_TRUE(QFile::remove(g_picturesPath));
    // The start makes "Pictures" again once the blocking file is gone.
    ASSERT_TRUE(restart());
    SetLogSink(nullptr);
    EXPECT_TRUE(log.join('\n').contains("Kept " + folder)) << log.join('\n').toStdString();
    EXPECT_TRUE(QFileInfo::exists(waiting));
    // The third alert tells of the kept folder and names it in its explanation.
    EXPECT_EQ(m_alerts.messages.value(2), "Pictures that could not be saved are kept in a folder.");
    EXPECT_TRUE(m_alerts.explanations.value(2).contains(folder))
        << m_alerts.explanations.value(2).toStdString();
    ASSERT_TRUE(restart());
    // A second restart adds no alert, so the kept folder is announced only once.
    EXPECT_EQ(m_alerts.messages.size(), 3);
    // The kept folder is left behind by design, so the test removes it itself.
    QDir(folder).removeRecursively();
}

TEST_F(DayPicture, DontSaveRemovesTheWaitingPictures) {
    ASSERT_TRUE(import(20210301, QSize(40, 30), Qt::red));
    const QString folder = *ImportFolderPath();
    ASSERT_TRUE(QFileInfo::exists(*picture(20210301)));
    // Answer 2 to the quit question discards the changes; the restart then finds no import folder
    // and raises no alert after the question.
    m_alerts.answers = {2};
    PimAppController::sharedInstance().terminate();
    ASSERT_EQ(m_alerts.messages, QStringList{"Save changes to the journal?"});
    ASSERT_TRUE(restart());
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_EQ(m_alerts.messages.size(), 1);
}

TEST_F(DayPicture, ImportForADayThatIsNotCurrentChangesNothingAndLeavesNoFile) {
    // The folder's files are listed first, so any leftover file from a failed import would show.
    const QStringList before = QDir(*ImportFolderPath()).entryList(QDir::Files);
    // Only the current day takes an import: a day in the journal that is not current and a day not
    // in the journal both fail without undo or file.
    EXPECT_FALSE(import(20210305, QSize(10, 10), Qt::red));
    EXPECT_FALSE(import(20210302, QSize(10, 10), Qt::red));
    EXPECT_FALSE(picture(20210305));
    EXPECT_FALSE(MKUndoManager::sharedInstance().isUndoAvailable());
    EXPECT_EQ(QDir(*ImportFolderPath()).entryList(QDir::Files), before);
}

TEST_F(DayPicture, PasteThenOneUndoRestoresThePreviousPicture) {
    ASSERT_TRUE(import(20210301, QSize(20, 20), Qt::red));
    const QString first = *picture(20210301);
    // Clearing undo after the import leaves only the paste to be undone.
    MKUndoManager::sharedInstance().clearUndo();
    PimDayView* view = dayView(20210301);
    ASSERT_TRUE(view);
    view->setFocus();
    QApplication::clipboard()->setMimeData(imageData(QSize(30, 10), Qt::blue).release());
    // menuItem finds the action by its selector name; the action must be enabled before it is
    // triggered.
    QAction* paste = menuItem("paste:");
    ASSERT_TRUE(paste);
    EXPECT_TRUE(paste->isEnabled());
    paste->trigger();
    ASSERT_NE(picture(20210301), first);
    // The stored JPEG may shift colours a little, so only a strong blue at (5, 5) is checked,
    // which tells the pasted blue picture from the red one.
    EXPECT_GT(pictureImage(20210301).pixelColor(5, 5).blue(), 200);
    EXPECT_EQ(undoTitle(), QStringLiteral("Undo Change Picture"));
    MKUndoManager::sharedInstance().undo();
    EXPECT_EQ(picture(20210301), first);
    // One undo empties the stack, so the paste was a single undo step.
    EXPECT_FALSE(MKUndoManager::sharedInstance().isUndoAvailable());
}

TEST_F(DayPicture, PasteIsDisabledWithOnlyTextOnTheClipboard) {
    PimDayView* view = dayView(20210301);
    ASSERT_TRUE(view);
    view->setFocus();
    // Text alone leaves Paste disabled while the day view has focus.
    QApplication::clipboard()->setText(QStringLiteral("just words"));
    QAction* paste = menuItem("paste:");
    ASSERT_TRUE(paste);
    EXPECT_FALSE(paste->isEnabled());
    QApplication::clipboard()->setMimeData(imageData(QSize(4, 4), Qt::red).release());
    // The lookup is repeated after the clipboard changes, and the same action is then expected to
    // be enabled.
    menuItem("paste:");
    EXPECT_TRUE(paste->isEnabled());
}

TEST_F(DayPicture, DropsThatHoldNoLocalPictureAreRefused) {
    QTemporaryDir folder;
    const QString text = folder.filePath(QStringLiteral("notes.txt"));
    ASSERT_TRUE(WriteFileBytes(text, "words, not a picture"));
    const QString picturePath = folder.filePath(QStringLiteral("remote.png"));
    ASSERT_TRUE(WriteFileBytes(picturePath, png(QSize(8, 8), Qt::green)));
    PimDayView* view = dayView(20210301);
    ASSERT_TRUE(view);
    // A local non-picture file, a remote address, and a remote address listed before a local
    // picture: the last case is refused although a local picture follows.
    const QList<QUrl> refused[] = {
        {QUrl::fromLocalFile(text)},
        {QUrl(QStringLiteral("https://example.invalid/picture.png"))},
        {QUrl(QStringLiteral("http://example.invalid/picture.png")),
         QUrl::fromLocalFile(picturePath)},
    };
    for (const QList<QUrl>& urls : refused) {
        QMimeData data;
        data.setUrls(urls);
        const QPoint at = view->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(view, &enter);
        // Enter accepts any URL list and sets the drag colour; the refusal comes only at the drop,
        // which also clears the colour.
        EXPECT_TRUE(enter.isAccepted());
        EXPECT_TRUE(view->externalDrag());
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(view, &dropped);
        EXPECT_FALSE(dropped.isAccepted()) << urls.constFirst().toString().toStdString();
        EXPECT_FALSE(view->externalDrag());
        EXPECT_FALSE(picture(20210301));
    }
    // Refused drops leave no undo step.
    EXPECT_FALSE(MKUndoManager::sharedInstance().isUndoAvailable());

    // A local picture file is taken.
    QMimeData local;
    local.setUrls({QUrl::fromLocalFile(picturePath)});
    // The same local picture dropped alone is taken.
    drop(view, local);
    EXPECT_TRUE(picture(20210301));
}

TEST_F(DayPicture, ALeavingDragTakesTheDragColourAway) {
    PimDayView* view = dayView(20210301);
    ASSERT_TRUE(view);
    auto data = imageData(QSize(4, 4), Qt::red);
    QDragEnterEvent enter(view->rect().center(), Qt::CopyAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(view, &enter);
    EXPECT_TRUE(view->externalDrag());
    // Leaving clears the drag colour that the enter set.
    QDragLeaveEvent leave;
    QApplication::sendEvent(view, &leave);
    EXPECT_FALSE(view->externalDrag());

    QMimeData text;
    text.setText(QStringLiteral("words"));
    QDragEnterEvent textEnter(view->rect().center(), Qt::CopyAction, &text, Qt::LeftButton, {});
    QApplication::sendEvent(view, &textEnter);
    // Text alone is not accepted at enter, so the drag colour is never set.
    EXPECT_FALSE(textEnter.isAccepted());
    EXPECT_FALSE(view->externalDrag());
}

TEST_F(DayPicture, ADropOnAnotherDayMakesItCurrentAndOneUndoRestoresIt) {
    PimDayView* view = dayView(20210305);
    ASSERT_TRUE(view);
    auto data = imageData(QSize(40, 30), Qt::red);
    // Unlike ImportImage, which refuses a day that is not current, a drop first makes its day
    // current and then sets its picture.
    drop(view, *data);
    EXPECT_EQ(g_dayIndex, 20210305);
    ASSERT_TRUE(picture(20210305));
    EXPECT_FALSE(picture(20210301));
    EXPECT_EQ(undoTitle(), QStringLiteral("Undo Change Picture"));
    // One undo removes the picture, and the other day still has none; nothing is left to undo.
    MKUndoManager::sharedInstance().undo();
    EXPECT_FALSE(picture(20210305));
    EXPECT_FALSE(picture(20210301));
    EXPECT_FALSE(MKUndoManager::sharedInstance().isUndoAvailable());
}

// Each refused kind, dropped as a file, pasted as data and given to the
// picture sheet: one alert (on the day) or one line (in the sheet) says why.
TEST_F(DayPicture, RefusedPicturesSayWhyOnceEach) {
    ASSERT_TRUE(import(20210301, QSize(20, 20), Qt::red));
    const QString first = *picture(20210301);
    MKUndoManager::sharedInstance().clearUndo();
    // A valid JPEG whose first half is used below as a file that starts well but ends early.
    const QByteArray photo = PictureFiles::encoded(QSize(640, 480), "jpeg");
    // Each explanation is the quoted file name, a space and one of these two reasons.
    const QString unreadable = QStringLiteral("is not a picture Duderud can read.");
    const QString large =
        QStringLiteral("is larger than 100 megapixels, the most Duderud can read.");
    const struct {
        const char* name;
        QByteArray bytes;
        QString reason;
    } cases[] = {
        {"noise.png", QByteArray::fromHex("00ff13a7c4").repeated(50), unreadable},
        {"empty.jpg", QByteArray(), unreadable},
        {"bomb.png", PictureFiles::pngDeclaring(QSize(100000, 100000)), large},
        // A progressive JPEG with its colours whole has the same limit.
        {"export.jpg",
         PictureFiles::jpegDeclaring(QSize(65000, 65000), PictureFiles::JpegScans::Progressive,
                                     PictureFiles::JpegColours::Whole),
         large},
        {"cut-off.jpg", photo.left(photo.size() / 2), unreadable},
    };
    QTemporaryDir folder;
    PimDayView* view = dayView(20210301);
    ASSERT_TRUE(view);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(WriteFileBytes(path, c.bytes));
        // Counting alerts before each case lets each way of offering the picture add exactly one.
        const qsizetype before = m_alerts.messages.size();

        QMimeData file;
        file.setUrls({QUrl::fromLocalFile(path)});
        drop(view, file);
        // QTRY waits because the file may be read off the window's thread before its alert is
        // shown.
        QTRY_COMPARE(m_alerts.messages.size(), before + 1);
        EXPECT_EQ(m_alerts.messages.back(), "The picture was not taken.");
        EXPECT_EQ(m_alerts.explanations.back(),
                  u'"' + QString::fromLatin1(c.name) + "\" " + c.reason);

        QMimeData bytes;
        bytes.setData(QStringLiteral("image/png"), c.bytes);
        // A paste has no file name to quote, so only the ending of its explanation is checked.
        EXPECT_FALSE(view->pasteImage(bytes));
        QTRY_COMPARE(m_alerts.messages.size(), before + 2);
        EXPECT_TRUE(m_alerts.explanations.back().endsWith(c.reason))
            << m_alerts.explanations.back().toStdString();

        auto* sheet = PimImageDialog::editImage(*view);
        // The sheet reports the refusal on its own line instead of an alert, which is why the
        // count is still two after Cancel.
        EXPECT_FALSE(sheet->imageDidChange(file));
        EXPECT_EQ(sheet->refusalText(), u'"' + QString::fromLatin1(c.name) + "\" " + c.reason);
        // A refused picture leaves the sheet's current picture, the day's own, in place.
        EXPECT_TRUE(sheet->currentImage());
        sheet->handleCancel();
        QCoreApplication::processEvents();
        EXPECT_EQ(m_alerts.messages.size(), before + 2);
        EXPECT_EQ(picture(20210301), first);
    }
    EXPECT_FALSE(MKUndoManager::sharedInstance().isUndoAvailable());
}

// A file dragged from a file manager that offers to move it is copied, on
// the day and on the sheet; a drop not taken is refused.
TEST_F(DayPicture, FileDropsAreCopiesAndRefusedOnesAreIgnored) {
    QTemporaryDir folder;
    const QString picturePath = folder.filePath(QStringLiteral("photo.png"));
    ASSERT_TRUE(WriteFileBytes(picturePath, png(QSize(8, 8), Qt::green)));
    const QString textPath = folder.filePath(QStringLiteral("notes.txt"));
    ASSERT_TRUE(WriteFileBytes(textPath, "words"));
    PimDayView* view = dayView(20210301);
    ASSERT_TRUE(view);
    auto* sheet = PimImageDialog::editImage(*view);
    QWidget* well = nullptr;
    for (QLabel* label : sheet->findChildren<QLabel*>()) {
        if (label->acceptDrops())
            well = label;
    }
    ASSERT_TRUE(well);
    // All three actions are offered, and with Shift held the proposed action becomes Move.
    const auto offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    for (QWidget* target : {static_cast<QWidget*>(view), well}) {
        for (const QString& path : {picturePath, textPath}) {
            SCOPED_TRACE(path.toStdString());
            const bool taken = path == picturePath;
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(path)});
            const QPoint at = target->rect().center();
            // Shift asks for a move, as a file manager's default may.
            QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::ShiftModifier);
            ASSERT_EQ(enter.proposedAction(), Qt::MoveAction);
            QApplication::sendEvent(target, &enter);
            EXPECT_TRUE(enter.isAccepted());
            // Both the day and the well answer a proposed move with a copy, at enter and again at
            // move.
            EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
            QDragMoveEvent move(at, offered, &data, Qt::LeftButton, Qt::ShiftModifier);
            QApplication::sendEvent(target, &move);
            EXPECT_EQ(move.dropAction(), Qt::CopyAction);
            QDropEvent dropped(at, offered, &data, Qt::LeftButton, Qt::ShiftModifier);
            QApplication::sendEvent(target, &dropped);
            EXPECT_EQ(dropped.isAccepted(), taken);
            // A refused drop is not accepted and its action stays the proposed Move.
            EXPECT_EQ(dropped.dropAction(), taken ? Qt::CopyAction : Qt::MoveAction);
        }
    }
    sheet->handleCancel();
    // After Cancel, the four drops have raised exactly one alert in all.
    QTRY_COMPARE(m_alerts.messages.size(), 1);
}

// A file manager with Shift held offers only a move, and deletes its file
// when the drop is answered with one. Such a drag is refused on the day and
// on the sheet, so the file stays; a drag that may copy is taken as a copy.
TEST_F(DayPicture, ADragOfferingOnlyAMoveIsRefusedSoTheFileStays) {
    PimDayView* view = dayView(20210301);
    ASSERT_TRUE(view);
    auto* sheet = PimImageDialog::editImage(*view);
    QWidget* well = nullptr;
    for (QLabel* label : sheet->findChildren<QLabel*>()) {
        if (label->acceptDrops())
            well = label;
    }
    ASSERT_TRUE(well);
    struct Case {
        const char* name;
        Qt::DropActions offered;
        bool taken;
    };
    const Case cases[] = {
        {"move only", Qt::MoveAction, false},
        {"move or link", Qt::MoveAction | Qt::LinkAction, false},
        {"copy or move", Qt::CopyAction | Qt::MoveAction, true},
    };
    // Each case writes its file into a fresh temporary folder, so a file deleted in one case
    // cannot affect the next.
    for (QWidget* target : {static_cast<QWidget*>(view), well}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (target == view ? " on the day" : " on the sheet"));
            QTemporaryDir folder;
            const QString path = folder.filePath(QStringLiteral("photo.png"));
            ASSERT_TRUE(WriteFileBytes(path, png(QSize(8, 8), Qt::green)));
            const std::optional<QString> before = picture(20210301);
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(path)});
            const QPoint at = target->rect().center();
            QDragEnterEvent enter(at, c.offered, &data, Qt::LeftButton, Qt::ShiftModifier);
            QApplication::sendEvent(target, &enter);
            // Acceptance follows whether copy is among the offered actions, at enter, move and
            // drop.
            EXPECT_EQ(enter.isAccepted(), c.taken);
            QDragMoveEvent move(at, c.offered, &data, Qt::LeftButton, Qt::ShiftModifier);
            QApplication::sendEvent(target, &move);
            EXPECT_EQ(move.isAccepted(), c.taken);
            QDropEvent dropped(at, c.offered, &data, Qt::LeftButton, Qt::ShiftModifier);
            QApplication::sendEvent(target, &dropped);
            EXPECT_EQ(dropped.isAccepted(), c.taken);
            if (c.taken) {
                EXPECT_EQ(dropped.dropAction(), Qt::CopyAction);
            }
            // The source's side of the protocol: an accepted move deletes.
            if (dropped.isAccepted() && dropped.dropAction() == Qt::MoveAction)
                QFile::remove(path);
            // Refused, or accepted as a copy, the file must still exist after the source's side of
            // the protocol has run.
            EXPECT_TRUE(QFileInfo::exists(path));
            if (target == view) {
                // The sheet is never OK'd, so only drops on the day can change the day's picture.
                EXPECT_EQ(picture(20210301) != before, c.taken);
            }
            EXPECT_FALSE(view->externalDrag());
        }
    }
    sheet->handleCancel();
    // Refusing a move-only drag raises no alert.
    EXPECT_TRUE(m_alerts.messages.isEmpty());
}

// A picture removed, then two saves (the first keeps what the backup
// names): of the files in "Pictures" only the program's own names that
// nothing names any more are deleted.
TEST_F(DayPicture, SavesDeleteOnlyThePicturesTheProgramNamed) {
    ASSERT_TRUE(import(20210301, QSize(40, 30), Qt::red));
    controller().saveDocument();
    const QString removed = *picture(20210301);
    // The saved name is the day's number followed by .jpg.
    ASSERT_EQ(QFileInfo(removed).fileName(), "20210301.jpg");
    // Files of like shape that the program did not name, such as another or upper-case extension,
    // no extension, a number that is no date, a ninth digit, or a suffix of 1 or 03; all must
    // survive the saves.
    const QStringList people = {"20230101.png",  "20230105.heic",  "12345",
                                "20230101.JPG",  "holiday.jpg",    "20230230.jpg",
                                "020230101.jpg", "20230101 1.jpg", "20230101 03.jpg"};
    for (const QString& name : people)
        ASSERT_TRUE(WriteFileBytes(g_picturesPath + u'/' + name, png(QSize(4, 4), Qt::blue)));
    // A folder with a picture-like name must survive too.
    ASSERT_TRUE(QDir(g_picturesPath).mkdir("20230102.jpg"));
    // Of the program's own form, and named by nothing.
    ASSERT_TRUE(WriteFileBytes(g_picturesPath + "/20230101 3.jpg", png(QSize(4, 4), Qt::blue)));

    ASSERT_TRUE(ImportImage(20210301, nullptr));
    controller().saveDocument();
    EXPECT_TRUE(QFileInfo::exists(removed)) << "the backup names it";
    controller().addEntryForDay(20210302);
    controller().saveDocument();
    // The listings are sorted and joined, so a failure prints both in full.
    QStringList left = QDir(g_picturesPath).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    left.sort();
    QStringList expected = people + QStringList{"20230102.jpg"};
    expected.sort();
    EXPECT_EQ(left.join(" | ").toStdString(), expected.join(" | ").toStdString());
}

TEST_F(DayPicture, AReplacedPictureGoesOnceTheBackupNoLongerNamesIt) {
    ASSERT_TRUE(import(20210301, QSize(40, 30), Qt::red));
    controller().saveDocument();
    const QString replaced = *picture(20210301);
    ASSERT_TRUE(import(20210301, QSize(30, 40), Qt::blue));
    controller().saveDocument();
    const QString replacement = *picture(20210301);
    // A second saved picture for the same day takes the " 2" suffix.
    EXPECT_EQ(QFileInfo(replacement).fileName(), "20210301 2.jpg");
    EXPECT_TRUE(QFileInfo::exists(replaced)) << "the backup names it";
    controller().addEntryForDay(20210302);
    controller().saveDocument();
    EXPECT_FALSE(QFileInfo::exists(replaced));
    // After the third save only the replacement is left in the folder.
    EXPECT_EQ(QDir(g_picturesPath).entryList(QDir::Files).join(" | ").toStdString(),
              "20210301 2.jpg");
}

TEST_F(DayPicture, SheetTitleNamesTheMonthFirst) {
    // titleForDay writes the month name first, then the day and the year.
    EXPECT_EQ(PimImageDialog::titleForDay(20230305), QStringLiteral("Picture for March 5, 2023"));
    EXPECT_EQ(PimImageDialog::titleForDay(20231231),
              QStringLiteral("Picture for December 31, 2023"));
}

TEST_F(DayPicture, SheetRemoveAndOkRemovesThePictureUndoably) {
    ASSERT_TRUE(import(20210301, QSize(20, 20), Qt::red));
    const QString first = *picture(20210301);
    MKUndoManager::sharedInstance().clearUndo();
    PimDayView* view = dayView(20210301);
    ASSERT_TRUE(view && view->layout().slots[kSlotPictureColumn]);
    // Clicking the picture column's centre opens the sheet as a window-modal child of the journal
    // window.
    QTest::mouseClick(view, Qt::LeftButton, {},
                      view->layout().slots[kSlotPictureColumn]->rect.center().toPoint());
    auto* sheet = controller().window()->findChild<PimImageDialog*>();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    ASSERT_TRUE(sheet->currentImage());
    EXPECT_EQ(sheet->labelText(), QStringLiteral("Picture for March 1, 2021"));
    // deleteImage clears the sheet's picture, and OK applies the removal as one undoable change.
    sheet->deleteImage();
    sheet->handleOK();
    EXPECT_TRUE(sheet->imageChanged());
    EXPECT_FALSE(picture(20210301));
    EXPECT_EQ(undoTitle(), QStringLiteral("Undo Change Picture"));
    MKUndoManager::sharedInstance().undo();
    EXPECT_EQ(picture(20210301), first);
}

TEST_F(DayPicture, SheetFileChosenThenCancelChangesNothing) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("chosen.png"));
    ASSERT_TRUE(WriteFileBytes(path, png(QSize(16, 16), Qt::blue)));
    PimDayView* view = dayView(20210301);
    ASSERT_TRUE(view);
    auto* sheet = PimImageDialog::editImage(*view);
    EXPECT_FALSE(sheet->currentImage());
    // addFile opens a QFileDialog as the sheet's child; accept is called through the meta-object
    // because it is a slot.
    sheet->addFile();
    auto* chooser = sheet->findChild<QFileDialog*>();
    ASSERT_TRUE(chooser);
    chooser->selectFile(path);
    QMetaObject::invokeMethod(chooser, "accept");
    ASSERT_TRUE(sheet->currentImage());
    EXPECT_EQ(sheet->currentImage()->bitmap().size(), QSize(16, 16));
    // Cancel drops the chosen picture: nothing changed, no picture on the day, no undo.
    sheet->handleCancel();
    EXPECT_FALSE(sheet->imageChanged());
    EXPECT_FALSE(picture(20210301));
    EXPECT_FALSE(MKUndoManager::sharedInstance().isUndoAvailable());
}

TEST_F(DayPicture, SheetOkWithoutAChoiceImportsNothing) {
    PimDayView* view = dayView(20210301);
    ASSERT_TRUE(view);
    auto* sheet = PimImageDialog::editImage(*view);
    // OK with no picture chosen changes nothing and adds no undo step.
    sheet->handleOK();
    EXPECT_FALSE(sheet->imageChanged());
    EXPECT_FALSE(MKUndoManager::sharedInstance().isUndoAvailable());
}

TEST_F(DayPicture, CtrlVInTheSheetPastesThePictureWhereverItsKeyboardIs) {
    PimDayView* view = dayView(20210301);
    ASSERT_TRUE(view);
    auto* sheet = PimImageDialog::editImage(*view);
    sheet->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    // The picture, or a button the person tabbed to or clicked.
    QList<QWidget*> holders;
    for (QWidget* child : sheet->findChildren<QWidget*>()) {
        if (child->focusPolicy() != Qt::NoFocus)
            holders.append(child);
    }
    // At least five focusable widgets, the well and the buttons, so every place the keyboard can
    // be is tried.
    ASSERT_GE(holders.size(), 5);
    for (QWidget* holder : holders) {
        SCOPED_TRACE(holder->metaObject()->className());
        // Each round starts with no picture, so the paste is what brings one.
        sheet->deleteImage();
        QApplication::clipboard()->setMimeData(imageData(QSize(12, 6), Qt::blue).release());
        holder->setFocus();
        QTest::keyClick(holder, Qt::Key_V, Qt::ControlModifier);
        ASSERT_TRUE(sheet->currentImage());
        EXPECT_EQ(sheet->currentImage()->bitmap().size(), QSize(12, 6));
    }
    sheet->handleCancel();
    EXPECT_FALSE(picture(20210301));
}

// A chosen picture that cannot be stored (no private folder can be made for
// it, or the JPEG cannot be written there) keeps the sheet open, saying
// why on its refusal line; the day keeps its picture. Once it can be stored,
// OK takes it.
TEST_F(DayPicture, SheetOkThatCannotStoreThePictureStaysOpenAndSaysWhy) {
    ASSERT_TRUE(import(20210301, QSize(20, 20), Qt::red));
    controller().saveDocument();
    const QString saved = *picture(20210301);
    QTemporaryDir folder;
    const QString chosen = folder.filePath(QStringLiteral("chosen.png"));
    ASSERT_TRUE(WriteFileBytes(chosen, png(QSize(16, 16), Qt::blue)));
    const QString notAFolder = folder.filePath(QStringLiteral("not a folder"));
    ASSERT_TRUE(WriteFileBytes(notAFolder, "a file"));
    const struct {
        const char* name;
        bool folderMade;
        const char* refusal;
    } cases[] = {
        {"no private folder", false,
         "The picture could not be stored: Duderud's private folder for new pictures can't be "
         "made."},
        {"the JPEG cannot be written", true,
         "The picture could not be stored: it could not be written as a JPEG in \"%1\"."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases start by ending the import folder, so each sets up its obstacle from the same
        // state.
        EndImportFolder(true);
        QString refusal = QString::fromUtf8(c.refusal);
        std::optional<ScopedEnv> runtime;
        if (c.folderMade) {
            // The folder made, then gone, a file in its place.
            const std::optional<QString> made = ImportFolderPath();
            ASSERT_TRUE(made);
            ASSERT_TRUE(QDir(*made).removeRecursively());
            ASSERT_TRUE(WriteFileBytes(*made, "in the way"));
            refusal = refusal.arg(*made);
        } else {
            // For this case XDG_RUNTIME_DIR points at a file, so no private folder can be made;
            // reset() ends the override before the retry.
            runtime.emplace("XDG_RUNTIME_DIR", notAFolder.toUtf8());
        }
        PimDayView* view = dayView(20210301);
        ASSERT_TRUE(view);
        // A QPointer, so ASSERT_TRUE(sheet) catches a sheet that was deleted after OK.
        QPointer<PimImageDialog> sheet = PimImageDialog::editImage(*view);
        sheet->addFile();
        auto* chooser = sheet->findChild<QFileDialog*>();
        ASSERT_TRUE(chooser);
        chooser->selectFile(chosen);
        QMetaObject::invokeMethod(chooser, "accept");
        ASSERT_TRUE(sheet->currentImage());
        sheet->handleOK();
        ASSERT_TRUE(sheet);
        EXPECT_TRUE(sheet->isVisible()) << "the sheet stays open";
        EXPECT_EQ(sheet->refusalText(), refusal);
        EXPECT_FALSE(sheet->imageChanged());
        EXPECT_EQ(picture(20210301), saved);
        if (c.folderMade) {
            // The blocking file is removed and the import folder ended again, so the second OK can
            // make a new folder and store the picture.
            ASSERT_TRUE(QFile::remove(*ImportFolderPath()));
        }
        runtime.reset();
        EndImportFolder(true);
        sheet->handleOK();
        EXPECT_TRUE(sheet->imageChanged());
        EXPECT_NE(picture(20210301), saved);
        EXPECT_EQ(pictureImage(20210301).size(), QSize(16, 16));
        // One undo per case puts the saved picture back before the next case.
        MKUndoManager::sharedInstance().undo();
        EXPECT_EQ(picture(20210301), saved);
    }
}

// A refusal that wraps has the room its lines need under the well, at
// every width of the sheet and size of its font: it never lies over the
// well's frame nor is cut to one line.
TEST_F(DayPicture, AWrappedRefusalHasItsRoomUnderTheWell) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("holiday panorama from the ridge.png"));
    ASSERT_TRUE(WriteFileBytes(path, PictureFiles::pngDeclaring(QSize(100000, 100000))));
    PimDayView* view = dayView(20210301);
    ASSERT_TRUE(view);
    auto* sheet = PimImageDialog::editImage(*view);
    // The well and the refusal line are found by their object names.
    auto* well = sheet->findChild<QLabel*>(QStringLiteral("well"));
    auto* line = sheet->findChild<QLabel*>(QStringLiteral("refusal"));
    ASSERT_TRUE(well && line);
    const QFont standard = sheet->font();
    // Each of three font scales is tried at three extra widths.
    for (const double scale : {1.0, 1.5, 2.0}) {
        QFont font = standard;
        font.setPointSizeF(standard.pointSizeF() * scale);
        sheet->setFont(font);
        QMimeData file;
        file.setUrls({QUrl::fromLocalFile(path)});
        // The 100000 × 100000 PNG is refused for size, and the long file name makes the sentence
        // wrap.
        EXPECT_FALSE(sheet->imageDidChange(file));
        ASSERT_FALSE(sheet->refusalText().isEmpty());
        sheet->layout()->activate();
        for (const int extraWidth : {0, 90, 400}) {
            SCOPED_TRACE(
                QStringLiteral("font ×%1, %2 wider").arg(scale).arg(extraWidth).toStdString());
            // Each width is measured from the sheet's minimum, so the narrowest case is the least
            // room the layout allows.
            const QSize least = sheet->minimumSize();
            sheet->resize(least.width() + extraWidth, least.height());
            // setGeometry lays the children out at the new size at once, before their rectangles
            // are read.
            sheet->layout()->setGeometry(sheet->rect());
            // The number of lines is the label's wanted height at its width divided by the line
            // spacing.
            const int lines =
                line->heightForWidth(line->width()) / line->fontMetrics().lineSpacing();
            EXPECT_GE(lines, 2) << "the sentence wraps";
            EXPECT_GE(line->height(), line->heightForWidth(line->width()));
            const QRect wellFrame(well->mapTo(sheet, QPoint(0, 0)), well->size());
            const QRect lineRect(line->mapTo(sheet, QPoint(0, 0)), line->size());
            EXPECT_FALSE(wellFrame.intersects(lineRect));
            EXPECT_TRUE(sheet->rect().contains(lineRect));
        }
    }
    sheet->handleCancel();
}

// A picture of many megapixels is read off the window's thread: the sheet
// says so with a busy cursor and waits with OK, the window handles events
// meanwhile, and the picture comes into the well once read.
TEST_F(DayPicture, ALargePictureIsReadWhileTheSheetAnswers) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("large.png"));
    ASSERT_TRUE(WriteFileBytes(path, PictureFiles::encoded(QSize(6000, 4000), "png")));
    PimDayView* view = dayView(20210301);
    ASSERT_TRUE(view);
    auto* sheet = PimImageDialog::editImage(*view);
    // Posted before the reading starts, so handled before its picture.
    bool answeredWhileReading = false;
    QMetaObject::invokeMethod(
        sheet, [&] { answeredWhileReading = sheet->isReading(); }, Qt::QueuedConnection);
    sheet->addFile();
    auto* chooser = sheet->findChild<QFileDialog*>();
    ASSERT_TRUE(chooser);
    chooser->selectFile(path);
    QMetaObject::invokeMethod(chooser, "accept");
    // Right after accept the reading has started and no picture is in the well yet.
    EXPECT_TRUE(sheet->isReading());
    EXPECT_FALSE(sheet->currentImage());
    ASSERT_TRUE(QGuiApplication::overrideCursor());
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
    // While reading, the refusal label shows the reading message but refusalText stays empty: a
    // reading is not a refusal.
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("refusal"))->text(),
              QStringLiteral("Reading \"large.png\"…"));
    EXPECT_TRUE(sheet->refusalText().isEmpty());
    // OK during the reading does not close the sheet.
    sheet->handleOK();
    EXPECT_TRUE(sheet->isVisible()) << "OK waits for the picture";
    QTRY_VERIFY_WITH_TIMEOUT(!sheet->isReading(), 60000);
    EXPECT_TRUE(answeredWhileReading);
    ASSERT_TRUE(sheet->currentImage());
    // The well holds the stored size, 512 × 341, as a dropped picture would.
    EXPECT_EQ(sheet->currentImage()->bitmap().size(), QSize(512, 341));
    EXPECT_FALSE(QGuiApplication::overrideCursor());
    // The second OK, after the reading, applies the picture.
    sheet->handleOK();
    EXPECT_TRUE(sheet->imageChanged());
    EXPECT_TRUE(picture(20210301));
}

// Return in the sheet presses the button that has the keyboard, as Space
// does; after Choose… has brought a picture the keyboard is on OK, so the
// next Return keeps it.
TEST_F(DayPicture, ReturnPressesTheButtonThatHasTheKeyboard) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("chosen.png"));
    ASSERT_TRUE(WriteFileBytes(path, png(QSize(16, 16), Qt::blue)));
    PimDayView* view = dayView(20210301);
    ASSERT_TRUE(view);
    // Finds a button by its exact text, ampersand mnemonic included.
    const auto button = [](PimImageDialog& sheet, const QString& label) -> QPushButton* {
        for (QPushButton* candidate : sheet.findChildren<QPushButton*>()) {
            if (candidate->text() == label)
                return candidate;
        }
        return nullptr;
    };
    // Focus goes to the button first, so Return reaches the button that has the keyboard.
    const auto pressReturnOn = [&](PimImageDialog& sheet, const QString& label) {
        QPushButton* pressed = button(sheet, label);
        ASSERT_TRUE(pressed);
        pressed->setFocus();
        QTest::keyClick(pressed, Qt::Key_Return);
    };
    const auto offerPicture = [&](PimImageDialog& sheet) {
        QMimeData file;
        file.setUrls({QUrl::fromLocalFile(path)});
        ASSERT_TRUE(sheet.imageDidChange(file));
    };

    // Choose… opens the chooser; the picture it brings puts the keyboard
    // on OK, and Return there keeps the picture.
    QPointer<PimImageDialog> sheet = PimImageDialog::editImage(*view);
    pressReturnOn(*sheet, QStringLiteral("Choo&se…"));
    auto* chooser = sheet->findChild<QFileDialog*>();
    ASSERT_TRUE(chooser) << "the chooser did not open";
    chooser->selectFile(path);
    QMetaObject::invokeMethod(chooser, "accept");
    ASSERT_TRUE(sheet->currentImage());
    QPushButton* ok = button(*sheet, QStringLiteral("&OK"));
    ASSERT_TRUE(ok);
    // qWaitFor, because focus moves to OK only after the picture arrives.
    EXPECT_TRUE(QTest::qWaitFor([&] { return sheet->focusWidget() == ok; }));
    QTest::keyClick(sheet->focusWidget(), Qt::Key_Return);
    // The sheet may be deleted when it closes, so either a null pointer or a hidden sheet passes.
    EXPECT_TRUE(!sheet || !sheet->isVisible());
    EXPECT_TRUE(picture(20210301));
    // Undo clears the picture so the later rounds start from none.
    MKUndoManager::sharedInstance().undo();
    ASSERT_FALSE(picture(20210301));

    // Remove takes the picture away and the sheet stays open.
    sheet = PimImageDialog::editImage(*view);
    offerPicture(*sheet);
    pressReturnOn(*sheet, QStringLiteral("&Remove"));
    // Return on Remove clears the picture but neither closes the sheet nor opens the chooser.
    ASSERT_TRUE(sheet && sheet->isVisible());
    EXPECT_FALSE(sheet->currentImage());
    EXPECT_FALSE(sheet->findChild<QFileDialog*>());
    sheet->handleCancel();

    // OK keeps the picture offered.
    sheet = PimImageDialog::editImage(*view);
    offerPicture(*sheet);
    pressReturnOn(*sheet, QStringLiteral("&OK"));
    EXPECT_TRUE(!sheet || !sheet->isVisible());
    EXPECT_TRUE(picture(20210301));
}

// Escape or Cancel while a large picture is read ends the sheet; the
// picture, read to its end, is dropped and the day stays as it was.
TEST_F(DayPicture, EscapeOrCancelAbandonsAPictureBeingRead) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("large.png"));
    ASSERT_TRUE(WriteFileBytes(path, PictureFiles::encoded(QSize(6000, 4000), "png")));
    PimDayView* view = dayView(20210301);
    ASSERT_TRUE(view);
    const struct {
        const char* way;
        std::function<void(PimImageDialog&)> end;
    } ways[] = {
        {"Escape", [](PimImageDialog& sheet) { QTest::keyClick(&sheet, Qt::Key_Escape); }},
        {"Cancel",
         [](PimImageDialog& sheet) {
             auto* buttons = sheet.findChild<QDialogButtonBox*>();
             ASSERT_TRUE(buttons);
             QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
         }},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        QPointer<PimImageDialog> sheet = PimImageDialog::editImage(*view);
        QMimeData file;
        file.setUrls({QUrl::fromLocalFile(path)});
        EXPECT_TRUE(sheet->imageDidChange(file));
        // imageDidChange with the large file starts the reading at once.
        ASSERT_TRUE(sheet->isReading());
        w.end(*sheet);
        EXPECT_TRUE(!sheet || !sheet->isVisible());
        EXPECT_TRUE(!sheet || !sheet->isReading());
        // waitForDone lets the pool finish its read; QTRY then waits for the sheet to be deleted,
        // and processEvents lets any queued result arrive before the day is checked.
        QThreadPool::globalInstance()->waitForDone();
        QTRY_VERIFY(!sheet);
        QCoreApplication::processEvents();
        EXPECT_FALSE(picture(20210301));
        EXPECT_FALSE(MKUndoManager::sharedInstance().isUndoAvailable());
    }
}

// A large picture file dropped on a day is read off the window's thread:
// the drop is taken at once, the cursor is busy, the window handles events
// meanwhile and the picture becomes the day's once read. Escape on the day
// abandons a reading: the day keeps its picture.
TEST_F(DayPicture, ALargePictureDroppedOnADayIsReadWhileTheWindowAnswers) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("large.png"));
    ASSERT_TRUE(WriteFileBytes(path, PictureFiles::encoded(QSize(6000, 4000), "png")));
    PimDayView* view = dayView(20210301);
    ASSERT_TRUE(view);
    QMimeData file;
    file.setUrls({QUrl::fromLocalFile(path)});
    // ASSERT_NO_FATAL_FAILURE stops this test if the helper hit a fatal assertion.
    ASSERT_NO_FATAL_FAILURE(dropAndReadInTheBackground(view, file));

    // Undo is cleared so the checks after Escape see only the abandoned reading.
    MKUndoManager::sharedInstance().clearUndo();
    const QString first = *picture(20210301);
    drop(view, file);
    ASSERT_TRUE(view->isReadingPicture());
    // Escape on the day view abandons the reading: the flag and the cursor are cleared at once.
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_FALSE(view->isReadingPicture());
    EXPECT_FALSE(QGuiApplication::overrideCursor());
    // The read is let finish, and two event-loop turns deliver any queued result; the day still
    // keeps its first picture.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(picture(20210301), first);
    EXPECT_FALSE(MKUndoManager::sharedInstance().isUndoAvailable());
    EXPECT_TRUE(m_alerts.messages.isEmpty());
}

// A large picture pasted or dropped as bytes, not as a file, is read off the
// window's thread as a file is: on a day the drop is taken at once and the
// window handles events meanwhile; the sheet says it is reading the picture.
TEST_F(DayPicture, ALargePicturePastedAsBytesIsReadWhileTheWindowAnswers) {
    QMimeData pasted;
    // The same 6000 × 4000 picture as PNG bytes, with no file behind it.
    pasted.setData(QStringLiteral("image/png"), PictureFiles::encoded(QSize(6000, 4000), "png"));
    PimDayView* view = dayView(20210301);
    ASSERT_TRUE(view);
    ASSERT_NO_FATAL_FAILURE(dropAndReadInTheBackground(view, pasted));
    // Reading bytes in the background raises no alert.
    EXPECT_TRUE(m_alerts.messages.isEmpty());

    MKUndoManager::sharedInstance().clearUndo();
    auto* sheet = PimImageDialog::editImage(*view);
    // Bytes on the sheet are read in the background too, and the line says it is reading the
    // picture without a file name.
    EXPECT_TRUE(sheet->imageDidChange(pasted));
    EXPECT_TRUE(sheet->isReading());
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("refusal"))->text(),
              QStringLiteral("Reading the picture…"));
    QTRY_VERIFY_WITH_TIMEOUT(!sheet->isReading(), 60000);
    ASSERT_TRUE(sheet->currentImage());
    EXPECT_EQ(sheet->currentImage()->bitmap().size(), QSize(512, 341));
    // Once read, the picture leaves no refusal behind.
    EXPECT_TRUE(sheet->refusalText().isEmpty());
    sheet->handleOK();
    EXPECT_TRUE(sheet->imageChanged());
}

} // namespace
