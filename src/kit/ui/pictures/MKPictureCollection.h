// A grid of pictures inside a scroll area. The view owns no pictures: its
// delegate counts them and hands each out by index. It keeps a selection the
// user changes with the mouse and the keys, lets a picture held still for a
// moment be dragged out as TIFF and PNG, and, when the delegate allows
// changes, hands pictures dropped or pasted on it to the delegate.
#pragma once

#include "Responder.h"
#include "MKImage.h"

#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class MKPictureCollection;
class QAbstractScrollArea;
class QMimeData;

// A picture handed to the delegate: the image, and the file it came from
// when it was dropped as a file.
struct MKDroppedPicture {
    std::unique_ptr<MKImage> image;
    QString file;
};

// The drop type of file names.
inline constexpr const char* kFileListMimeType = "text/uri-list";

class MKPictureCollectionDelegate {
public:
    virtual ~MKPictureCollectionDelegate() = default;
    virtual uint64_t numberOfPicturesInCollection(MKPictureCollection* collection) = 0;
    // The picture at `index`, owned by the delegate; null for none.
    virtual const MKImage* pictureAtIndex(MKPictureCollection* collection, uint64_t index) = 0;

    // Whether the delegate gives badges at all; asked at every reload.
    virtual bool answersBadges() { return false; }
    // The badge drawn in the corner of picture `index`; null for none.
    virtual const MKImage* badgeForPictureAtIndex(MKPictureCollection*, uint64_t) {
        return nullptr;
    }
    // The height of a cell and the column pitch less 10; nothing: 120.
    virtual std::optional<double> pictureCollectionImageSize(MKPictureCollection*) {
        return std::nullopt;
    }
    // A collection is mutable only when this answers true; such a delegate
    // takes the pictures in addPictures.
    virtual bool pictureCollectionIsMutable(MKPictureCollection*) { return false; }
    virtual void addPictures(MKPictureCollection*, std::vector<MKDroppedPicture>) {}
    virtual bool pictureCollectionAllowsMultipleSelection(MKPictureCollection*) { return false; }
    // Asked only of a mutable collection: an empty cell follows the last picture.
    virtual bool pictureCollectionRequireEmptyLastCell(MKPictureCollection*) { return false; }
    virtual void pictureCollectionDoubleClick(MKPictureCollection*) {}
    // The user changed the selection.
    virtual void pictureCollectionSelectionChanged(MKPictureCollection*) {}
};

// Adopted by an application delegate that vets dropped files before a
// picture collection reads them.
class MKClipSupporter {
public:
    virtual ~MKClipSupporter() = default;
    virtual bool canReadAnyFile(const QStringList& paths) = 0;
};

class MKPictureCollection : public QWidget, public Responder {
public:
    // Columns and rows of the grid, and the size of one cell.
    struct GridSize {
        double columns = 1;
        double rows = 0;
        QSizeF cell;
    };

    // A dropped file larger than this is not read.
    static constexpr qint64 kMaxDroppedFileBytes = 256LL * 1024 * 1024;
    static constexpr int kDragDelayMs = 750;

    // `delegate` is not owned and must outlive the view.
    explicit MKPictureCollection(MKPictureCollectionDelegate* delegate, QWidget* parent = nullptr);
    ~MKPictureCollection() override;

    MKPictureCollectionDelegate* delegate() const { return m_delegate; }
    // Stores the delegate and takes its answers about mutability, multiple
    // selection and the empty last cell.
    void setDelegate(MKPictureCollectionDelegate* delegate);

    // Asks the delegate again, sizes the view to the grid and, unless only
    // the size changed, selects the first picture.
    void reloadData();

    std::set<uint64_t> selectedIndexes() const { return m_selection; }
    // The whole set with multiple selection, else its first index; an empty
    // set selects picture 0. The delegate is not told.
    void selectIndexes(const std::set<uint64_t>& indexes);
    // The selection becomes `index` alone, scrolled into view; the delegate is told.
    void selectIndex(uint64_t index);
    // Toggles every index from `from` up to but not including `to`.
    void extendSelectionFrom(uint64_t from, uint64_t to);
    void ensureSelectionVisible();
    void invalidatePicture(uint64_t index);
    // Hands the clipboard's image to the delegate.
    void paste();
    bool validateAction(const QString& action, QAction* item) override;

