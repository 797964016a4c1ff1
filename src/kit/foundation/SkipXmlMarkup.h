// XML's grammar for the parts a reader passes over without reading them: a
// markup declaration such as the DOCTYPE with its internal subset, a
// processing instruction, and the content of an element up to its own end
// tag. Each part is read by the rules, so that no ">" or "</" inside a
// quoted value, a comment, CDATA or an instruction ends anything early.
#pragma once

#include <QStringView>

#include <optional>

// The end of the declaration whose "<!" stands at `at` (a DOCTYPE, an
// ENTITY, a comment or a CDATA section): the place just past its ">". None
// when the text ends first.
std::optional<qsizetype> XmlDeclarationEnd(QStringView text, qsizetype at);

// The end of the processing instruction whose "<?" stands at `at`: the
// place just past its "?>". None when it has no target (a name, and not
// "xml", which only the declaration at the start may use) or the text ends
// first.
std::optional<qsizetype> XmlInstructionEnd(QStringView text, qsizetype at);

// How the content of an element ends.
struct XmlElementEnd {
    // Just past the element's end tag when `closed`; else where the rules
    // are broken (or the end of the text).
    qsizetype at = 0;
    bool closed = false;
    // Where an end tag names another element than the one open there: the
    // name it gives, and the name of the element open there.
    QStringView endTag;
    QStringView openTag;
};

// Reads the content of the element `name` from `from` (just past its start
// tag, or anywhere in its content where no child is open) to its own end
// tag, children, comments, CDATA and instructions by XML's rules, every end
// tag matched with its start tag, and no "]]>" in its text. References are
// not looked at.
XmlElementEnd FindXmlElementEnd(QStringView text, qsizetype from, QStringView name);
