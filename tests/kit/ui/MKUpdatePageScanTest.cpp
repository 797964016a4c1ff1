/*
 * Checks the scan of a downloads page for a newer release. The program's link name is taken from
 * its display name, and each link on the page is matched against that name and parsed into a
 * version. checkForNewVersion takes the raw page bytes, the display name, the running version and
 * the page's address. It reports whether the scan succeeded, the newest matching link, its
 * version, and, only when that version is newer than the running one, the address to fetch it
 * from.
 */
#include "updates/MKUpdatePageScan.h"

#include <gtest/gtest.h>

namespace {

// Update addresses are formed from this page address.
const QUrl kScanPage(QStringLiteral("https://example.org/downloads"));

// Each link appears as both the href and the anchor text, one per line, inside a minimal HTML
// body.
QByteArray pageWith(const QStringList& links) {
    QByteArray page = "<html><body>\n";
    for (const QString& link : links)
        page += "<a href=\"" + link.toUtf8() + "\">" + link.toUtf8() + "</a><br>\n";
    return page + "</body></html>\n";
}

} // namespace

TEST(UpdatePageScan, NameComesFromTheDisplayName) {
    // The name is the second word in lower case. Further words are ignored, and a one-word name
    // gives an empty name.
    EXPECT_EQ(UpdateLinkName(QStringLiteral("Tessly Duderud")), QStringLiteral("duderud"));
    EXPECT_EQ(UpdateLinkName(QStringLiteral("Tessly Duderud Pro")), QStringLiteral("duderud"));
    EXPECT_EQ(UpdateLinkName(QStringLiteral("Duderud")), QString());
}

TEST(UpdatePageScan, NewestLinkIsOfferedAtThePagesAddress) {
    // Link names match regardless of case, so the capitalised link counts. Its 220 parses as
    // 2.2.0, the newest of 2.1.5, 2.2.0 and 2.1.9.
    const UpdatePageScan scan =
        checkForNewVersion(pageWith({"duderud_215.deb", "Duderud_220.zip", "duderud_219.tar.gz"}),
                           QStringLiteral("Tessly Duderud"), QStringLiteral("2.1.9"), kScanPage);
    ASSERT_TRUE(scan.success);
    EXPECT_EQ(scan.link, QStringLiteral("Duderud_220.zip"));
    // A zero patch is left out of the version text.
    EXPECT_EQ(scan.version.text(), QStringLiteral("2.2"));
    // The link is added under the page's path instead of replacing its last segment as
    // QUrl::resolved would.
    EXPECT_EQ(scan.updateUrl,
              QUrl(QStringLiteral("https://example.org/downloads/Duderud_220.zip")));
}

TEST(UpdatePageScan, EqualVersionsKeepTheEarlierLinkAndOfferNothingOlder) {
    // The two 2.1.5 links tie and the first on the page is kept. Because it equals the running
    // version, the scan succeeds but gives no address.
    const UpdatePageScan scan =
        checkForNewVersion(pageWith({"duderud_215.deb", "duderud_215.zip", "duderud_201.zip"}),
                           QStringLiteral("Tessly Duderud"), QStringLiteral("2.1.5"), kScanPage);
    ASSERT_TRUE(scan.success);
    EXPECT_EQ(scan.link, QStringLiteral("duderud_215.deb"));
    EXPECT_TRUE(scan.updateUrl.isEmpty());
}

TEST(UpdatePageScan, RunningVersionParts) {
    const struct {
        const char* running;
        bool success;
        bool offered;
    } cases[] = {
        {"2.1.b", true, true},    // patch counts as 0: 2.1.0 < 2.1.5
        {"2.1", true, true},      // missing patch counts as 0
        {"2.1.5", true, false},   // the same version
        {"2.1.5.1", false, false} // four parts fail every check
    };
    // Every case scans the same page, whose only link is 2.1.5.
    for (const auto& c : cases) {
        const UpdatePageScan scan =
            checkForNewVersion(pageWith({"duderud_215.deb"}), QStringLiteral("Tessly Duderud"),
                               QString::fromLatin1(c.running), kScanPage);
        EXPECT_EQ(scan.success, c.success) << c.running;
        EXPECT_EQ(!scan.updateUrl.isEmpty(), c.offered) << c.running;
    }
}

