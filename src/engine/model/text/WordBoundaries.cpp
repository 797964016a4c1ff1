/*
 * Finds word and sentence boundaries by walking text one UTF-16 unit at a time and classing each
 * unit with TypeOfChar, with the underscore counted as a lowercase letter. The word walks read
 * through a UnitFetcher, so one walk serves both document text (FetchWordChar, where a unit at or
 * below 0x0001 stops the walk) and plain buffers (StringFetcher). The sentence walks read the
 * document directly and take such units as the letter 'a'. An apostrophe, a digit separator or a
 * soft hyphen joins a word only when the units around it qualify. ChangeLinearSelection stands
 * apart: it moves the ends of a dragged selection and flips only the spans whose highlight
 * changes.
 */
#include "text/WordBoundaries.h"

#include "document/KorvelDoc.h"
#include "MKCharacters.h"
#include "document/Pane.h"
#include "properties/Properties.h"

#include <algorithm>

namespace {

int classOf(char16_t unit) {
    return unit == u'_' ? kCharLower : TypeOfChar(unit);
}

// Every class from kCharUpper through kCharDigit counts as a word unit, so this test follows the
// order of those class constants.
bool isWordClass(int cls) {
    return cls >= kCharUpper && cls <= kCharDigit;
}

bool isLetterClass(int cls) {
    return cls == kCharUpper || cls == kCharLower;
}

// The straight apostrophe and U+2019, the typographic one.
bool isApostrophe(char16_t unit) {
    return unit == 0x0027 || unit == 0x2019;
}

// Whether the unit at p is of the class the test wants, or the fetcher stops there.
template <typename Test>
bool unitIs(int32_t p, UnitFetcher fetch, void* context, Test test, bool stopCounts) {
    // A stop answers stopCounts instead of testing the unit read there: letterOrStop counts it as
    // a letter, while digitAt and wordAt count it as no match.
    bool stop = false;
    const char16_t unit = fetch(p, context, &stop);
    return stop ? stopCounts : test(classOf(unit));
}

bool letterOrStop(int32_t p, UnitFetcher fetch, void* context) {
    return unitIs(p, fetch, context, isLetterClass, true);
}

bool digitAt(int32_t p, UnitFetcher fetch, void* context) {
    return unitIs(
        p, fetch, context, [](int cls) { return cls == kCharDigit; }, false);
}

bool wordAt(int32_t p, UnitFetcher fetch, void* context) {
    return unitIs(p, fetch, context, isWordClass, false);
}

// Clamps a negative p to 0 and reads units at or below 0x0001 as 'a', so they never end or split a
// sentence.
char16_t sentenceUnit(KorvelDoc* doc, int32_t p) {
    const char16_t unit = UnitAt(doc, static_cast<uint32_t>(std::max(p, 0)));
    return unit <= 0x0001 ? u'a' : unit;
}

bool isWhite(char16_t unit) {
    return TypeOfChar(unit) == kCharSpace;
}

bool isSentenceEnd(char16_t unit) {
    return unit == u'.' || unit == u'!' || unit == u'?';
}

bool isQuoteMark(char16_t unit) {
    return unit == 0x0022 || unit == 0x0027 || unit == 0x201D || unit == 0x2019;
}

} // namespace

char16_t FetchWordChar(int32_t position, void* context, bool* stop) {
    const auto* doc = static_cast<const KorvelDoc*>(context);
    const char16_t unit = UnitAt(doc, static_cast<uint32_t>(std::max(position, 0)));
    // Units at or below 0x0001 stop the word walks, and they read as 'a', a letter.
    if (unit <= 0x0001) {
        *stop = true;
        return u'a';
    }
    return unit;
}

char16_t StringFetcher(int32_t position, void* context, bool*) {
    return static_cast<const char16_t*>(context)[position];
}