    GridSize gridSize() const;
    // The picture under `point`, -1 for none.
    int64_t indexForPoint(const QPointF& point) const;
    QRectF rectForPicture(uint64_t index) const;
    // The width the grid may fill: the scroll area's viewport less 2 and a
    // scroll bar, or the view's own width outside a scroll area.
    double usableWidth() const;
    // The scroll area's frame in the view's coordinates, or the view's bounds.
    QRectF focusRingRect() const;
    // The part of the view the scroll area shows.
    QRectF visibleRect() const;

    bool isMutable() const { return m_mutable; }
    bool allowsMultiple() const { return m_allowMultiple; }
    int32_t anchor() const { return m_anchor; }
    bool isDragTimerPending() const { return m_dragStartTimer.isActive(); }
    bool isExternalDragging() const { return m_externalDragging; }
    // The types a drop may bring: the readable image types and a file list
    // for a mutable collection. Asking the image plugins which types they
    // read loads every one of them, so the list is made at the first drag.
    const QStringList& dragTypes() const;

    // The collection whose drag out is under way, or null.
    static MKPictureCollection* dragSource();

    // The drop target, by what a drag event carries; the drag events call these.
    Qt::DropAction draggingEntered(const QObject* source);
    void draggingExited();
    bool performDragOperation(const QMimeData& data);

    // The 0.75 s timer of a press fired: drags the pressed picture out.
    void startExternalDrag();

protected:
    // Steps of a drag out that a subclass may change.
    virtual QRectF dragRectForPicture(uint64_t index) const;
    virtual const MKImage* dragPicture(uint64_t index);
    // The picture at half opacity fitted into `imageRect` (set to the
    // picture's cell, then to the fitted part), and the point of the
    // picture's bottom-left corner in `dragPoint`; null when none can be made.
    virtual std::optional<QPixmap> createDragImage(const MKImage& picture, uint64_t index,
                                                   QPointF& dragPoint, QRectF& imageRect);
    // Further types for the drag's data; none here.
    virtual void addDragTypes(QMimeData& data);
    // Runs the drag session; returns when it ends.
    virtual void runDragSession(QMimeData* data, const QPixmap& image, const QPoint& hotSpot);

    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void setUp();
    // The size in points of an image the delegate owns; measuring may cache,
    // so a copy (sharing the pixels) is measured.
    static QSizeF pointSize(const MKImage& image);
    void layoutFrame();
    QAbstractScrollArea* enclosingScrollArea() const;
    void followScrollArea();
    double imageSize() const;
    uint64_t pictureCount() const;
    void scrollTo(double y);
    void stopDragTimer();

    void mouseDown(const QPointF& point, Qt::KeyboardModifiers modifiers, int clickCount);
    void mouseDragged(const QPointF& point);
    void mouseUp();

    // The keyboard's movements; `modify` grows the selection instead.
    enum class Move { Left, Right, Up, Down, Beginning, End };
    void move(Move direction, bool modify);
    void extendTo(int32_t anchor, int32_t end);
    void toggle(int32_t from, int32_t to);
    void scrollPage(int direction);

    bool takeImageDrop(const QMimeData& data);
    // Hands the image `data` holds to the delegate; false when it holds none.
    bool addPictureFrom(const QMimeData& data);
    bool takeFileDrop(const QMimeData& data);

    MKPictureCollectionDelegate* m_delegate = nullptr;
    std::set<uint64_t> m_selection;
    int32_t m_anchor = -1;
    int64_t m_firstClick = -1;
    bool m_clickOnSelected = false;
    bool m_allowMultiple = false;
    bool m_mutable = false;
    bool m_requireEmptyLastCell = false;
    bool m_canBadgeImage = false;
    bool m_externalDragging = false;
    mutable std::optional<QStringList> m_dragTypes;
    QTimer m_dragStartTimer;
    // The press a drag out starts from, cleared by a release or an early move.
    std::optional<QPointF> m_dragEvent;
    // The viewport of the scroll area followed, kept as a plain object so
    // that it can be compared while the scroll area is being torn down.
    QPointer<QObject> m_followedViewport;
};
