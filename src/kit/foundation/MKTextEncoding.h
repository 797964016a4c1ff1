// Text encodings the library names and reads: the encoding a character-set
// name selects, reading bytes whose encoding is not given, and decoding
// zero-terminated ASCII and Mac OS Roman bytes.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

enum class StringEncoding {
    None = 0,
    ASCII,
    UTF8,
    UTF16, // with a byte-order mark
    UTF16BigEndian,
    UTF16LittleEndian,
    UTF32,
    UTF32BigEndian,
    UTF32LittleEndian,
    ISOLatin1,
    ISOLatin2,
    Windows1250,
    Windows1251,
    Windows1252,
    Windows1253,
    Windows1254,
    ISO2022JP,
    JapaneseEUC,
    ShiftJIS,
    MacOSRoman,
};

// The encoding a character-set name ("utf-8", "iso-8859-1", "shift_jis" ...)
// selects, without regard to case; None for a name not known here.
StringEncoding identifyStringEncoding(const QString& characterSet);

// Reads text of an unknown encoding: a leading FF FE means UTF-16
// little-endian, FE FF UTF-16 big-endian; otherwise UTF-8 when the bytes are
// valid UTF-8, else Mac OS Roman, which decodes every byte. `encoding`
// receives the encoding used.
std::optional<QString> createWithDataInUnknownFormat(const QByteArray& data,
                                                     StringEncoding* encoding = nullptr);

// Zero-terminated bytes as ASCII (nothing when a byte is above 127) or as
// Mac OS Roman; nothing for a null pointer.
std::optional<QString> stringWithASCIIString(const char* bytes);
std::optional<QString> stringWithMacString(const char* bytes);