int32_t StartOfWord(int32_t position, int32_t low, int32_t high, UnitFetcher fetch, void* context) {
    // A negative position answers position + 1, so -1 gives 0.
    if (position < 0)
        return position + 1;
    // letters: a word unit or a joining mark was met. run: the walk began on a tab or on a
    // punctuation unit that does not join, and it now takes only units of that same class.
    bool letters = false;
    bool run = false;
    int runClass = 0;
    for (int32_t p = position;; --p) {
        bool stop = false;
        const char16_t unit = fetch(p, context, &stop);
        // A stop ends the word after it; a stop at the position itself is the answer.
        if (stop)
            return p == position ? p : p + 1;
        const int cls = classOf(unit);
        if (run && cls != runClass)
            return p + 1;
        if (isWordClass(cls)) {
            letters = true;
        } else if (cls == kCharSpace) {
            if (IsNewlineChar(unit))
                return p == position ? p : p + 1;
            // A space or tab before word units ends the word. Spaces met before any word unit are
            // crossed, so a position in the spaces after a word finds that word's start: in "ab
            // cd" from 3 the walk passes 3 and 2, takes b and a, and answers 0.
            if (letters)
                return p + 1;
            // A tab begins a run only at the position; a tab met later ends the walk.
            if (unit == u'\t') {
                if (!run) {
                    if (p != position)
                        return p + 1;
                    run = true;
                    runClass = kCharSpace;
                }
            } else if (run) {
                return p + 1;
            }
        } else {
            bool joins = false;
            // Joining needs a unit before p, so nothing joins at low.
            if (p > low) {
                // An apostrophe joins after a letter (or a stop) when letters follow it, or when
                // the walk starts on it and a letter comes next: in "don't" from 4 the apostrophe
                // at 3 joins and the answer is 0.
                if (isApostrophe(unit)) {
                    joins = letterOrStop(p - 1, fetch, context) &&
                            (letters || (p == position && p < high - 1 &&
                                         letterOrStop(p + 1, fetch, context)));
                } else if (unit == u'.' || unit == u',') {
                    // A period or comma joins only between digits, as in 3.14 or 1,000.
                    joins = p < high - 1 && digitAt(p - 1, fetch, context) &&
                            digitAt(p + 1, fetch, context);
                } else if (unit == 0x00AD) {
                    joins = p < high - 1 && wordAt(p - 1, fetch, context) &&
                            wordAt(p + 1, fetch, context);
                }
            }
            if (joins) {
                letters = true;
            } else if (p == position) {
                run = true;
                runClass = cls;
            } else if (!run) {
                return p + 1;
            }
        }
        // The walk never reads below 0.
        if (p == 0)
            return 0;
    }
}

int32_t EndOfWord(int32_t position, int32_t low, int32_t high, UnitFetcher fetch,
                  bool withTrailingSpace, void* context) {
    // trailing: spaces after the word have begun, so the next word unit starts another word.
    bool letters = false;
    bool trailing = false;
    bool run = false;
    int runClass = 0;
    for (int32_t p = position; p < high; ++p) {
        bool stop = false;
        const char16_t unit = fetch(p, context, &stop);
        // A stop at the position is a word of one unit; a stop met later ends the word before it.
        if (stop)
            return p == position ? p + 1 : p;
        const int cls = classOf(unit);
        // A run of punctuation or tabs ends at the first unit of another class, but spaces may
        // follow it.
        if (run && cls != runClass && cls != kCharSpace)
            return p;
        if (isWordClass(cls)) {
            if (trailing)
                return p;
            letters = true;
            continue;
        }
        if (cls == kCharSpace) {
            // Without withTrailingSpace the word ends at its first space; a space met before any
            // word unit is still taken.
            if (!withTrailingSpace && letters)
                return p;
            if (IsNewlineChar(unit))
                return p == position ? p + 1 : p;
            if (unit == u'\t') {
                // A tab ends a punctuation run, and a tab met after other units ends the word; a
                // tab at the position begins a tab run.
                if (run && runClass == kCharPunctuation)
                    return p;
                if (!run) {
                    if (p != position)
                        return p;
                    run = true;
                    runClass = kCharSpace;
                }
                continue;
            }
            // A space ends a tab run. After a punctuation run it turns the run into spaces, so
            // only more spaces may follow: in "!! x" from 0 the answer is 3.
            if (run && runClass == kCharSpace)
                return p;
            if (run)
                runClass = kCharSpace;
            trailing = true;
            continue;
        }
        bool joins = false;
        // Joining needs a unit after p, so nothing joins at high - 1.
        if (p < high - 1) {
            if (unit == u'.' || unit == u',') {
                joins = p > low && digitAt(p - 1, fetch, context) && digitAt(p + 1, fetch, context);
            } else if (isApostrophe(unit) && letterOrStop(p + 1, fetch, context)) {
                // An apostrophe before a letter joins inside a word, or at the position when a
                // letter precedes it; met after trailing spaces it starts the next word instead.
                if (trailing)
                    return p;
                joins = letters ||
                        (p == position && p > low && letterOrStop(position - 1, fetch, context));
            } else if (unit == 0x00AD) {
                joins = p > low && wordAt(p - 1, fetch, context) && wordAt(p + 1, fetch, context);
            }
        }
        if (joins) {
            letters = true;
            trailing = false;
        } else if (p == position) {
            run = true;
            runClass = cls;
        } else if (!run) {
            return p;
        }
    }
    // Reaching high ends the word there.
    return high;
}

