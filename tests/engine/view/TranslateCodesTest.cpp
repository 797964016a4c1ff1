/*
 * Checks TranslateCodes, which turns caret codes in typed find text into the characters searched
 * for, such as ^p for a newline and ^t for a tab. ^g, ^c, ^d and ^> become codes 1 to 4 only when
 * one stands alone and allowLone is set; otherwise they are dropped. ^^ gives a caret, while
 * unknown codes, capitals and a lone caret stay as typed.
 */
#include "find/TranslateCodes.h"

#include <gtest/gtest.h>

TEST(TranslateCodes, CaretCodesBecomeTheCharactersSearchedFor) {
    const struct {
        QString typed;
        bool allowLone;
        QString searched;
    } cases[] = {
        {QStringLiteral("a^pb"), false, QStringLiteral("a\nb")},
        {QStringLiteral("^t^l^m^n^-"), false, QStringLiteral("\t\u2028\v\f\u00AD")},
        {QStringLiteral("^g"), true, QString(QChar(0x0001))},
        {QStringLiteral("^c"), true, QString(QChar(0x0002))},
        {QStringLiteral("^d"), true, QString(QChar(0x0003))},
        {QStringLiteral("^>"), true, QString(QChar(0x0004))},
        {QStringLiteral("^g"), false, QString()},
        {QStringLiteral("a^gb"), true, QStringLiteral("ab")},
        {QStringLiteral("^^p"), false, QStringLiteral("^p")},
        {QStringLiteral("^P"), false, QStringLiteral("^P")},
        {QStringLiteral("^x^"), false, QStringLiteral("^x^")},
        {QStringLiteral("^"), true, QStringLiteral("^")},
        {QStringLiteral("^p^p"), false, QStringLiteral("\n\n")},
    };
    for (const auto& c : cases) {
        QString text = c.typed;
        TranslateCodes(&text, c.allowLone);
        EXPECT_EQ(text, c.searched) << c.typed.toStdString() << " " << c.allowLone;
    }
}
