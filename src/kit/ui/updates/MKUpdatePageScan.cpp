/*
 * Finds, in a downloads page's HTML, the newest file link for this program and decides whether it
 * is newer than the running version. checkForNewVersion gets the link prefix from UpdateLinkName
 * and the running version from ParseRunningVersion. It decodes the page as UTF-8 and hands each
 * quoted href to LinkVersion, keeping the highest result. Versions compare only through
 * UpdateVersion::value, and the download address is built only when the best link beats the
 * running version.
 */
#include "updates/MKUpdatePageScan.h"

#include "AsciiDigit.h"
#include "LeadingInteger.h"

#include <QStringDecoder>
#include <QStringList>

#include <algorithm>

namespace {

constexpr qsizetype kMinimumLinkLength = 9;
// Three digits is the least that gives a major, a minor and at least one patch digit.
constexpr qsizetype kMinimumDigits = 3;
// Seven patch digits at most, so the patch stays within 32 bits.
constexpr qsizetype kMaximumDigits = 9;
// What a Linux user downloads: a package, a portable image or an archive.
constexpr QLatin1StringView kDownloadExtensions[] = {
    QLatin1StringView(".deb"),    QLatin1StringView(".AppImage"), QLatin1StringView(".tar.gz"),
    QLatin1StringView(".tar.xz"), QLatin1StringView(".zip")};

} // namespace

QString UpdateVersion::text() const {
    if (patch != 0)
        return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(patch);
    return QStringLiteral("%1.%2").arg(major).arg(minor);
}

QString UpdateLinkName(const QString& displayName) {
    const qsizetype at = displayName.indexOf(QLatin1String("Tessly "));
    if (at < 0)
        return {};
    // Skips the seven characters of the searched prefix, its blank included, so that prefix
    // followed by "Writer Pro" gives "writer".
    QString name = displayName.mid(at + 7).toLower();
    const qsizetype blank = name.indexOf(u' ');
    if (blank >= 0)
        name.truncate(blank);
    return name;
}

std::optional<UpdateVersion> ParseRunningVersion(const QString& version) {
    const QStringList parts = version.split(u'.');
    if (parts.size() > 3)
        return std::nullopt;
    UpdateVersion running;
    running.major = LeadingInt32Value(parts.value(0));
    running.minor = LeadingInt32Value(parts.value(1));
    const QString third = parts.value(2);
    // The patch is read only when the third part starts with an ASCII digit: "2.1.5" gives 2, 1,
    // 5, while "2.1" and "2.1.b3" both give patch 0.
    running.patch = !third.isEmpty() && IsAsciiDigit(third.at(0)) ? LeadingInt32Value(third) : 0;
    return running;
}

std::optional<UpdateVersion> LinkVersion(const QString& link, const QString& name) {
    if (link.size() < kMinimumLinkLength || name.isEmpty())
        return std::nullopt;
    for (const QChar c : {u'/', u'\\', u'?', u'#', u'%'}) {
        if (link.contains(c))
            return std::nullopt;
    }
    // The version's digits run from the first "_" to the first "." after
    // it, and what follows is one whole download extension.
    const qsizetype underscore = link.indexOf(u'_');
    const qsizetype extension = underscore < 0 ? -1 : link.indexOf(u'.', underscore);
    if (extension < 0)
        return std::nullopt;
    // The suffix must equal a whole extension, so dots among the digits fail: in "app_2.1.5.zip"
    // the suffix is ".1.5.zip" and the link is rejected.
    const QStringView suffix = QStringView(link).mid(extension);
    if (std::none_of(std::begin(kDownloadExtensions), std::end(kDownloadExtensions),
                     [suffix](QLatin1StringView known) { return suffix == known; }))
        return std::nullopt;
    if (link.left(underscore).compare(name, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    const qsizetype digits = extension - underscore - 1;
    if (digits < kMinimumDigits || digits > kMaximumDigits)
        return std::nullopt;
    for (qsizetype i = underscore + 1; i < extension; ++i) {
        if (!IsAsciiDigit(link.at(i)))
            return std::nullopt;
    }
    UpdateVersion version;
    // Worked through "app_215.zip" with name "app": the underscore is at 3 and the dot at 7, so
    // the 3 digits give major 2, minor 1 and patch 5, a value of 2010005.
    version.major = link.at(underscore + 1).unicode() - u'0';
    version.minor = link.at(underscore + 2).unicode() - u'0';
    for (qsizetype i = underscore + 3; i < extension; ++i)
        version.patch = version.patch * 10 + (link.at(i).unicode() - u'0');
    return version;
}

UpdatePageScan checkForNewVersion(const QByteArray& page, const QString& displayName,
                                  const QString& runningVersion, const QUrl& pageUrl) {
    UpdatePageScan scan;
    const QString name = UpdateLinkName(displayName);
    const std::optional<UpdateVersion> running = ParseRunningVersion(runningVersion);
    if (name.isEmpty() || !running)
        return scan;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(page);
    // A page that is not valid UTF-8 yields an unsuccessful scan.
    if (decoder.hasError())
        return scan;

    const QLatin1String opening("<A HREF=\"");
    qsizetype from = 0;
    while (true) {
        const qsizetype at = text.indexOf(opening, from, Qt::CaseInsensitive);
        if (at < 0)
            break;
        const qsizetype start = at + opening.size();
        const qsizetype close = text.indexOf(u'"', start);
        if (close < 0)
            break;
        // The next search starts after this link's closing quote; an opening with no closing quote
        // ends the scan.
        from = close + 1;
        const QString link = text.mid(start, close - start);
        const std::optional<UpdateVersion> version = LinkVersion(link, name);
        // Only a strictly greater version replaces the kept one, so among equal versions the first
        // link on the page wins.
        if (!version || (scan.success && version->value() <= scan.version.value()))
            continue;
        scan.success = true;
        scan.version = *version;
        scan.link = link;
    }
    if (scan.success && scan.version.value() > running->value()) {
        QString base = pageUrl.toString(QUrl::FullyEncoded);
        // Trailing slashes are dropped so that exactly one "/" joins the page address and the file
        // name.
        while (base.endsWith(u'/'))
            base.chop(1);
        scan.updateUrl = QUrl(base + u'/' + scan.link, QUrl::StrictMode);
    }
    return scan;
}
