#include "print/PimJournalExport.h"

#include "DateEntryList.h"
#include "PimDayGrid.h"
#include "PimPrefController.h"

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
            text += settings.fieldName(cell.field);
            text += u'\t';
            text += *value;
            text += u'\n';
        }
        text += u'\n';
    }
    return text.toUtf8();
}
