// Writes XML as UTF-8 into a growing byte array, one element per line, indented with tabs, in the
// form MKXmlDecoder reads back: leaves on one line with their text, containers on
// their own lines, attributes queued before the element they belong to.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

// An element or attribute name made into UTF-8 once, for a name written
// many times (the fields of every entry, say).
class MKXmlName {
public:
    explicit MKXmlName(const QString& name);
    std::string_view utf8() const { return {m_tags.constData() + 1, m_size}; }

private:
    friend class MKXmlEncoder;
    // "<name></name>\n" and 16 bytes more, so that the writer can copy the
    // tags 16 bytes at a time.
    QByteArray m_tags;
    size_t m_size = 0;
};

// A leaf element for MKXmlEncoder::addTags(): its name and its value.
struct MKXmlLeaf {
    const MKXmlName* tag = nullptr;
    QStringView value;
};

class MKXmlEncoder {
public:
    // A writer whose text starts with the XML declaration line; `capacity` is the
    // expected length in bytes (0 for no guess).
    explicit MKXmlEncoder(uint64_t capacity = 0);
    // A writer for SVG: no declaration; the first element declares the SVG namespace.
    static MKXmlEncoder createForSvg();
    // A writer of elements that go inside this writer's open element, made
    // apart from it (on another thread, say) and put in with appendChildren();
    // `capacity` as above.
    MKXmlEncoder createForChildren(uint64_t capacity = 0) const;

    // Queues an attribute for the next element written.
    void addAttribute(const QString& name, int32_t number);
    // Queues nothing for an empty string.
    void addAttribute(const QString& name, const QString& string);
    // Queues an attribute whose value is empty.
    void addEmptyAttribute(const QString& name);

    // Opens a container; closing it at once puts start and end on one line.
    void openTag(const QString& tag);
    // Writes one element: no value leaves it open, an empty value makes an empty
    // leaf, any other value is written (escaped unless `safeValue`) with the end tag.
    void openTag(const QString& tag, const std::optional<QString>& value, bool safeValue);
    void openAndCloseTag(const QString& tag);
    void addTag(const QString& tag, int32_t number);
    void addTag(const QString& tag, int64_t number);
    // Nothing without a string; an empty leaf for an empty one.
    void addTag(const QString& tag, const std::optional<QString>& string);
    // Ends the element opened last; the caller passes its name.
    void closeTag(const QString& tag);

    // The same steps with names made into UTF-8 beforehand; the value of a
    // leaf is escaped, and an empty one makes an empty leaf.
    void addAttribute(const MKXmlName& name, int32_t number);
    void openTag(const MKXmlName& tag);
    void addTag(const MKXmlName& tag, int64_t number);
    void addTag(const MKXmlName& tag, QStringView string);
    void closeTag(const MKXmlName& tag);
    // Writes the leaves one after the other, as addTag() would, in one step.
    void addTags(std::span<const MKXmlLeaf> leaves);
    // Puts in the text of a writer made by createForChildren() as the next
    // children of the open element.
    void appendChildren(QByteArray&& text);
    // Writes a whole element as it was read elsewhere, start tag to end tag,
    // on a line of its own at the current indentation.
    void addElementSource(QStringView source);

    // The text written so far, as the bytes of a file and as a string.
    const QByteArray& utf8() const { return m_xml; }
    // Hands the text written so far to `sink` and forgets it, keeping its
    // room for what follows; the pieces handed over one after the other make
    // the text the writer would have made whole. Nothing while an insertion
    // point is saved.
    void drain(const std::function<void(const char* data, size_t size)>& sink);
    QString xml() const;
    bool isEmpty() const { return m_empty; }

    // Insertion points: remember a place, later write more text there.
    void saveInsertionPoint();
    void beginInsertion();
    void endInsertion();
    void cancelInsertion();

private:
    struct InsertionPoint {
        uint64_t level;
        uint64_t position;
    };

    // The steps above for a name given as a string or made beforehand.
    template <typename Name> void writeNumberAttribute(Name name, int32_t number);
    // Writes one element: no value opens it, an empty value makes an empty
    // leaf, any other value is written (escaped when `escape`) with the end tag.
    template <typename Name>
    void writeElement(Name tag, std::optional<QStringView> value, bool escape);
    template <typename Name> void writeNumberElement(Name tag, int64_t number);
    template <typename Name> void writeEndTag(Name tag);
    // Makes room for an element whose value takes at most `valueRoom` bytes
    // and writes its indentation, start and queued attributes, without the
    // closing ">".
    template <typename Name> char* startElement(Name tag, qsizetype valueRoom);

    QByteArray m_xml;
    // The queued attributes as they will be written: ` name="value"` each.
    QByteArray m_attributes;
    uint64_t m_level = 0;
    bool m_pendingChild = false;
    bool m_empty = true;
    bool m_svg = false;
    QByteArray m_savedTail;
    std::optional<uint64_t> m_savedLevel;
    QList<InsertionPoint> m_insertionStack;
};

// The text with what XML 1.0 cannot carry (controls other than tab, line feed and
// carriage return, U+FFFE, U+FFFF, unpaired surrogates) turned into blanks, and
// "&", ">", "<" and the double quote written as entities. The apostrophe stays.
QString createEscapedStringForHtml(const QString& text);
// A copy with the named entities replaced as unescapeForHtml does.
QString createUnescapedStringForHtml(const QString& text);
// The text without what XML 1.0 cannot carry (controls other than tab, line
// feed and carriage return, U+FFFE, U+FFFF, unpaired surrogates); the same
// string when it has none.
QString stringWithXmlCharactersOnly(const QString& text);
