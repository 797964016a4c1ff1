// A window with a toolbar over a container, and the delegate behind it: a
// small table of icon tools, spaces, a segmented control, a search field
// and a pop-up, with the actions it receives recorded.
#pragma once

#include "MKKernel.h"
#include "Responder.h"
#include "TestSupport.h"
#include "toolbar/MKToolbarImages.h"
#include "toolbar/MKToolbarSegments.h"
#include "toolbar/MKToolbarView.h"

#include <QMainWindow>
#include <QPainter>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <vector>

// The guid the test delegate reports for its toolbar unless a test passes another.
inline const QString kTestGuid = QStringLiteral("7D1C1E0A-5C55-4F0B-9E43-3F2D8C9A1B10");

class ToolbarTestDelegate : public MKToolbarDelegate,
                            public MKToolbarSegmentsDelegate,
                            public Responder {
public:
    // Registers three coloured images, fills the item table and installs one handler per action
    // name that records each send.
    explicit ToolbarTestDelegate(QString guid = kTestGuid, bool customizable = true)
        : m_guid(std::move(guid)), m_customizable(customizable) {
        registerImage(QStringLiteral("TestAdd"), QColor(40, 160, 70));
        registerImage(QStringLiteral("TestRemove"), QColor(200, 60, 50));
        registerImage(QStringLiteral("TestWide"), QColor(60, 90, 200));
        const QSizeF icon(0, 0);
        // The "missing" item names an image that no registerImage call here creates.
        items = {
            {QStringLiteral("add"), QStringLiteral("TestAdd"), QStringLiteral("Add"),
             QStringLiteral("Add Entry"), QStringLiteral("addEntry:"),
             QStringLiteral("Add an entry"), 7, icon, 0, false, false},
            {QStringLiteral("remove"), QStringLiteral("TestRemove"), QStringLiteral("Delete"),
             QStringLiteral("Delete Entry"), QStringLiteral("deleteEntry:"),
             QStringLiteral("Delete the entry"), 8, icon, 0, false, false},
            {QString::fromLatin1(kPrintItem), QString(), QStringLiteral("Print"),
             QStringLiteral("Print"), QStringLiteral("print:"), QString(), 9, icon, 0, false,
             false},
            {QStringLiteral("wide"), QStringLiteral("TestWide"),
             QStringLiteral("A Much Longer Label"), QStringLiteral("Wide"),
             QStringLiteral("wideAction:"), QString(), 10, icon, 0, false, false},
            {QStringLiteral("view"), QStringLiteral("MKToolbarSegments"), QStringLiteral("View"),
             QStringLiteral("View"), QString(), QString(), 3, QSizeF(281, 24), 1, false, false},
            {QStringLiteral("search"), QStringLiteral("NSSearchField"), QString(),
             QStringLiteral("Search"), QStringLiteral("search:"), QString(), 0, QSizeF(100, 22), 0,
             false, false},
            {QStringLiteral("sort"), QStringLiteral("NSPopUpButton"), QStringLiteral("Sort"),
             QStringLiteral("Sort"), QStringLiteral("sort:"), QString(), 0, QSizeF(110, 25), 0,
             false, false},
            {QString::fromLatin1(kFlexibleSpaceItem), QString(), QString(),
             QStringLiteral("Flexible Space"), QString(), QString(), 0, icon, 0, false, false},
            {QString::fromLatin1(kSpaceItem), QString(), QString(), QStringLiteral("Space"),
             QString(), QString(), 0, icon, 0, false, false},
            {QStringLiteral("missing"), QStringLiteral("NoSuchImage"), QStringLiteral("Missing"),
             QString(), QString(), QString(), 0, icon, 0, false, false},
        };
        for (const char* action :
             {"addEntry:", "deleteEntry:", "print:", "wideAction:", "search:", "sort:"}) {
            const QString name = QString::fromLatin1(action);
            // name is captured by value, so each handler logs its own action. The tag is -2 while
            // no toolbar is set.
            setActionHandler(name, [this, name](QObject* sender) {
                actions.push_back({name, sender, toolbar ? toolbar->tag() : -2});
            });
        }
    }

    // Tests can edit defaults before the toolbar is made.
    QStringList defaultToolbarItems() override { return defaults; }
    // The span views items directly, so it stays valid only while items is not resized.
    std::span<const ToolbarItemInfo> toolbarItems() override { return items; }
    QString toolbarGuid() override { return m_guid; }
    bool canCustomize() override { return m_customizable; }
    QString recentSearchKey(const ToolbarItemInfo&, MKToolbarView*) override {
        return QStringLiteral("revudorer.search");
    }
    void toolbarItemsChanged(MKToolbarView*) override { ++itemsChanged; }
    // A new two-entry menu is built on every call.
    QMenu* menuForPopup(const ToolbarItemInfo&, MKToolbarView*) override {
        auto* menu = new QMenu;
        menu->addAction(QStringLiteral("By Date"));
        menu->addAction(QStringLiteral("By Title"));
        return menu;
    }

    // Four segments; the screenshot test selects index 2.
    QVariantList tabsForSegments(MKToolbarSegments*) override {
        return {QStringLiteral("Month"), QStringLiteral("Year"), QStringLiteral("Date"),
                QStringLiteral("Weekday")};
    }
    void tabWasSelected(int64_t tab, MKToolbarSegments*) override { tabs.push_back(tab); }

    // One recorded send: the action name, the sender and the toolbar's tag at that moment.
    struct Sent {
        QString action;
        QObject* sender;
        int64_t tag;
    };
    std::vector<ToolbarItemInfo> items;
    QStringList defaults = {QStringLiteral("add"),
                            QStringLiteral("remove"),
                            QString::fromLatin1(kFlexibleSpaceItem),
                            QStringLiteral("view"),
                            QString::fromLatin1(kFlexibleSpaceItem),
                            QStringLiteral("search")};
    std::vector<Sent> actions;
    std::vector<int64_t> tabs;
    int itemsChanged = 0;
    // Set by ToolbarTestWindow; it stays null until then, which is when handlers record a tag of
    // -2.
    MKToolbarView* toolbar = nullptr;

private:
    // Draws a 32 by 32 image on transparent: a rounded square filled with the colour and outlined
    // in a darker shade.
    static void registerImage(const QString& name, const QColor& color) {
        QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(color);
        painter.setPen(color.darker(140));
        painter.drawRoundedRect(QRectF(3.5, 3.5, 25, 25), 6, 6);
        RegisterToolbarImage(name, image);
    }

    QString m_guid;
    bool m_customizable;
};

