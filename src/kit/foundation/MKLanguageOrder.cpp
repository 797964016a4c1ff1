/*
 * Builds a collator that ignores case and compares digit runs by value, and stable-sorts lists
 * with it.
 */
#include "MKLanguageOrder.h"

#include <algorithm>

QCollator LanguageOrderCollator() {
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    return collator;
}

void SortInLanguageOrder(QStringList& list) {
    const QCollator collator = LanguageOrderCollator();
    std::stable_sort(list.begin(), list.end(), collator);
}
