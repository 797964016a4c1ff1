// The order in which lists read for the person: the collation of the
// user's language (the default locale), capitals among the small letters,
// and a run of digits by its value, so that "AC2" comes before "AC10".
#pragma once

#include <QCollator>
#include <QStringList>

QCollator LanguageOrderCollator();
// Sorts `list` in that order; words it counts as equal keep their order.
void SortInLanguageOrder(QStringList& list);