// The toolbar sits in the central widget's layout above the container.
class ToolbarTestWindow : public QMainWindow {
public:
    // Places the toolbar above the container in a vertical layout with no margins or spacing. It
    // sets the delegate's toolbar before awakeFromNib. It activates the layout last so both
    // widgets have their geometry before a test reads it.
    explicit ToolbarTestWindow(ToolbarTestDelegate& delegate, int width = 900, int height = 400) {
        auto* content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        toolbar = new MKToolbarView(&delegate, content);
        container = new QWidget;
        container->setAutoFillBackground(true);
        layout->addWidget(toolbar);
        layout->addWidget(container, 1);
        setCentralWidget(content);
        toolbar->setContainerView(container);
        delegate.toolbar = toolbar;
        resize(width, height);
        toolbar->awakeFromNib();
        content->resize(width, height);
        layout->activate();
    }

    MKToolbarView* toolbar;
    QWidget* container;
};

// A test of toolbars: settings in a folder of its own, the kernel made, and
// the test delegate the application's.
class ToolbarFixture : public ::testing::Test {
protected:
    // The kernel is made before the test delegate becomes the application delegate; TearDown
    // undoes both in reverse order.
    void SetUp() override {
        MKKernel::sharedInstance();
        ActionRouter::setApplicationDelegate(&delegate);
    }
    void TearDown() override {
        ActionRouter::setApplicationDelegate(nullptr);
        ResetKernel();
    }

    // Declared before delegate, so the settings folder is in place for the delegate's whole
    // lifetime and outlives it.
    ScopedSettingsFolder settings;
    ToolbarTestDelegate delegate;
};
