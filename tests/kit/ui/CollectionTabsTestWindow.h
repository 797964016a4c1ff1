// Delegates for the picture grid and the tab bar that record what they are
// told, and a window showing both: the bar over a grid in a scroll area.
#pragma once

#include "MKImage.h"
#include "pictures/MKPictureCollection.h"
#include "tabs/MKWindowTabs.h"

#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <map>
#include <vector>

// Pictures of solid colours, each `size` large with a darker frame.
inline MKImage ColouredPicture(const QColor& colour, QSize size = QSize(160, 120)) {
    QImage bitmap(size, QImage::Format_ARGB32_Premultiplied);
    bitmap.fill(colour);
    QPainter painter(&bitmap);
    // A 6-wide pen is centred on the rectangle's line, so insetting by 3 keeps the whole frame
    // inside the bitmap.
    painter.setPen(QPen(colour.darker(160), 6));
    painter.drawRect(QRect(QPoint(0, 0), size).adjusted(3, 3, -3, -3));
    // Painting must end before the bitmap is copied into the MKImage.
    painter.end();
    return MKImage(bitmap);
}

// Serves pictures and settings from public fields the tests set, and counts or stores what the
// collection reports back.
class CollectionTestDelegate : public MKPictureCollectionDelegate {
public:
    explicit CollectionTestDelegate(uint64_t count = 0) { setCount(count); }

    void setCount(uint64_t count) {
        pictures.clear();
        // Hues step by 37 degrees modulo 360, so neighbours differ: index 1 gets 37, and index 10
        // wraps to 10.
        for (uint64_t index = 0; index < count; ++index)
            pictures.push_back(ColouredPicture(QColor::fromHsv(int(index * 37 % 360), 160, 220)));
    }

    uint64_t numberOfPicturesInCollection(MKPictureCollection*) override { return pictures.size(); }
    const MKImage* pictureAtIndex(MKPictureCollection*, uint64_t index) override {
        return index < pictures.size() ? &pictures[index] : nullptr;
    }
    // Badges are offered only once a badge image is set, and then only on even indexes.
    bool answersBadges() override { return !badge.isNull(); }
    const MKImage* badgeForPictureAtIndex(MKPictureCollection*, uint64_t index) override {
        return index % 2 == 0 ? &badge : nullptr;
    }
    std::optional<double> pictureCollectionImageSize(MKPictureCollection*) override {
        return imageSize;
    }
    bool pictureCollectionIsMutable(MKPictureCollection*) override { return mutableCollection; }
    // Each drop is stored as one batch, in arrival order.
    void addPictures(MKPictureCollection*, std::vector<MKDroppedPicture> dropped) override {
        added.push_back(std::move(dropped));
    }
    bool pictureCollectionAllowsMultipleSelection(MKPictureCollection*) override {
        return multiple;
    }
    bool pictureCollectionRequireEmptyLastCell(MKPictureCollection*) override {
        return emptyLastCell;
    }
    void pictureCollectionDoubleClick(MKPictureCollection*) override { ++doubleClicks; }
    void pictureCollectionSelectionChanged(MKPictureCollection*) override { ++selectionChanges; }

    std::vector<MKImage> pictures;
    MKImage badge;
    std::optional<double> imageSize;
    bool mutableCollection = false;
    bool multiple = false;
    bool emptyLastCell = false;
    int doubleClicks = 0;
    int selectionChanges = 0;
    std::vector<std::vector<MKDroppedPicture>> added;
};

// Describes tabs from the tabs list and logs each selection, close, drag, drop, double click and
// menu request as text, in call order.
class TabsTestDelegate : public MKWindowTabsDelegate {
public:
    // guid identifies the tab in every call by name; right places it flush right; lock is handed
    // on as the tab's lock level, with 0 for none.
    struct Tab {
        QString guid;
        QString name;
        bool right = false;
        bool visible = true;
        int lock = 0;
        bool closable = true;
    };

