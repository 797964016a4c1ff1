// The journal's fields: their numbers, default names, file keys and kinds,
// the day-view slots that follow them, the weather symbols, and the check
// mark that a ticked field stores.
#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>

// Field numbers 0-23 of a journal entry.
enum PimField : int {
    kFieldAnniversaries = 0,
    kFieldAppointments = 1,
    kFieldBooks = 2,
    kFieldBreakfast = 3,
    kFieldFlags = 4,
    kFieldConcerts = 5,
    kFieldDate = 6,
    kFieldDinner = 7,
    kFieldEvents = 8,
    kFieldExercise = 9,
    kFieldGifts = 10,
    kFieldLunch = 11,
    kFieldMilestones = 12,
    kFieldMovies = 13,
    kFieldPicture = 14,
    kFieldPlays = 15,
    kFieldFun = 16,
    kFieldProject1 = 17,
    kFieldProject2 = 18,
    kFieldSpecialEvents = 19,
    kFieldVideos = 20,
    kFieldWeather = 21,
    kFieldWeight = 22,
    kFieldHome = 23,
};

inline constexpr int kJournalFieldCount = 24;
// Day-view slots: the 24 fields, then further slots of which these three are used.
inline constexpr int kFieldSlotCount = 33;
inline constexpr int kSlotPictureColumn = 29;
inline constexpr int kSlotWeatherColumn = 30;
inline constexpr int kSlotDisclosure = 32;

enum class FieldKind : uint32_t {
    PlainText = 0,
    FromCatalogue = 1, // filled by the movie or book catalogue
    Special = 2,
};

struct FieldInfo {
    QStringView name; // default display name
    QStringView key;  // element name in the journal file
    bool text;        // one of the 24 journal fields
    bool centred;     // the value is drawn centred
    bool acronyms;    // known acronyms in the value get tool tips
    FieldKind kind;
};

namespace detail {
constexpr FieldInfo field(QStringView name, QStringView key, FieldKind kind, bool centred,
                          bool acronyms) {
    return {name, key, true, centred, acronyms, kind};
}
constexpr FieldInfo slot(QStringView key = {}) {
    return {{}, key, false, false, false, FieldKind::Special};
}
} // namespace detail

inline constexpr std::array<FieldInfo, kFieldSlotCount> g_fieldInfo{
    detail::field(u"Anniversaries", u"anniv", FieldKind::PlainText, false, true),
    detail::field(u"Appointments", u"appt", FieldKind::PlainText, false, true),
    detail::field(u"Books", u"book", FieldKind::FromCatalogue, false, true),
    detail::field(u"Breakfast", u"breakf", FieldKind::PlainText, false, false),
    detail::field(u"Flags", u"code", FieldKind::PlainText, false, false),
    detail::field(u"Concerts", u"concert", FieldKind::PlainText, false, true),
    detail::field(u"Date", u"date", FieldKind::PlainText, false, false),
    detail::field(u"Dinner", u"dinner", FieldKind::PlainText, false, false),
    detail::field(u"Events", u"event", FieldKind::PlainText, false, true),
    detail::field(u"Exercise", u"exer", FieldKind::PlainText, true, false),
    detail::field(u"Gifts", u"gift", FieldKind::PlainText, false, true),
    detail::field(u"Lunch", u"lunch", FieldKind::PlainText, false, false),
    detail::field(u"Milestones", u"mile", FieldKind::PlainText, false, true),
    detail::field(u"Movies", u"movie", FieldKind::FromCatalogue, false, false),
    detail::field(u"Picture", u"picture", FieldKind::Special, true, false),
    detail::field(u"Plays", u"play", FieldKind::PlainText, false, true),
    detail::field(u"Fun", u"fun", FieldKind::PlainText, true, false),
    detail::field(u"Project 1", u"proj1", FieldKind::PlainText, false, true),
    detail::field(u"Project 2", u"proj2", FieldKind::PlainText, false, true),
    detail::field(u"Special events", u"special", FieldKind::PlainText, false, true),
    detail::field(u"Videos", u"video", FieldKind::FromCatalogue, false, false),
    detail::field(u"Weather", u"weather", FieldKind::PlainText, false, false),
    detail::field(u"Weight", u"weight", FieldKind::PlainText, true, false),
    detail::field(u"Home", u"home", FieldKind::PlainText, true, true),
    detail::slot(),
    detail::slot(),
    detail::slot(),
    detail::slot(),
    detail::slot(),
    detail::slot(u"image"),
    detail::slot(u"wicon"),
    detail::slot(),
    detail::slot(),
};

// The fields find and replace search: every field but Date and Picture.
inline constexpr std::array<int, 22> g_allFields{0,  1,  2,  3,  4,  5,  7,  8,  9,  10, 11,
                                                 12, 13, 15, 16, 17, 18, 19, 20, 21, 22, 23};

// Image name of each bit of an entry's weather mask.
inline constexpr std::array<QStringView, 8> g_weatherImageNames{
    u"weatherSun",  u"weatherFog",  u"weatherCloud", u"weatherLightning",
    u"weatherRain", u"weatherHail", u"weatherSnow",  u"weatherWind"};

// English month names, January first, and weekday names, Sunday first.
inline constexpr std::array<QStringView, 12> g_monthNames{
    u"January", u"February", u"March",     u"April",   u"May",      u"June",
    u"July",    u"August",   u"September", u"October", u"November", u"December"};
inline constexpr std::array<QStringView, 7> g_weekdayNames{
    u"Sunday", u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday"};

// The name of `month` (1-12), "" outside; the short name is its first three
// letters ("Jan" ... "Dec").
inline QString monthName(int month) {
    return month >= 1 && month <= 12 ? g_monthNames[size_t(month - 1)].toString() : QString();
}
inline QString shortMonthName(int month) {
    return monthName(month).left(3);
}
// The name of `weekday` (0 Sunday ... 6 Saturday); the short name is its
// first three letters ("Sun" ... "Sat").
inline QString weekdayName(int weekday) {
    return g_weekdayNames[size_t(weekday)].toString();
}
inline QString shortWeekdayName(int weekday) {
    return weekdayName(weekday).left(3);
}

// U+2714 HEAVY CHECK MARK: the stored value of a ticked Exercise or Fun
// field and the shown value of the Picture field.
inline const QString g_checkmark = QString(QChar(0x2714));
