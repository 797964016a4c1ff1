// The view of one journal day in the list: its fields laid out in rows of
// the day-view grid with the picture and weather columns at the right, and
// drawn with the background that marks the current day, the focused field,
// the field names (a holiday's name over the Date field) and the find text.
#pragma once

#include "MKDisclosureCell.h"
#include "PimBaseEntryView.h"
#include "PimDateTextCell.h"
#include "PimDayLayout.h"

#include <QImage>

class PimDateEntry;

class PimDayView : public PimBaseEntryView {
public:
    explicit PimDayView(QWidget* parent = nullptr);

    // What a drawing pass depends on beyond the view itself.
    struct DrawState {
        bool printing = false;
        bool active = false;       // the application and its window are active
        bool externalDrag = false; // something from outside is dragged over the view
    };

    // Builds every slot for the view's day at the frame's width and sets the
    // view's height. A day without an entry leaves the view as it was.
    void layoutEntry() override;
    // Releases the slots and forgets the disclosure's state before the view
    // is given another day.
    void reset() override;
    void releaseFields();

    const PimDayLayout& layout() const { return m_layout; }
    // The exact height of the last layout, before rounding to whole pixels.
    double entryHeight() const { return m_layout.height; }
    int32_t focusField() const { return m_focusField; }
    void setFocusField(int32_t field) { m_focusField = field; }
    bool showAllFields() const { return m_showAllFields; }
    void setShowAllFields(bool show) { m_showAllFields = show; }
    bool printing() const { return m_printing; }
    bool externalDrag() const { return m_externalDrag; }
    void setExternalDrag(bool drag) { m_externalDrag = drag; }
    const PimDateTextCell& dateCell() const { return m_dateCell; }

    // Draws the part of the day inside `area`.
    void drawDay(QPainter& painter, const QRectF& area, const DrawState& state) const;
    // The name shown over a field: the holiday of the day over Date, the
    // catalogue fields in brackets while their catalogue was read.
    QString labelForField(int field) const;

    // Marks the view, one field of it, or every day view beside it for redisplay.
    void redraw();
    void invalidateField(int field);
    void forceAllDateRedisplay();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void drawSlot(QPainter& painter, int field, const QRectF& area, const DrawState& state,
                  const QColor& textBack) const;
    void drawPictureColumn(QPainter& painter, const QRectF& r, const DrawState& state) const;
    void drawWeatherColumn(QPainter& painter, const QRectF& r, const PimDateEntry& entry) const;
    const PimDateEntry* entry() const;
    // Whether the keyboard focus is in the list, or nowhere, so that the
    // current day may take it.
    bool focusBelongsToTheList() const;

    int32_t m_focusField = kNoFocusField;
    bool m_showAllFields = false;
    bool m_printing = false;
    bool m_externalDrag = false;
    PimDayLayout m_layout;
    PimDateTextCell m_dateCell;
    MKDisclosureCell m_disclosure;
    QImage m_picture;
};

// Whether a colour counts as a light fill: luminance 0.3 red + 0.59 green +
// 0.11 blue of at least a half. A colour without opacity counts as white.
bool IsLightFill(const QColor& color);