uint32_t WordLimit(KorvelDoc* doc, Pane* pane, uint32_t cp, bool withTrailingSpace) {
    DocRange range;
    GetPaneRange(doc, pane ? pane : CurrentPane(doc), &range);
    // high is one below the pane's limit, so the walk stops before the pane's last unit.
    const auto high = static_cast<int32_t>(range.limit) - 1;
    return static_cast<uint32_t>(EndOfWord(static_cast<int32_t>(cp),
                                           static_cast<int32_t>(range.start), high, FetchWordChar,
                                           withTrailingSpace, doc));
}

int32_t StartOfSentence(int32_t position, int32_t low, int32_t high, KorvelDoc* doc) {
    // A position in the white space after a sentence belongs to that
    // sentence: the walk then starts again before the sentence's end.
    for (;;) {
        int32_t end = -1;
        int32_t from = 0;
        // next holds the unit after p as the walk goes back; at the end of the range it reads as a
        // line break.
        char16_t next = position >= high - 1 ? u'\n' : sentenceUnit(doc, position + 1);
        for (int32_t p = position; end < 0; --p) {
            if (p <= low)
                return low;
            const char16_t unit = sentenceUnit(doc, p);
            if (isSentenceEnd(unit)) {
                // A sentence end followed by a closing quote or parenthesis: the candidate start
                // skips the unit after the mark and any further quote marks.
                if (isQuoteMark(next) || next == u')') {
                    from = p + 2;
                    while (from < high && isQuoteMark(sentenceUnit(doc, from)))
                        ++from;
                    // When those quotes reach high, no sentence starts after them: a position at
                    // or past high answers high, and otherwise the walk goes on before this
                    // sentence end.
                    if (from >= high) {
                        if (high <= position)
                            return high;
                        end = p;
                        from = -1;
                        break;
                    }
                    end = p;
                } else if (isWhite(next)) {
                    end = p;
                    from = p + 1;
                }
            } else if ((unit >= 0x0009 && unit <= 0x000D) || unit == 0x2028) {
                end = p;
                from = p + 1;
            }
            next = unit;
        }
        // The start is the first unit after the end that is not white, line breaks excepted. In
        // "Hi. Yo" from 5, the period at 2 is followed by a space and the candidate moves from 3
        // to 4, which is the answer. From 3, the candidate 4 lies past the position, so the walk
        // restarts at 1 and answers low, 0.
        if (from >= 0) {
            int32_t candidate = from;
            while (candidate < high) {
                const char16_t unit = sentenceUnit(doc, candidate);
                if (!isWhite(unit) || IsNewlineChar(unit))
                    break;
                ++candidate;
            }
            if (candidate <= position)
                return candidate;
        }
        position = end - 1;
    }
}

uint32_t SentenceStart(KorvelDoc* doc, uint32_t cp) {
    DocRange para;
    FetchParaProps(doc, nullptr, cp, &para, nullptr);
    return static_cast<uint32_t>(StartOfSentence(static_cast<int32_t>(cp),
                                                 static_cast<int32_t>(para.start),
                                                 static_cast<int32_t>(para.limit), doc));
}

