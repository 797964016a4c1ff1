#include "MKMailLink.h"

#include "AppInfo.h"
#include "Defaults.h"

#include <algorithm>
#include <limits>

namespace {

QByteArray encode(const QString& text) {
    QString normalized = text;
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normalized.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return QUrl::toPercentEncoding(normalized);
}

// The longest prefix of `body` that, followed by `note`, encodes within `limit`,
// cut back to a line end when the prefix holds one.
QString fittingPrefix(const QString& body, const QString& note, qsizetype limit) {
    qsizetype low = 0;
    qsizetype high = body.size();
    while (low < high) {
        const qsizetype mid = (low + high + 1) / 2;
        if (encode(body.left(mid) + note).size() <= limit)
            low = mid;
        else
            high = mid - 1;
    }
    if (low > 0 && body.at(low - 1).isHighSurrogate())
        --low;
    if (low > 0) {
        const qsizetype lineEnd = body.lastIndexOf(QLatin1Char('\n'), low - 1);
        if (lineEnd >= 0)
            low = lineEnd + 1;
    }
    return body.left(low);
}

// The shortest suffix of `body` that starts a line and, after `head`,
// encodes within `limit`; empty when no line fits.
QString fittingSuffix(const QString& head, const QString& body, qsizetype limit) {
    // Every character takes at least one encoded byte, so nothing longer than
    // `limit` can fit: the search stays short however long the body is.
    const qsizetype floor = std::max<qsizetype>(0, body.size() - limit);
    const auto fits = [&](qsizetype start) {
        return encode(head + QStringView(body).mid(start).toString()).size() <= limit;
    };
    qsizetype low = floor;
    qsizetype high = body.size();
    while (low < high) {
        const qsizetype mid = low + (high - low) / 2;
        if (fits(mid))
            high = mid;
        else
            low = mid + 1;
    }
    // Forward to the start of the next whole line.
    qsizetype start = low;
    if (start > 0 && body.at(start - 1) != QLatin1Char('\n')) {
        const qsizetype lineEnd = body.indexOf(QLatin1Char('\n'), start);
        start = lineEnd < 0 ? body.size() : lineEnd + 1;
    }
    return body.mid(start);
}

} // namespace

MailLink MakeMailLinkKeepingEnd(const QString& address, const QString& subject,
                                const QString& body, const QString& cutHead,
                                qsizetype maxBodyLength) {
    if (encode(body).size() <= maxBodyLength)
        return MakeMailLink(address, subject, body, QString(), maxBodyLength);
    MailLink link = MakeMailLink(address, subject,
                                 cutHead + fittingSuffix(cutHead, body, maxBodyLength), QString(),
                                 std::numeric_limits<qsizetype>::max());
    link.shortened = true;
    return link;
}

MailLink MakeMailLink(const QString& address, const QString& subject, const QString& body,
                      const QString& cutNote, qsizetype maxBodyLength) {
    MailLink link;
    QByteArray encodedBody = encode(body);
    if (encodedBody.size() > maxBodyLength) {
        encodedBody = encode(fittingPrefix(body, cutNote, maxBodyLength) + cutNote);
        link.shortened = true;
    }
    link.url = QUrl::fromEncoded("mailto:" + QUrl::toPercentEncoding(address, "@") +
                                     "?subject=" + encode(subject) + "&body=" + encodedBody,
                                 QUrl::StrictMode);
    return link;
}

QString SupportAddressKey() {
    return AppInfo::reverseDomainPrefix() + QStringLiteral("shared.supportAddress");
}

QString SupportAddress() {
    const QString stored = Defaults::shared().stringForKey(SupportAddressKey()).trimmed();
    return stored.isEmpty() ? QStringLiteral("support@tesslywren.com") : stored;
}