TEST(UpdatePageScan, LinkVersionsAndRefusedLinks) {
    // The digits read as one major digit, one minor digit and the rest as patch: 2012 is 2.0.12
    // and 999999999 is 9.9.9999999, while ten digits are refused. Accepted endings are .deb, .zip,
    // .AppImage with that case, .tar.gz and .tar.xz. A directory, escape, query, fragment, scheme,
    // another name or a missing underscore makes the link invalid.
    const struct {
        const char* link;
        int major, minor, patch; // -1: not a valid link
    } cases[] = {
        {"duderud_215.deb", 2, 1, 5},
        {"duderud_2012.zip", 2, 0, 12},
        {"DUDERUD_300.AppImage", 3, 0, 0},
        {"duderud_301.tar.gz", 3, 0, 1},
        {"duderud_302.tar.xz", 3, 0, 2},
        {"duderud_999999999.zip", 9, 9, 9999999},
        {"duderud_3.deb", -1, 0, 0}, // fewer than three digits
        {"duderud_21.deb", -1, 0, 0},
        {"duderud_215.deb.zip", -1, 0, 0},    // one whole extension ends the link
        {"duderud_215.tar.gz.zip", -1, 0, 0},
        {"duderud_215.tar", -1, 0, 0},
        {"duderud_215.dmg", -1, 0, 0},        // another system's disk image
        {"duderud_215.appimage", -1, 0, 0},   // extensions as spelt
        {"duderud_2a5.deb", -1, 0, 0},        // non-digits
        {"duderud_a15.deb", -1, 0, 0},
        {"duderud_2:5.deb", -1, 0, 0},
        {"duderud_21x.zip", -1, 0, 0},
        {"duderud_2150000000.zip", -1, 0, 0}, // too long for a version
        {"duderud_99999999999999999999.deb", -1, 0, 0},
        {"../duderud_215.deb", -1, 0, 0}, // path-like
        {"duderud_215.deb/x.zip", -1, 0, 0},
        {"dir/duderud_215.deb", -1, 0, 0},
        {"duderud_2%2f5.zip", -1, 0, 0},
        {"duderud_215.zip?x=1.zip", -1, 0, 0},
        {"duderud_215.zip#.zip", -1, 0, 0},
        {"x\\duderud_215.zip", -1, 0, 0},
        {"https://evil.example/duderud_215.zip", -1, 0, 0},
        {"otherapp_215.deb", -1, 0, 0}, // another program
        {"duderud215.deb", -1, 0, 0},
        {"duderud_215.exe", -1, 0, 0},
    };
    for (const auto& c : cases) {
        const std::optional<UpdateVersion> version =
            LinkVersion(QString::fromLatin1(c.link), QStringLiteral("duderud"));
        ASSERT_EQ(version.has_value(), c.major >= 0) << c.link;
        if (!version)
            continue;
        EXPECT_EQ(version->major, c.major) << c.link;
        EXPECT_EQ(version->minor, c.minor) << c.link;
        EXPECT_EQ(version->patch, c.patch) << c.link;
    }
}

TEST(UpdatePageScan, PageWithoutLinksOrNotUtf8Fails) {
    // A page with no link for the program fails rather than reporting that there is no update.
    EXPECT_FALSE(checkForNewVersion(pageWith({"readme.txt"}), QStringLiteral("Tessly Duderud"),
                                    QStringLiteral("1.0.0"), kScanPage)
                     .success);
    // Bytes that are not valid UTF-8 fail the whole scan, even though the href itself is well
    // formed.
    EXPECT_FALSE(checkForNewVersion(QByteArray("<a href=\"duderud_215.deb\">\xff\xfe</a>"),
                                    QStringLiteral("Tessly Duderud"), QStringLiteral("1.0.0"),
                                    kScanPage)
                     .success);
    // A quote that never closes ends the scan.
    EXPECT_FALSE(checkForNewVersion(QByteArray("<A HREF=\"duderud_215.deb"),
                                    QStringLiteral("Tessly Duderud"), QStringLiteral("1.0.0"),
                                    kScanPage)
                     .success);
    // A one-word display name gives an empty link name, so no link can match.
    EXPECT_FALSE(checkForNewVersion(pageWith({"duderud_215.deb"}), QStringLiteral("Duderud"),
                                    QStringLiteral("1.0.0"), kScanPage)
                     .success);
}
