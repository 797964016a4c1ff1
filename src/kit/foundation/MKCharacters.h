// One classification of UTF-16 units shared by every reader and formatter in
// the program, single-unit case mapping, and a block swap through a
// process-wide scratch buffer.
#pragma once

#include <QString>

#include <cstdint>

// Classes answered by TypeOfChar.
enum CharClass : int {
    kCharOther = 0,
    kCharUpper = 1,
    kCharLower = 2,
    kCharDigit = 3,
    kCharSpace = 4,       // white space and newlines
    kCharPunctuation = 5, // punctuation and symbols
    kCharControl = 6,
};

// The class of one UTF-16 unit, tested in the order lower-case letter,
// upper-case letter, white space, digit, punctuation or symbol, control.
int TypeOfChar(char16_t unit);

// Whether the unit is one of the platform's line breaks: U+000A to U+000D,
// U+0085, U+2028 and U+2029. They are white space to TypeOfChar too; word
// and sentence functions test this set to stop at a line's end.
bool IsNewlineChar(char16_t unit);

// The upper (lower) case of one unit, or the unit itself when its case
// mapping is not exactly one unit long (the upper case of "ß" is "SS").
char16_t UpperCaseChar(char16_t unit);
char16_t LowerCaseChar(char16_t unit);

// Exchanges two non-overlapping blocks of `length` bytes through a scratch
// block that grows to the largest length asked for. When the scratch block
// cannot be allocated nothing is swapped. Main thread only.
void SwapBuffers(void* a, void* b, uint32_t length);
// Frees the scratch block of SwapBuffers.
void ResetSwapBuffers();

// A new string built with printf rules, as LogString builds its message.
QString NewStringWithFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Appends `count` raw UTF-16 units to `string`.
void AppendCharactersToString(QString& string, const char16_t* units, uint32_t count);
