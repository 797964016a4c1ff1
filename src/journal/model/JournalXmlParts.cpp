// A large text read in parts on several threads at once, each part between
// two entries, and put together; read whole when a part meets what only the
// whole text can tell.
#include "JournalXmlReading.h"

#include "JoinedDay.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <thread>
#include <unordered_map>
#include <vector>

namespace JournalFileInternal {

namespace {

// Where the text is cut into parts read at once, each cut just before an
// entry's start tag; none for a text read in one piece.
std::vector<int64_t> partCuts(QByteArrayView text) {
    constexpr int64_t kSmallestPart = 512 * 1024;
    const int64_t threads = std::clamp<int64_t>(std::thread::hardware_concurrency(), 1, 8);
    const int64_t size = text.size();
    const int64_t parts = std::min(threads, size / kSmallestPart);
    std::vector<int64_t> cuts;
    if (parts < 2)
        return cuts;
    for (int64_t part = 1; part < parts; ++part) {
        int64_t at = std::max(size * part / parts, cuts.empty() ? int64_t(0) : cuts.back() + 1);
        for (;;) {
            at = text.indexOf(QByteArrayView("<entry"), at);
            if (at < 0 || at + 6 >= size)
                return cuts;
            if (std::strchr(" \t\r\n>/", text[at + 6]) && text[at + 6] != '\0')
                break;
            at += 6;
        }
        cuts.push_back(at);
    }
    return cuts;
}

// The line and column (both from 1) of `at` in the text: lines end at a
// line feed, a carriage return, or both; a column counts characters, a
// byte-order mark that begins the text being none.
std::pair<int64_t, int64_t> lineAndColumn(QByteArrayView text, int64_t at) {
    int64_t line = 1;
    const int64_t mark = text.startsWith("\xef\xbb\xbf") ? 3 : 0;
    int64_t lineStart = std::min(mark, at);
    for (int64_t i = lineStart; i < at; ++i) {
        const char c = text[i];
        if (c == '\n' || (c == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) {
            ++line;
            lineStart = i + 1;
        }
    }
    int64_t column = 1;
    for (int64_t i = lineStart; i < at; ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xc0) != 0x80)
            ++column;
    }
    return {line, column};
}

JournalDocument finished(QByteArrayView text, Reading& reading) {
    JournalDocument document = std::move(reading.document);
    if (document.damage && reading.damageAt >= 0) {
        const auto [line, column] = lineAndColumn(text, reading.damageAt);
        document.damage->line = line;
        document.damage->column = column;
        if (const auto stop = reading.laterStop()) {
            const auto [stopLine, stopColumn] = lineAndColumn(text, stop->second);
            document.damage->thenStopped = QStringLiteral("line %1, column %2: %3")
                                               .arg(stopLine)
                                               .arg(stopColumn)
                                               .arg(stop->first);
        }
    }
    return document;
}

// The scope around the entries of every part, as the first part read it:
// the journal's declarations and its list's.
std::optional<XmlNamespaces::Scope> scopeAroundEntries(const Reading& firstPart) {
    const JournalDocument& first = firstPart.document;
    std::optional<XmlNamespaces::Scope> outer(std::in_place);
    XmlNamespaces::Declare(*outer, first.foreign.attributes);
    XmlNamespaces::Declare(*outer, first.entriesAttributes);
    return outer;
}

// Whether the prints a later part took of its entries without the scope
// around them differ from those that scope gives: it binds a prefix they
// left to it.
bool printsNeedScope(const std::vector<std::unique_ptr<Reading>>& parts) {
    const std::optional<XmlNamespaces::Scope> outer = scopeAroundEntries(*parts.front());
    for (size_t i = 1; i < parts.size(); ++i) {
        for (const QString& prefix : parts[i]->printsNeeded) {
            if (!outer->value(prefix).isEmpty())
                return true;
        }
    }
    return false;
}

// Whether another program's attribute has two values on the entries of a
// day in two parts of the reading, or one has a namespace the day has no
// prefix for: where the later one stands, a reading of the whole text
// tells, as damage there.
bool attributeConflictsAcrossParts(const std::vector<std::unique_ptr<Reading>>& parts) {
    const std::optional<XmlNamespaces::Scope> outer = scopeAroundEntries(*parts.front());
    std::unordered_map<int32_t, ForeignXml> days;
    JoinedDay::OuterPrefixes prefixes;
    for (const auto& part : parts) {
        for (const EntryRecord& record : part->document.entries) {
            if (record.foreign.attributes.isEmpty())
                continue;
            const auto [found, fresh] =
                days.try_emplace(record.day, ForeignXml{record.foreign.attributes, {}});
            if (fresh)
                continue;
            ForeignXml& day = found->second;
            JoinedDay::ForeignDay joining(day, outer, &prefixes);
            if (joining.firstConflict(day, record.foreign.attributes))
                return true;
            joining.join(day, ForeignXml{record.foreign.attributes, {}});
        }
    }
    return false;
}

// Whether a day has entries in two parts of the reading that do not both
// leave the default namespace to the scope around them alike: the day's
// entry written would hold the later one's fields in its own default
// namespace, which a reading of the whole text tells, where it cannot.
bool defaultsDifferAcrossParts(const std::vector<std::unique_ptr<Reading>>& parts) {
    const auto declaredDefault = [](const EntryRecord& record) -> std::optional<QString> {
        for (const auto& [name, value] : record.foreign.attributes) {
            if (name == u"xmlns")
                return value;
        }
        return std::nullopt;
    };
    // Only a day one of whose entries declares it can differ: the others
    // are looked at only then.
    std::unordered_map<int32_t, std::optional<QString>> declaring;
    for (const auto& part : parts) {
        for (const EntryRecord& record : part->document.entries) {
            if (!record.foreign.attributes.isEmpty())
                if (const std::optional<QString> declared = declaredDefault(record))
                    declaring.emplace(record.day, declared);
        }
    }
    if (declaring.empty())
        return false;
    std::unordered_map<int32_t, std::optional<QString>> first;
    for (const auto& part : parts) {
        for (const EntryRecord& record : part->document.entries) {
            if (!declaring.contains(record.day))
                continue;
            const auto [found, fresh] = first.try_emplace(record.day, declaredDefault(record));
            if (!fresh && found->second != declaredDefault(record))
                return true;
        }
    }
    return false;
}

// The text read in parts on several threads at once; none when a part
// found what only a reading of the whole text can tell (damage, a DOCTYPE,
// a cut that was not between two entries, an attribute a day's entries in
// two parts give two values), which then reads it whole.
std::optional<JournalDocument> readInParts(QByteArrayView text, const std::vector<int64_t>& cuts,
                                           bool entriesOnly, bool joinDays) {
    std::vector<std::unique_ptr<Reading>> parts;
    for (size_t i = 0; i <= cuts.size(); ++i)
        parts.push_back(std::make_unique<Reading>(text, entriesOnly, joinDays));
    std::vector<std::thread> threads;
    for (size_t i = 1; i <= cuts.size(); ++i) {
        const bool last = i == cuts.size();
        threads.emplace_back([&, i, last] {
            parts[i]->run(last ? Reading::Part::Last : Reading::Part::Between, cuts[i - 1],
                          last ? text.size() : cuts[i]);
        });
    }
    parts[0]->run(Reading::Part::First, 0, cuts.front());
    for (std::thread& thread : threads)
        thread.join();
    for (const auto& part : parts) {
        if (part->failed || part->stopped || part->irregular || part->document.damage)
            return std::nullopt;
    }
    if (joinDays && (attributeConflictsAcrossParts(parts) || defaultsDifferAcrossParts(parts) ||
                     printsNeedScope(parts)))
        return std::nullopt;
    // The lists of entries the parts opened, their attributes joined in
    // order; one they give two values a reading of the whole text tells, as
    // it gives the entries of a later list the namespaces they stood in
    // when a list declares any.
    int lists = 0;
    bool listsDeclare = false;
    for (const auto& part : parts) {
        lists += part->lists;
        listsDeclare = listsDeclare || part->listsDeclare;
    }
    if (lists > 1 && listsDeclare)
        return std::nullopt;
    QList<std::pair<QString, QString>> entriesAttributes;
    bool first = true;
    for (const auto& part : parts) {
        if (!part->sawEntries)
            continue;
        if (first)
            entriesAttributes = part->document.entriesAttributes;
        else if (JoinedDay::JoinAttributes(entriesAttributes, part->document.entriesAttributes,
                                           parts.front()->journalScope()))
            return std::nullopt;
        first = false;
    }
    JournalDocument document = finished(text, *parts.front());
    size_t entries = 0;
    for (const auto& part : parts)
        entries += part->document.entries.size();
    document.entries.reserve(entries);
    for (size_t i = 1; i < parts.size(); ++i) {
        JournalDocument& part = parts[i]->document;
        std::move(part.entries.begin(), part.entries.end(), std::back_inserter(document.entries));
        document.entryPlaces.insert(document.entryPlaces.end(), part.entryPlaces.begin(),
                                    part.entryPlaces.end());
    }
    // What follows the entries, in the last part.
    JournalDocument& last = parts.back()->document;
    if (last.date)
        document.date = last.date;
    if (last.view)
        document.view = last.view;
    if (last.fix)
        document.fix = last.fix;
    const auto append = [](auto& to, auto& from) {
        std::move(from.begin(), from.end(), std::back_inserter(to));
    };
    append(document.lists.acronyms, last.lists.acronyms);
    append(document.lists.anniversaries, last.lists.anniversaries);
    append(document.lists.configurations, last.lists.configurations);
    append(document.lists.names, last.lists.names);
    append(document.foreign.elements, last.foreign.elements);
    document.entriesAttributes = std::move(entriesAttributes);
    return document;
}

} // namespace

JournalDocument ReadJournalDocument(QByteArrayView utf8, bool entriesOnly, bool joinDays) {
    if (const std::vector<int64_t> cuts = partCuts(utf8); !cuts.empty()) {
        if (std::optional<JournalDocument> read = readInParts(utf8, cuts, entriesOnly, joinDays))
            return std::move(*read);
    }
    Reading whole(utf8, entriesOnly, joinDays);
    whole.run(Reading::Part::Whole, 0, utf8.size());
    return finished(utf8, whole);
}
} // namespace JournalFileInternal
