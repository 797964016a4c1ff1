// The journal list's tests: a private settings folder, the journal state
// and settings store put back before and after, the journal font fixed to
// DejaVu Sans, and a window controller stand-in that shows given days under a
// given filter and records what the list asks of it.
#pragma once

#include "TestSupport.h"
#include "list/PimDayListSource.h"

#include <gtest/gtest.h>

#include <functional>

class PimDateEntry;

class TestDaySource : public PimDayListSource {
public:
    QList<int32_t> days;
    // Answers shouldShowField; everything when unset.
    std::function<bool(int, const PimDateEntry&)> filter;
    std::optional<QString> find;
    bool months = false;
    int selectDaysCalls = 0;
    QList<int64_t> addedOffsets;
    QList<int32_t> addedDays;
    int gotoDayCalls = 0;
    QString title;

    const QList<int32_t>& dayIndexes() const override { return days; }
    int32_t dayAtIndex(uint64_t index) const override;
    bool shouldShowField(int field, const PimDateEntry& entry) const override;
    const std::optional<QString>& findText() const override { return find; }
    bool showingMonths() const override { return months; }
    void selectDays() override { ++selectDaysCalls; }
    void addEntryOffset(int64_t offset) override { addedOffsets.append(offset); }
    void addEntryForDay(int32_t day) override { addedDays.append(day); }
    void gotoDay() override { ++gotoDayCalls; }
    QString viewModeString() const override { return title; }
    MKCompletionFieldEditor* fieldEditor() override { return nullptr; }
    void setDayIndex(int32_t day) override;
    void updateDayIndex(int32_t, int32_t newDay) override { setDayIndex(newDay); }
    void noteEntryMoved(int32_t) override {}
    void noteEditDiscarded(int32_t, const QString&, bool) override {}
};

class JournalList : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The entry of the day, added when the journal has none.
    static PimDateEntry& addEntry(int32_t day);

    ScopedSettingsFolder m_settings;
    TestDaySource m_source;
};
