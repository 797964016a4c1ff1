// The help window's toolbar as its window controller describes it: the
// tool table, the default set (not customisable), the Zoom pop-up's menu,
// the segmented controls' tabs and clicks, and the actions the tools send,
// all passed on to the controller. Its images come with the program, the
// arrows and the folder from the desktop's icon theme when it has them.
#pragma once

#include "Responder.h"
#include "toolbar/MKToolbarSegments.h"
#include "toolbar/MKToolbarView.h"

class MKKorvelHelpWC;

// The segmented controls' tags.
enum HelpSegmentsTag : int64_t { kNavigateSegments = 1, kTopicSegments = 2, kFindSegments = 3 };

// The tools' actions that the window looks its tools up by.
inline constexpr const char* kQuickSearchAction = "quickSearch:";
inline constexpr const char* kChangeZoomAction = "changeZoom:";
inline constexpr const char* kHelpSearchRecentsKey = "mk.help.search";

class HelpToolbar : public MKToolbarDelegate, public MKToolbarSegmentsDelegate, public Responder {
public:
    // `controller` owns the toolbar and outlives it.
    explicit HelpToolbar(MKKorvelHelpWC* controller);

    QStringList defaultToolbarItems() override;
    std::span<const ToolbarItemInfo> toolbarItems() override;
    QString toolbarGuid() override;
    bool canCustomize() override { return false; }
    // The Zoom pop-up's items, each tagged with its percent.
    QMenu* menuForPopup(const ToolbarItemInfo& item, MKToolbarView* toolbar) override;
    QString recentSearchKey(const ToolbarItemInfo& item, MKToolbarView* toolbar) override;
    void setupCompleteForToolbar(MKToolbarView* toolbar) override;

    QVariantList tabsForSegments(MKToolbarSegments* segments) override;
    void tabWasSelected(int64_t tab, MKToolbarSegments* segments) override;
    // The commands the arrows stand for: Back and Forward, Previous and
    // Next Topic, Find Previous and Find Next.
    QString accessibleNameForTab(int64_t tab, MKToolbarSegments* segments) override;

private:
    MKKorvelHelpWC* m_controller;
};
