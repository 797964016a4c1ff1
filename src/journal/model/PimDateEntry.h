// One day of the journal: its day index, the values of its 24 fields, its
// picture and weather symbols, and a mask of the fields that hold a value.
// Storing a value keeps the mask and the completion word lists up to date;
// the Anniversaries field lives in the journal-wide anniversary table.
#pragma once

#include "PimFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

// What an element of the journal file held that this program does not know
// (written by another program that shares the file), kept to be written
// back as it was: attributes by name and value, child elements as written.
struct ForeignXml {
    QList<std::pair<QString, QString>> attributes;
    QStringList elements;
    bool isEmpty() const { return attributes.isEmpty() && elements.isEmpty(); }
};

class PimDateEntry {
public:
    // An empty entry for the day. An entry for yesterday starts with the
    // pending movie and video titles in its Movies and Videos fields.
    explicit PimDateEntry(int32_t dayIndex);

    // A copy has the same values (also those kept before an import), masks
    // and picture, and nothing else: no pending titles are added to it.
    PimDateEntry(const PimDateEntry&) = default;
    PimDateEntry& operator=(const PimDateEntry&) = default;

    // Entries are made in blocks of their own (PimEntryBlocks.cpp), not one
    // allocation each.
    static void* operator new(size_t size);
    static void operator delete(void* entry, size_t size) noexcept;

    int32_t dayIndex() const { return dayIndex_; }
    // Lets the installed mover re-sort the entry list, then takes the new day.
    void setDayIndex(int32_t dayIndex);

    // The field's value: Anniversaries from the anniversary table, Date as
    // "2024 February 29\tThursday", Picture as the check mark while the entry
    // has a picture; nothing for an empty field or a number outside 0-23.
    std::optional<QString> fieldValue(int field) const;
    // The text stored for a field, without copying it: nothing for
    // Anniversaries, Date and Picture, whose values fieldValue() makes, and
    // for a number outside 0-23.
    // Inline: saving asks it for every field of every entry.
    const std::optional<QString>& storedValue(int field) const {
        if (field < 0 || field >= kJournalFieldCount || field == kFieldAnniversaries ||
            field == kFieldDate || field == kFieldPicture)
            return kNoValue;
        return fieldValues_[size_t(field)];
    }
    // Stores a value (empty text clears the field) for fields 0-23; other
    // numbers are ignored. Keeps the field mask and completion lists current.
    void setValue(QString value, int field);
    // The text as the field stores it: "x" or "X" in Exercise and Fun is
    // the check mark.
    static QStringView storedForm(int field, QStringView value);
    // Fills an empty field; adds "; text" to a Books, Movies or Videos value.
    void appendValue(const QString& value, int field);

    // A catalogue's titles are added to Books, Movies and Videos afresh at
    // every read, so while it is read those fields are saved as they were
    // before the titles came: the text the journal file held, kept here by
    // the import. Nothing for other fields or when nothing was kept.
    const std::optional<QString>& valueBeforeImport(int field) const;
    // Keeps the current value of Books, Movies or Videos as that text.
    void keepValueBeforeImport(int field);

    // Whether the units from `start` (`length` of them) of the field's value
    // may be replaced: they lie inside the value and, in a field a catalogue
    // read in this run feeds, inside the journal's own text the value starts
    // with, not in the catalogue's titles after it (the next read would
    // bring those back as they are).
    bool canReplaceText(int field, qsizetype start, qsizetype length) const;
    // Replaces those units with `replacement` when they may be replaced. In
    // a field a catalogue feeds the journal's own text, which is what is
    // saved, changes with the value.
    void replaceText(int field, qsizetype start, qsizetype length, const QString& replacement);

    // "2024 February 29".
    QString shortDate() const;

    // Brings the entry into the compact set of fields: Appointments go,
    // Milestones move to an empty Special events (else go), and Concerts
    // join Plays after a comma.
    void applyFixesFrom();

    uint32_t fieldMask() const { return fieldMask_; }
    void setFieldMask(uint32_t mask) { fieldMask_ = mask; }
    const std::optional<QString>& imagePath() const { return imagePath_; }
    void setImagePath(const std::optional<QString>& path) { imagePath_ = path; }
    uint64_t weatherMask() const { return weatherMask_; }
    void setWeatherMask(uint64_t mask) { weatherMask_ = mask; }
    // What the entry's element held that this program does not know; none
    // for most entries. Copies of the entry share it. Its attributes are
    // kept by name, as the reader keeps any tag's.
    const ForeignXml* foreignXml() const { return foreign_.get(); }
    void setForeignXml(ForeignXml foreign);

private:
    void addCompletion(const QString& value, int field) const;
    // The slot of a catalogue field in valuesBeforeImport_; -1 for others.
    static int importSlot(int field);

    static inline const std::optional<QString> kNoValue;

    int32_t dayIndex_;
    std::array<std::optional<QString>, 24> fieldValues_;
    std::array<std::optional<QString>, 3> valuesBeforeImport_;
    std::optional<QString> imagePath_;
    uint64_t weatherMask_ = 0;
    uint32_t fieldMask_ = 0;
    std::shared_ptr<const ForeignXml> foreign_;
};
