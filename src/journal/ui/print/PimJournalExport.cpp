#include "print/PimJournalExport.h"

#include "DateEntryList.h"
#include "PimDayGrid.h"
#include "PimPrefController.h"

namespace {

bool endsExportLine(QChar c) {
    return c == u'\n' || c == u'\r' || c == QChar(0x85) || c == QChar::LineSeparator ||
           c == QChar::ParagraphSeparator;
}

// A name of the user's own with a tab or a line break in it would split
// its line: such characters are written as blanks.
QString exportedName(QString name) {
    for (QChar& c : name) {
        if (c == u'\t' || endsExportLine(c))
            c = u' ';
    }
    return name;
}

// The value as written after "name<TAB>": each line break followed by a tab.
QString exportedValue(const QString& value) {
    QString text;
    text.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        text += c;
        // A CR LF pair is one break, continued after its line feed.
        if (endsExportLine(c) && !(c == u'\r' && i + 1 < value.size() && value[i + 1] == u'\n'))
            text += u'\t';
    }
    return text;
}

} // namespace

QByteArray JournalExportText(const DateEntryList& entries) {
    const PimPrefController& settings = PimPrefController::sharedInstance();
    QString text;
    for (const auto& entry : entries) {
        for (const PimGridCell& cell : g_gridEntries) {
            if (cell.field == kFieldPicture)
                continue;
            const std::optional<QString> value =
                cell.field == kFieldDate ? entry->shortDate() : entry->fieldValue(cell.field);
            if (!value)
                continue;
            text += exportedName(settings.fieldName(cell.field));
            text += u'\t';
            text += exportedValue(*value);
            text += u'\n';
        }
        text += u'\n';
    }
    return text.toUtf8();
}
