// XML's grammar for a part a reader passes over without reading it: a
// markup declaration such as the DOCTYPE with its internal subset, read by
// the rules, so that no ">" inside a quoted value, a comment or an
// instruction ends it early.
#pragma once

#include <QStringView>

#include <optional>

// The end of the declaration whose "<!" stands at `at` (a DOCTYPE, an
// ENTITY, a comment or a CDATA section): the place just past its ">". None
// when the text ends first.
std::optional<qsizetype> XmlDeclarationEnd(QStringView text, qsizetype at);
