// Pull reader for the program's XML files (journal, catalogues, engine documents).
// The caller steps from tag to tag with getNextTag() and switches on integer keys
// looked up in a name-to-key table; offsets in failure texts are UTF-16 positions.
#pragma once

#include "MKStringPacker.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// Tag or attribute name -> key. Names that are absent read as key 0.
using MKXmlKeyTable = QHash<QString, int32_t>;

// Where skipTag() started, so that unskipTag() can go back there.
struct MKXmlSkipMark {
    uint64_t index = 0;
    int64_t level = 0;
};

class MKXmlDecoder {
public:
    // The key reported for a run of text while mixed content is coalesced.
    static constexpr int32_t kTextNodeKey = 55555;

    // A reader over `text`, or null when the text (after leading white space,
    // comments and declarations) does not begin with "<?xml" or "<svg".
    static std::unique_ptr<MKXmlDecoder> create(const QString& text);
    // Reads the file as UTF-8. Null when it cannot be read or is not UTF-8 (`error`
    // gets the reason); when the text is refused and `error` is still empty it gets
    // "I don't understand the file format".
    static std::unique_ptr<MKXmlDecoder> createWithFile(const QString& path,
                                                        QString* error = nullptr);
    // From UTF-8 bytes (null when they are not valid UTF-8) or from a string.
    static std::unique_ptr<MKXmlDecoder> createWithStringOrData(const QByteArray& utf8);
    static std::unique_ptr<MKXmlDecoder> createWithStringOrData(const QString& text);

    MKXmlDecoder(const MKXmlDecoder&) = delete;
    MKXmlDecoder& operator=(const MKXmlDecoder&) = delete;

    // Reads the next tag (or, while coalescing, the next run of text). False at the
    // end of the text or on a failure, which records error().
    bool getNextTag();
    // True once the text is used up or a failure is recorded.
    bool isDone() const;
    // Makes the reader answer as if the text were used up.
    void forceDone();

    int32_t key() const { return m_key; }
    // The current tag's name as written; empty when no tag was identified.
    QString xmlTag() const { return m_tag.toString(); }
    int64_t level() const { return m_level; }
    // The current element's text; a null string when it had none.
    const QString& value() const { return m_value; }
    // The same, moved out to the caller; value() is null afterwards.
    QString takeValue() { return std::move(m_value); }
    bool endTag() const { return m_endTag; }
    bool startTag() const { return m_startTag; }
    // The current tag's attributes; a name written twice keeps its last value.
    // The table is made when asked for, so ask again after each step.
    const QHash<QString, QString>& attributes() const;
    // SVG mode only: names and values alternating, in document order.
    const QStringList& orderedAttributes() const { return m_orderedAttributes; }
    // The whole text being read.
    const QString& text() const { return m_xml; }
    // Where the current tag's scan began, white space before it included.
    uint64_t tagStart() const { return m_tagStartIndex; }
    // Where the next step begins: just past the tag read last, or past the
    // end tag of an element it read whole.
    uint64_t position() const { return m_charIndex; }
    // The first reference to a named entity this reader does not know (one
    // a DOCTYPE declares, say) in the current tag's value or attributes, as
    // written ("&name;"); empty when there is none. Such a reference is read
    // as nothing.
    const QString& unknownReference() const { return m_unknownReference; }
    // The line and column (both from 1) of the first character at or after
    // `index` that is not white space; the end of the text when there is none.
    std::pair<int64_t, int64_t> lineAndColumn(uint64_t index) const;
    // The first failure's text; empty when there was none.
    const QString& error() const { return m_error; }
    void setError(const QString& error) { m_error = error; }

    // The reader's own table; when set it is used instead of the shared one.
    const std::shared_ptr<const MKXmlKeyTable>& keyDecoder() const { return m_keyDecoder; }
    void setKeyDecoder(std::shared_ptr<const MKXmlKeyTable> table);
    bool allowNumericTags() const { return m_allowNumericTags; }
    void setAllowNumericTags(bool allow) { m_allowNumericTags = allow; }
    bool allowSpaceInAttr() const { return m_allowSpaceInAttr; }
    void setAllowSpaceInAttr(bool allow) { m_allowSpaceInAttr = allow; }