uint32_t SentenceLimit(KorvelDoc* doc, uint32_t cp) {
    DocRange para;
    FetchParaProps(doc, nullptr, cp, &para, nullptr);
    const auto ps = static_cast<int32_t>(para.start);
    const auto pe = static_cast<int32_t>(para.limit);
    int32_t limit = pe;
    // A final carriage return or line feed of the paragraph stays outside every sentence.
    if (pe > ps) {
        const char16_t last = UnitAt(doc, static_cast<uint32_t>(pe - 1));
        if (last == 0x000D || last == 0x000A)
            limit = pe - 1;
    }
    // Crosses white units that are not line breaks, never going past limit.
    auto skipSpaces = [&](int32_t position) {
        if (position >= limit)
            return position;
        while (position < limit) {
            const char16_t unit = sentenceUnit(doc, position);
            if (!isWhite(unit) || IsNewlineChar(unit))
                break;
            ++position;
        }
        return position;
    };
    auto c = static_cast<int32_t>(cp);
    // A cp in white space steps back to the last unit before that space, so the scan finds the end
    // of the sentence the space follows.
    if (ps < c) {
        while (c > ps && isWhite(sentenceUnit(doc, c)))
            --c;
    }
    // pending: a sentence-end mark was just seen. Any unit other than the closers below clears it,
    // so 3.14 ends nothing.
    bool pending = false;
    for (int32_t p = c; p < std::max(c, limit); ++p) {
        const char16_t unit = sentenceUnit(doc, p);
        if (isSentenceEnd(unit)) {
            pending = true;
        } else if (pending && (isQuoteMark(unit) || unit == u')' || unit == u'>' || unit == u']')) {
            int32_t q = p + 1;
            while (q < pe && isQuoteMark(sentenceUnit(doc, q)))
                ++q;
            return static_cast<uint32_t>(q >= pe ? pe : skipSpaces(q));
        } else if (unit == 0x0009 || unit == 0x000A || unit == 0x000D) {
            return static_cast<uint32_t>(skipSpaces(p + 1));
        } else if (unit == 0x000B || unit == 0x000C || unit == 0x2028) {
            return static_cast<uint32_t>(skipSpaces(p));
        } else if (pending && isWhite(unit)) {
            return static_cast<uint32_t>(skipSpaces(IsNewlineChar(unit) ? p : p + 1));
        } else {
            pending = false;
        }
    }
    return static_cast<uint32_t>(limit);
}

bool ChangeLinearSelection(int32_t cp, int32_t* anchor, int32_t* start, int32_t* limit,
                           int32_t anchorStart, int32_t anchorLimit, const SelectionMarker& mark,
                           KorvelDoc* doc) {
    // Each mark call covers only a span whose highlight changes, so no span is flipped twice.
    if (cp >= *anchor) {
        // The free end was before the anchor and now passes it: the part before the anchor unit is
        // dropped, and the anchor moves to the unit's start so that a later backward move keeps
        // the unit.
        if (*start < *anchor) {
            const int32_t moved = std::max(*start, anchorStart);
            if (moved > *start)
                mark(*start, moved, doc);
            *start = moved;
            *anchor = moved;
        }
        // With anchor 10, anchor unit [8, 12), selection [5, 10) and cp 15, [5, 8) is flipped off
        // and [10, 15) on, giving [8, 15).
        if (*limit != cp) {
            mark(std::min(*limit, cp), std::max(*limit, cp), doc);
            *limit = cp;
        }
    } else {
        // The mirror of the forward case: the part after the anchor unit is dropped, and the
        // anchor moves to the unit's limit.
        if (*limit > *anchor) {
            const int32_t moved = std::min(*limit, anchorLimit);
            if (moved < *limit)
                mark(moved, *limit, doc);
            *limit = moved;
            *anchor = moved;
        }
        if (*start != cp) {
            mark(std::min(*start, cp), std::max(*start, cp), doc);
            *start = cp;
        }
    }
    return *limit > *start;
}
