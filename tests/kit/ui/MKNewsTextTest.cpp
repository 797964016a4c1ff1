/*
 * Tests the news parser: how it finds dated headings at line starts, how it trims a page down to
 * the items newer than a given date, and how it turns HTML into plain lines. findNextNewsItem
 * reports one heading's date as a yyyymmdd integer, with its position and length. handleNewsText
 * uses those headings to cut the page in place and to report the newest date. NewsPlainText runs
 * first on a fetched HTML page, and its result is what the other two parse.
 */
#include "updates/MKNewsText.h"

#include <gtest/gtest.h>

namespace {

// The current year handed to each parse; with it, the cases below expect a four-digit year such as
// 2017 to be refused.
constexpr int kYear = 2024;

// A title line, three dated items separated by blank lines, then a line that mentions news and a
// last line; each test trims its own copy.
const QString kNewsPage = QStringLiteral("TesslyWren news\n"
                                     "\n"
                                     "5/2/24: Duderud 2.2 is out.\n"
                                     "More about it.\n"
                                     "\n"
                                     "4/1/24: A new web site.\n"
                                     "\n"
                                     "3/1/24: Spring.\n"
                                     "\n"
                                     "Older items are on the old news\n"
                                     "Copyright TesslyWren\n");

} // namespace

TEST(NewsText, HeadingsAndTheirDates) {
    // Each case gives a text and the yyyymmdd date its heading should yield, so "3/14/24" becomes
    // 20240314 and the two-digit year 99 becomes 2099.
    const struct {
        const char* text;
        int32_t date; // 0: no heading
    } cases[] = {
        {"x\n3/14/24: Pi", 20240314},
        {"x\n3/14/2024: Pi", 20240314},
        {"x\n12/31/99: End", 20991231},
        {"x\n5/2/2017: Too old", 0},
        {"x\n5/2/202: Three digits", 0},
        {"x\n5/2/20245: Five digits", 0},
        {"x\n5/2/0: Zero", 0},
        {"x\n13/2/24: Month", 0},
        {"x\n0/2/24: Month", 0},
        {"x\n5/32/24: Day", 0},
        {"x\n5/0/24: Day", 0},
        {"x\n5/2/24 No colon", 0},
        {"x\n5/2/24:No blank", 0},
        {"x 5/2/24: Not at a line start", 0},
        {"x\n0005/2/24: Too many month digits", 0},
        {"x\n1000000000005/2/24: Far too many", 0},
        {"x\n005/2/24: Three month digits", 0},
        {"x\n05/2/24: Two month digits", 20240502},
    };
    // Every heading sits right after "x\n", so a found one starts at index 2 and its length runs
    // through the colon.
    for (const auto& c : cases) {
        const NewsHeading heading = findNextNewsItem(QString::fromLatin1(c.text), 0, kYear);
        EXPECT_EQ(heading.found(), c.date != 0) << c.text;
        if (heading.found()) {
            EXPECT_EQ(heading.date, c.date) << c.text;
            EXPECT_EQ(heading.location, 2) << c.text;
            EXPECT_EQ(QString::fromLatin1(c.text).at(heading.location + heading.length - 1), u':')
                << c.text;
        }
    }
}

TEST(NewsText, SearchPassesOverNonHeadingsAndTheStart) {
    const QString text = QStringLiteral("a/b\n1/2 no\n7/4/24: Four\n");
    const NewsHeading heading = findNextNewsItem(text, 0, kYear);
    ASSERT_TRUE(heading.found());
    EXPECT_EQ(heading.date, 20240704);
    // Searching from the end of the text finds nothing rather than failing.
    EXPECT_FALSE(findNextNewsItem(text, text.size(), kYear).found());
    // The digits may not reach back to the start of the search.
    EXPECT_FALSE(findNextNewsItem(QStringLiteral("7/4/24: x"), 0, kYear).found());
}

TEST(NewsText, FirstRunShowsEverythingDownToTheNewsLine) {
    QString text = kNewsPage;
    int32_t latest = 0;
    // With nothing shown before, every item from the first heading is kept; the title line and
    // everything from the trailing news line on are cut.
    ASSERT_TRUE(handleNewsText(text, 0, latest, kYear));
    EXPECT_EQ(latest, 20240502);
    EXPECT_EQ(text, QStringLiteral("5/2/24: Duderud 2.2 is out.\nMore about it.\n\n4/1/24: A new "
                                   "web site.\n\n3/1/24: Spring."));
}

TEST(NewsText, OnlyItemsNewerThanTheLastShownRemain) {
    QString text = kNewsPage;
    int32_t latest = 0;
    // Only items dated after the last shown date remain, so the 4/1 and 3/1 items are dropped;
    // latest still takes the newest date.
    ASSERT_TRUE(handleNewsText(text, 20240401, latest, kYear));
    EXPECT_EQ(latest, 20240502);
    EXPECT_EQ(text, QStringLiteral("5/2/24: Duderud 2.2 is out.\nMore about it."));
}

TEST(NewsText, NothingNewerKeepsTheLatestDateForTheCaller) {
    QString text = kNewsPage;
    int32_t latest = 0;
    // Nothing is newer than the date passed in, yet the call still succeeds and reports the newest
    // date, so the caller can keep storing it.
    ASSERT_TRUE(handleNewsText(text, 20240502, latest, kYear));
    EXPECT_EQ(latest, 20240502);
}

TEST(NewsText, PageWithoutHeadingsIsNoNews) {
    QString text = QStringLiteral("Nothing here\nat all news\n");
    int32_t latest = 7;
    // Without any heading the call fails and leaves the text untouched.
    EXPECT_FALSE(handleNewsText(text, 0, latest, kYear));
    EXPECT_EQ(text, QStringLiteral("Nothing here\nat all news\n"));
}

TEST(NewsText, HtmlBecomesPlainTextWithoutLinksOrPictures) {
    const QString text = NewsPlainText(QStringLiteral(
        "<html><body><p>TesslyWren news</p><p>5/2/24: See <a href=\"https://x.example/\">our "
        "site</a> <img src=\"http://127.0.0.1:9/pic.png\"> now.</p><p>The old news</p>"
        "</body></html>"));
    // Each paragraph becomes one line, a link keeps only its words and the picture vanishes,
    // leaving the two spaces that were around it.
    EXPECT_EQ(text, QStringLiteral("TesslyWren news\n5/2/24: See our site  now.\nThe old news\n"));
}
