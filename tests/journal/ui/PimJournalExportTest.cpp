#include "print/PimJournalExport.h"

#include "DateEntryList.h"
#include "JournalAppFixture.h"
#include "JournalState.h"
#include "PimFields.h"
#include "PimPrefController.h"
#include "window/PimWindowController.h"

#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <algorithm>
#include <utility>

namespace {

constexpr QChar kNextLine(0x85);

bool isLineBreak(QChar c) {
    return c == u'\n' || c == u'\r' || c == kNextLine || c == QChar::LineSeparator ||
           c == QChar::ParagraphSeparator;
}

// A line of the text and the break that ended it (empty for the last one).
struct Line {
    QString text;
    QString end;
};

// The text cut into lines at every line break a text reader counts, a CR LF
// pair as one.
QList<Line> linesOf(const QString& text) {
    QList<Line> lines;
    Line line;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!isLineBreak(c)) {
            line.text += c;
            continue;
        }
        line.end = c;
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            line.end += text[++i];
        lines.append(std::exchange(line, {}));
    }
    if (!line.text.isEmpty())
        lines.append(line);
    return lines;
}

// One day read back: its Date line and its other fields by name.
struct ReadDay {
    QString date;
    QMap<QString, QString> fields;
    bool operator==(const ReadDay&) const = default;
};

// Reads the export as its description says: "name<TAB>value" lines, a line
// starting with a tab continuing the value above after the break that ended
// it, an empty line ending the day. Fails the test on a line that fits none.
QList<ReadDay> readExport(const QByteArray& bytes) {
    QList<ReadDay> days;
    ReadDay day;
    QString* value = nullptr;
    QString pendingBreak;
    for (const Line& line : linesOf(QString::fromUtf8(bytes))) {
        if (line.text.isEmpty()) {
            EXPECT_FALSE(day.date.isEmpty()) << "an empty line ends a day without a date";
            days.append(std::exchange(day, {}));
            value = nullptr;
        } else if (line.text.startsWith(u'\t')) {
            EXPECT_NE(value, nullptr) << "a continuation with no field above";
            if (value)
                *value += pendingBreak + line.text.mid(1);
        } else {
            const qsizetype tab = line.text.indexOf(u'\t');
            EXPECT_GT(tab, 0) << line.text.toStdString();
            const QString name = line.text.left(tab);
            EXPECT_FALSE(day.fields.contains(name)) << "field twice: " << name.toStdString();
            value = name == QStringLiteral("Date") ? &day.date : &day.fields[name];
            *value = line.text.mid(tab + 1);
        }
        pendingBreak = line.end;
    }
    EXPECT_TRUE(day.date.isEmpty() && day.fields.isEmpty()) << "the last day is not ended";
    return days;
}

class JournalExport : public JournalApp {
protected:
    void SetUp() override {
        JournalApp::SetUp();
        ASSERT_TRUE(startWithEmptyJournal());
    }
};

// Values with line breaks of every kind, empty lines, tabs and lines that
// look like fields read back exactly, day by day.
TEST_F(JournalExport, ValuesWithLineBreaksReadBackExactly) {
    const QString values[] = {
        QStringLiteral("Pasted text\n"),
        QStringLiteral("First\n\nSecond after an empty line"),
        QStringLiteral("Dinner\tlooks like a field\nLunch\tSoup"),
        QStringLiteral("Windows\r\nlines\r\n"),
        QStringLiteral("Old Mac\rline\r"),
        QStringLiteral("\tstarts with a tab\n\tand so does this"),
        QStringLiteral("Line") + QChar::LineSeparator + QStringLiteral("Paragraph") +
            QChar::ParagraphSeparator + QStringLiteral("Next") + kNextLine + QStringLiteral("End"),
        QStringLiteral("\n\n\n"),
        QStringLiteral("Plain"),
    };
    QList<ReadDay> written;
    int32_t dayIndex = 20230701;
    for (const QString& value : values) {
        PimDateEntry& entry = dateEntries().insert(std::make_unique<PimDateEntry>(dayIndex++));
        entry.setValue(value, kFieldEvents);
        entry.setValue(QStringLiteral("Soup\n"), kFieldLunch);
        ReadDay day{entry.shortDate(), {}};
        for (const int field : {kFieldEvents, kFieldLunch}) {
            day.fields.insert(PimPrefController::sharedInstance().fieldName(field),
                              *entry.fieldValue(field));
        }
        written.append(day);
    }

    const QByteArray text = JournalExportText(dateEntries());
    EXPECT_EQ(readExport(text), written);
    // Every line that does not continue a value is a field or ends a day,
    // and the only empty lines are those ending days.
    const QList<Line> lines = linesOf(QString::fromUtf8(text));
    const qsizetype empty = std::count_if(lines.begin(), lines.end(),
                                          [](const Line& line) { return line.text.isEmpty(); });
    EXPECT_EQ(empty, qsizetype(std::size(values)));
    // The file written is the same text.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("export.txt"));
    ASSERT_TRUE(controller().writeExport(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(readExport(file.readAll()), written);
}

// A name the user gave a field keeps its line whole.
TEST_F(JournalExport, AFieldNameWithATabStaysOnItsLine) {
    dateEntries()
        .insert(std::make_unique<PimDateEntry>(20230704))
        .setValue(QStringLiteral("Hot dogs"), kFieldLunch);
    g_fieldNames = QStringList(kJournalFieldCount, QString());
    g_fieldNames[kFieldLunch] = QStringLiteral("Mid\tday");
    EXPECT_EQ(JournalExportText(dateEntries()),
              QByteArray("Date\t2023 July 4\nMid day\tHot dogs\n\n"));
}

} // namespace
