#include "FontNames.h"

#include "PropertyRecord.h"

std::unique_ptr<QStringList> g_fontNames;

uint32_t IndexOfFont(const QString& name) {
    if (!g_fontNames)
        return 0;
    const QString family = name.isEmpty() ? QStringLiteral("Helvetica") : name;
    qsizetype index = g_fontNames->indexOf(family);
    if (index < 0) {
        g_fontNames->append(family);
        index = g_fontNames->size() - 1;
    }
    return static_cast<uint32_t>(index);
}

void SetDefaultFont(KorvelDoc*, PropertyRecord* chr) {
    chr->body.chr.font = 0;
    chr->body.chr.size = 48;
}

void ResetFontNames() {
    g_fontNames.reset();
}
