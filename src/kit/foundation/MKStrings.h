// The library's string helpers: comparisons without regard to case, text
// clean-up, title case and sort titles, smart quotes, percent encoding,
// excerpts around a found key, and a readable reason for an error.
#pragma once

#include "MKNotFound.h"

#include <QString>

#include <cstdint>
#include <optional>

// Comparisons without regard to case; a null `other` never matches.
bool isFuzzyEqualToString(const QString& self, const QString& other);
bool hasFuzzyPrefix(const QString& self, const QString& prefix);
bool hasFuzzySuffix(const QString& self, const QString& suffix);
// The first match of `string` without regard to case (folded by the rules
// of the default locale's language) at or after `start`;
// kNotFound for a null or empty string or a start at or past the end.
uint64_t indexOfString(const QString& self, const QString& string, uint64_t start);
// Non-overlapping, case-sensitive matches; 0 for an empty text or string.
uint64_t numberOfOccurrencesOfString(const QString& self, const QString& string);
// TypeOfChar of the unit at `index`; kCharOther past the end.
int typeOfChar(const QString& self, uint64_t index);
// The first unit at or after `index` that is not white space, and that unit
// through `character`; the length (or `index` when already past the end)
// and a blank when there is none.
uint64_t nextNonSpace(const QString& self, uint64_t index, char16_t* character = nullptr);
// The text from `from` up to `to`, `to` clamped to the length, with
// 0xFFFFFFFF and kNotFound meaning the end; empty when `from` is at or past
// the end or not before `to`.
QString substringFrom(const QString& self, uint64_t from, uint64_t to);

// Trims white space, newlines and control units at both ends, folds runs of
// white space into one blank, drops control units and, when asked, every
// punctuation unit. Newlines become blanks, or with `keepLineBreaks` single
// line feeds. Nothing when nothing is left.
std::optional<QString> cleanUp(const QString& self, bool keepLineBreaks = false,
                               bool stripPunctuation = false);

// Every word capitalised except stop words after the first and the endings
// of contractions (I'd, it's, you're, we'll).
QString titleCaseString(const QString& self);
// The lower-cased words of the title before its subtitle, without
// punctuation and stop words, for sorting; the text itself when nothing is left.
QString sortTitleString(const QString& self);
// Whether the text is one of the 48 stop words, without regard to case.
bool isOnStopList(const QString& self);

// The typographic quote for a straight quote `current` between `previous`
// and `next` (0 for no unit there); any other unit unchanged.
char16_t quoteForCurrentChar(char16_t current, char16_t previous, char16_t next);
// Every straight quote replaced by its typographic form, `before` being
// the unit in front of the text.
QString stringBySubstitutingQuotes(const QString& self, char16_t before);

// Percent encoding of everything but A-Z, a-z, 0-9, "-", "~" and "_", each
// character as the "%XX" forms of its UTF-8 bytes. "." is encoded only with
// `periods`, the line feed only with `returns`.
QString encodeIncludingPeriods(const QString& self, bool periods, bool returns);
// Removes percent encoding, reading the bytes as UTF-8.
QString decode(const QString& self);

// A cleaned excerpt of the line holding the key at `keyStart`, from the word
// before the key's word, at most `maxLength` units (100 for 0).
QString extract(const QString& self, uint64_t keyStart = 0, uint64_t keyLength = 0,
                uint64_t maxLength = 0, bool stripPunctuation = false);

// The only unit of a one-unit text, else 0.
char16_t validateFirstUnicodeCharacter(const QString& self);
// Whether the text's first character is a printable one, read as a whole
// code point: a character beyond the Basic Multilingual Plane (an emoji)
// takes two units, and its first unit alone prints nothing.
bool startsWithPrintable(QStringView self);
// "%d" and "%lld" forms of a number.
QString numberString(int32_t number);
QString longNumberString(int64_t number);
// A new UUID in upper-case hexadecimal, 8-4-4-4-12 with hyphens.
QString guidString();

// Deletes from `from` up to `to` (clamped to the length) when `from` is
// inside the text and not after `to`.
void deleteCharactersFrom(QString& self, uint64_t from, uint64_t to);
// Puts a blank before every upper-case letter that follows a lower-case one
// ("camelCase" -> "camel Case"); with `lowerCase` such a letter followed by
// a lower-case letter is lower-cased too. True when a blank was inserted;
// `firstSpace` gets the position of the first blank met or inserted (0 for none).
bool removeCamelCase(QString& self, bool lowerCase, uint64_t* firstSpace = nullptr);

// What an operating-system or library error says, as the parts to choose from.
struct ErrorText {
    QString failureReason;
    QString localizedDescription;
};
// The failure reason, else the description, else "An unknown error
// occurred.", with curly quotes made straight.
QString reason(const ErrorText& error);
