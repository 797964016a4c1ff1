// The base of the views that show one entry of the journal list: a day of a
// day mode or a month column of a month mode. It knows its day; laying out
// and forgetting a day are the subclasses' business.
#pragma once

#include <QWidget>

#include <cstdint>

class PimDayListSource;

class PimBaseEntryView : public QWidget {
    Q_OBJECT
public:
    explicit PimBaseEntryView(QWidget* parent = nullptr) : QWidget(parent) {}

    int32_t dayIndex() const { return m_dayIndex; }
    void setDayIndex(int32_t dayIndex) { m_dayIndex = dayIndex; }
    // The window controller the view asks about the filter and find text.
    PimDayListSource* windowController() const { return m_windowController; }
    void setWindowController(PimDayListSource* controller) { m_windowController = controller; }

    // Lays the view out for its day at its frame's width and sets its height.
    virtual void layoutEntry() {}
    // Forgets what belonged to the previous day before the view gets another.
    virtual void reset() {}

private:
    int32_t m_dayIndex = 0;
    PimDayListSource* m_windowController = nullptr;
};
