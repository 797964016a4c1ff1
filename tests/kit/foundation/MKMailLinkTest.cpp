/*
 * Tests the mailto links built for support mail. MakeMailLink percent-encodes the subject and body
 * as UTF-8 and turns every line break into CRLF. When the encoded body would exceed
 * kMaxMailBodyLength, MakeMailLink cuts the body at a line end and adds a note.
 * MakeMailLinkKeepingEnd instead puts the given head first and keeps the newest whole lines that
 * fit. SupportAddress reads its value from the shared Defaults and falls back to a built-in
 * address.
 */
#include "MKMailLink.h"

#include "AppInfo.h"
#include "Defaults.h"
#include "TestSupport.h"

#include <QTemporaryDir>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {
// This note is added after the kept part whenever MakeMailLink cuts the body.
const QString kNote = QStringLiteral("\n[cut; see clipboard]");

QString decodedBody(const QUrl& url) {
    // The body is fully decoded so it can be compared with the original text.
    return QUrlQuery(url).queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded);
}
} // namespace

TEST(MailLink, BodyAndSubjectArePercentEncodedAsUtf8) {
    struct Case {
        QString text;
        QByteArray encoded;
    };
    // The cases cover characters that have a meaning in a URL query, non-ASCII text including a
    // character outside the BMP (encoded as four UTF-8 bytes), and both a lone LF and CRLF, each
    // of which must become %0D%0A.
    const Case cases[] = {
        {"#1", "%231"},
        {"a&b=c", "a%26b%3Dc"},
        {"1+1", "1%2B1"},
        {"100% sure", "100%25%20sure"},
        {QStringLiteral("Grüße €"), "Gr%C3%BC%C3%9Fe%20%E2%82%AC"},
        {QStringLiteral("smile \U0001F600"), "smile%20%F0%9F%98%80"},
        {"line\nnext", "line%0D%0Anext"},
        {"line\r\nnext", "line%0D%0Anext"},
        {"a?b/c", "a%3Fb%2Fc"},
    };
    for (const Case& c : cases) {
        const MailLink link = MakeMailLink("support@example.com", c.text, c.text, kNote);
        EXPECT_FALSE(link.shortened);
        ASSERT_TRUE(link.url.isValid()) << c.text.toStdString();
        EXPECT_EQ(link.url.toEncoded(),
                  "mailto:support@example.com?subject=" + c.encoded + "&body=" + c.encoded)
            << c.text.toStdString();
        QString expected = c.text;
        // CRLF is reduced to LF first, so that no existing CRLF gets doubled. For example,
        // "a\r\nb" becomes "a\nb" and then "a\r\nb" again.
        expected.replace("\r\n", "\n").replace("\n", "\r\n");
        EXPECT_EQ(decodedBody(link.url), expected) << c.text.toStdString();
    }
}

TEST(MailLink, LongBodyIsCutAtALineEndWithTheNote) {
    QString body;
    for (int i = 0; i < 400; ++i)
        body += QStringLiteral("report line %1 — ü #&+\n").arg(i);
    const MailLink link = MakeMailLink("support@example.com", "Logs", body, kNote);
    EXPECT_TRUE(link.shortened);
    const QByteArray encoded = link.url.toEncoded();
    const qsizetype bodyStart = encoded.indexOf("&body=") + 6;
    // The encoded body stays within the limit, but no more than 200 bytes under it, so the cut is
    // not made far too early.
    EXPECT_LE(encoded.size() - bodyStart, kMaxMailBodyLength);
    EXPECT_GT(encoded.size() - bodyStart, kMaxMailBodyLength - 200);
    const QString decoded = decodedBody(link.url).replace("\r\n", "\n");
    ASSERT_TRUE(decoded.endsWith(kNote));
    const QString kept = decoded.chopped(kNote.size());
    // The kept text must end at a line end and must be the start of the original body.
    EXPECT_TRUE(kept.endsWith('\n'));
    EXPECT_TRUE(body.startsWith(kept));

    // A body of 100 characters fits and is not shortened.
    const MailLink small = MakeMailLink("support@example.com", "Logs", body.left(100), kNote);
    EXPECT_FALSE(small.shortened);
}

TEST(MailLink, ALongLogBodyKeepsItsNewestLinesAfterTheCutHead) {
    const QString head = QStringLiteral("Report header & #1\n[older lines left out]\n");
    const auto lines = [](const QString& pattern, int count) {
        QString body;
        for (int i = 0; i < count; ++i)
            body += pattern.arg(i);
        return body;
    };
    struct Case {
        const char* what;
        QString body;
        bool cut;
        // This defaults to true. Only a single line too long for the mail sets it false, and then
        // nothing but the head is kept.
        bool lastLineFits = true;
    };
    const Case cases[] = {
        {"short", lines(QStringLiteral("line %1\n"), 3), false},
        {"plain lines", lines(QStringLiteral("report line %1 of the log\n"), 2000), true},
        {"encoded lines", lines(QStringLiteral("Grüße %1 — #&+ 😀\r\n"), 3000), true},
        {"no line break at the end", lines(QStringLiteral("entry %1\n"), 3000) + "last", true},
        {"one line too long for the mail", QString(20000, u'x') + u'\n', true, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        const MailLink link =
            MakeMailLinkKeepingEnd("support@example.com", "Logs", test.body, head);
        EXPECT_EQ(link.shortened, test.cut);
        ASSERT_TRUE(link.url.isValid());
        const QByteArray encoded = link.url.toEncoded();
        const qsizetype bodyStart = encoded.indexOf("&body=") + 6;
        EXPECT_LE(encoded.size() - bodyStart, kMaxMailBodyLength);
        const QString decoded = decodedBody(link.url).replace("\r\n", "\n");
        QString normalized = test.body;
        normalized.replace("\r\n", "\n");
        if (!test.cut) {
            EXPECT_EQ(decoded, normalized);
            continue;
        }
        ASSERT_TRUE(decoded.startsWith(head));
        const QString kept = decoded.mid(head.size());
        // The newest whole lines, as many as fit.
        EXPECT_TRUE(normalized.endsWith(kept));
        // The kept text must begin right after a line feed of the original, so only whole lines
        // are kept. An empty kept text is checked on its own, because chopping nothing leaves the
        // whole body.
        EXPECT_TRUE(kept.isEmpty() || normalized.chopped(kept.size()).endsWith(u'\n'));
        if (test.lastLineFits)
            EXPECT_GT(encoded.size() - bodyStart, kMaxMailBodyLength - 200);
        else
            EXPECT_TRUE(kept.isEmpty());
    }
}

TEST(MailLink, SupportAddressComesFromSharedDefaultsWithAFallback) {
    QTemporaryDir config;
    // An empty config folder together with reset domains leaves no stored address, so the fallback
    // is answered.
    ScopedEnv env("XDG_CONFIG_HOME", config.path().toUtf8());
    Defaults::resetDomains();
    EXPECT_EQ(SupportAddress(), QStringLiteral("support@tesslywren.com"));
    Defaults::shared().setString(SupportAddressKey(), QStringLiteral("help@example.org"));
    EXPECT_EQ(SupportAddress(), QStringLiteral("help@example.org"));
    EXPECT_TRUE(SupportAddressKey().startsWith(AppInfo::reverseDomainPrefix()));
    // Resetting again keeps the stored address from reaching later tests.
    Defaults::resetDomains();
}
