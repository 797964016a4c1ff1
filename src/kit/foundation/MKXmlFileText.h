// The text of an XML file: decoded as its byte-order mark or its
// declaration says (UTF-8, ISO-8859-1, UTF-16 or UTF-32), with bytes that are not
// UTF-8 in a UTF-8 file read as what they most likely are, and bytes that
// are no UTF-16 or UTF-32 character read as U+FFFD.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringConverter>

#include <optional>

struct XmlFileText {
    QString text;
    // Where bytes that are no character of the file's encoding were read, as
    // places in `text`, in order.
    QList<qsizetype> strayBytes;
    // The encoding the bytes were read in: "UTF-8", "US-ASCII" (read as
    // UTF-8, each character beyond ASCII noted), "ISO-8859-1", "UTF-16" or
    // "UTF-32".
    QString encoding;
};

// How the bytes of an XML file are read, decided once from their start
// (XmlFileEncoding) and taken from there by everything that reads them or
// reports on them.
struct XmlEncoding {
    // The encoding they are read in; none when they are not read: `conflict`
    // then says why, else `name` is an encoding this reader does not know.
    std::optional<QStringConverter::Encoding> encoding;
    // The encoding's name as XmlFileText gives it; for bytes not read, the
    // name the declaration gives ("EBCDIC" for bytes in EBCDIC).
    QString name;
    // The byte-order mark and the declaration name two encodings, which XML
    // does not allow.
    std::optional<QString> conflict;
};

// The encoding of an XML file: its byte-order mark, else the declaration's
// encoding, else UTF-8 (also for US-ASCII, a part of it). The declaration
// is read whole, however long; with a byte-order mark it must name the
// mark's encoding.
XmlEncoding XmlFileEncoding(QByteArrayView bytes);

// The bytes of an XML file as text, in the encoding decided for them
// (without the byte-order mark). In UTF-8 a byte that is no part of a UTF-8
// character is read as the Latin-1 letter it is, or as U+FFFD when it is a
// control character there, and its place noted. In UTF-16 and UTF-32 a unit
// that is no character (half a surrogate pair, a value beyond Unicode, bytes
// left over at the end) is read as U+FFFD, and its place noted. A file
// declared US-ASCII is read as UTF-8, the place of each character beyond
// ASCII noted. None when the bytes are not read.
std::optional<XmlFileText> DecodeXmlFile(const QByteArray& bytes, const XmlEncoding& encoding);

// Whether the bytes of an XML file are read as they are: UTF-8 by the
// encoding decided for them, and whole UTF-8 (only ASCII where the
// declaration says US-ASCII).
bool IsWholeUtf8Xml(QByteArrayView bytes, const XmlEncoding& encoding);

// The text of UTF-8 bytes, a U+FEFF at their start kept as the character it
// is: QString::fromUtf8 takes it for a byte-order mark and drops it, which
// would lose it from a field's text or a part cut from a file.
QString Utf8Characters(QByteArrayView utf8);

// The length of the longest start of `bytes` that is whole UTF-8.
qsizetype ValidUtf8Length(QByteArrayView bytes);