    // The value as an integer: leading white space and a sign allowed, reading stops
    // at the first non-digit, 0 without digits; out-of-range values saturate.
    int32_t integerValue() const;
    int64_t longValue() const;
    // The key the current table gives the value's text, 0 when none.
    int32_t decodeValue() const;
    // decodeValue(value(), values, count).
    uint64_t decodeValueFromValues(const QStringList& values, uint64_t count) const;

    bool tagHasAttributes() const { return !m_attributes.empty(); }
    // How many attributes the current tag has, without making their table.
    size_t attributeCount() const { return m_attributes.size(); }
    std::optional<QString> stringAttributeForTag(const QString& name) const;
    int32_t integerAttributeForTag(const QString& name) const;
    uint64_t decodeAttribute(const QString& name, const QStringList& values, uint64_t count) const;

    // Jumps just past the next "<name>" (a start tag without attributes) after the
    // current position; the element's content follows with the next steps.
    bool skipToTag(const QString& name);
    // Jumps to the last end tag of the current element's name before the scan limit
    // and reads it; answers where it started.
    MKXmlSkipMark skipTag();
    void unskipTag(const MKXmlSkipMark& mark);
    // The name, attributes and value the next step would read, without moving.
    std::optional<QString> followingTagWithAttributes(QHash<QString, QString>* attributes,
                                                      QString* value);
    // The source of the current open element up to and including its end tag.
    std::optional<QString> extractTag();
    // Turns the current open element into a leaf whose value is all its text.
    void coalesceMixedContent();

    // The table shared by every reader without its own; null at start-up, and
    // setting null puts that start-up state back.
    static std::shared_ptr<MKXmlKeyTable> sharedKeyDecoder();
    static void setSharedKeyDecoder(std::shared_ptr<MKXmlKeyTable> table);
    // Registers a name in the shared table; nothing without one.
    static void addDecoderKey(uint32_t key, const QString& name);
    // Decodes character references and named entities.
    static QString decodeEscapes(QStringView text);
    // The index of the first of `count` values equal to `string` without regard to
    // case; 0 when the string is empty, the count is 0 or nothing matches.
    static uint64_t decodeValue(const QString& string, const QStringList& values, uint64_t count);

private:
    enum class Content { Failed, Open, Closed };
    struct TagScan {
        bool found = false;
        bool textNode = false;
        bool endTag = false;
        bool reachedEnd = false;
        uint64_t stop = 0;
        QStringView name;
    };

    // An attribute of the current tag. Its name is kept as a place in the text:
    // most readers ask for one attribute by name, and a QHash would cost
    // allocations for every tag.
    struct Attribute {
        uint64_t nameStart = 0;
        uint64_t nameLength = 0;
        QString value;
    };
    // A name the key table was asked for, with its answer.
    struct CachedKey {
        QString name;
        int32_t key = 0;
    };

    explicit MKXmlDecoder(QString text);
    QStringView attributeName(const Attribute& attribute) const;
    const Attribute* findAttribute(QStringView name) const;
    TagScan scanTag(uint64_t from) const;
    int32_t keyFor(QStringView name) const;
    bool readAttributes();
    QString decodeTagEscapes(QStringView text);
    Content readValue();
    bool fail();
    void clearTagState();

    std::shared_ptr<const MKXmlKeyTable> m_keyDecoder;
    QString m_xml;
    const char16_t* m_data = nullptr;
    uint64_t m_size = 0;
    uint64_t m_length = 0;
    uint64_t m_charIndex = 0;
    uint64_t m_tagStartIndex = 0;
    int64_t m_level = 0;
    QString m_error;
    QString m_unknownReference;
    QStringView m_tag;
    int32_t m_key = 0;
    std::vector<Attribute> m_attributes;
    mutable QHash<QString, QString> m_attributeTable;
    mutable bool m_attributeTableCurrent = false;
    mutable MKXmlKeyTable m_cachedKeyTable;
    mutable std::array<CachedKey, 64> m_keyCache;
    QStringList m_orderedAttributes;
    QString m_value;
    // Values and attributes share a few blocks rather than taking an
    // allocation each.
    MKStringPacker m_packer;
    bool m_started = false;
    bool m_startTag = false;
    bool m_endTag = false;
    bool m_haveRoot = false;
    bool m_svg = false;
    bool m_coalescing = false;
    bool m_allowNumericTags = false;
    bool m_allowSpaceInAttr = false;
};

// Replaces the named entities &quot; &lt; &gt; &apos; &nbsp; &amp; in place and
// deletes any other "&name;" of at most 12 units.
void unescapeForHtml(QString& text);