    uint64_t numberOfTabsInTabView(MKWindowTabs*) override { return tabs.size(); }
    QString identifierOfTabAtIndex(MKWindowTabs*, uint64_t index) override {
        return tabs[index].guid;
    }
    QString nameOfTab(MKWindowTabs*, const QString& tab) override { return find(tab).name; }
    void selectTab(MKWindowTabs*, const QString& tab) override { log.push_back("select " + tab); }
    bool canCloseTab(MKWindowTabs*, const QString& tab) override { return find(tab).closable; }
    void closeTab(MKWindowTabs*, const QString& tab) override { log.push_back("close " + tab); }
    std::optional<double> tabWidthInTabView(MKWindowTabs*) override { return width; }
    bool answersFlushRight() override { return true; }
    bool isTabFlushRight(MKWindowTabs*, const QString& tab) override { return find(tab).right; }
    bool answersVisible() override { return true; }
    bool isTabVisible(MKWindowTabs*, const QString& tab) override { return find(tab).visible; }
    bool answersLocked() override { return true; }
    int isTabLocked(MKWindowTabs*, const QString& tab) override { return find(tab).lock; }
    bool answersDrag() override { return draggable; }
    bool canDragTabsInTabView(MKWindowTabs*) override { return draggable; }
    void didDragTab(MKWindowTabs*, const QString& tab, uint64_t slot) override {
        log.push_back(QStringLiteral("drag %1 to %2").arg(tab).arg(slot));
    }
    QStringList typesForDragIntoTabView(MKWindowTabs*) override { return dropTypes; }
    // A drag is accepted only if it carries text and the tab under it can be closed.
    bool canDragPasteboard(MKWindowTabs*, const QMimeData& data, const QString& tab) override {
        return data.hasText() && find(tab).closable;
    }
    // Every drop is logged and reported as taken.
    bool didDragPasteboard(MKWindowTabs*, const QMimeData& data, const QString& tab) override {
        log.push_back("drop " + data.text() + " on " + tab);
        return true;
    }
    void doubleClickedTab(MKWindowTabs*, const QString& tab) override {
        log.push_back("double " + tab);
    }
    bool answersContextMenu() override { return true; }
    QMenu* contextMenuForTab(MKWindowTabs*, const QString& tab) override {
        log.push_back("menu " + tab);
        // The same menu, owned by this delegate, is handed out for every tab.
        return &menu;
    }

    // An unknown guid gets a shared default tab: empty name, visible, closable, not flush right
    // and unlocked.
    const Tab& find(const QString& guid) const {
        for (const Tab& tab : tabs) {
            if (tab.guid == guid)
                return tab;
        }
        static const Tab none;
        return none;
    }
    // Adds identifiers t0, t1, … with names Tab 0, Tab 1, …
    void addTabs(int count) {
        for (int index = 0; index < count; ++index)
            tabs.push_back({QStringLiteral("t%1").arg(index), QStringLiteral("Tab %1").arg(index)});
    }

    std::vector<Tab> tabs;
    std::optional<double> width;
    bool draggable = true;
    QStringList dropTypes;
    QStringList log;
    QMenu menu;
};

// The tab bar over the grid, as a host window would place them.
class CollectionTabsTestWindow : public QMainWindow {
public:
    // Both delegates are passed on by address, so they must outlive the window.
    CollectionTabsTestWindow(CollectionTestDelegate& pictures, TabsTestDelegate& tabDelegate,
                             int width, int height) {
        auto* central = new QWidget(this);
        auto* layout = new QVBoxLayout(central);
        // With no margins or spacing, the bar sits directly on the grid.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        tabs = new MKWindowTabs(central);
        tabs->setDelegate(&tabDelegate);
        layout->addWidget(tabs);
        scrollArea = new QScrollArea(central);
        // The scroll area leaves the collection at its own size and shows no horizontal bar, so
        // the grid scrolls only vertically.
        scrollArea->setWidgetResizable(false);
        scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        collection = new MKPictureCollection(&pictures);
        // setWidget gives the scroll area ownership of the parentless collection.
        scrollArea->setWidget(collection);
        layout->addWidget(scrollArea);
        setCentralWidget(central);
        resize(width, height);
    }

    // Set by the constructor; the widgets belong to the window's child tree.
    MKWindowTabs* tabs = nullptr;
    QScrollArea* scrollArea = nullptr;
    MKPictureCollection* collection = nullptr;
};
