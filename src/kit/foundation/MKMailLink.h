// "mailto:" links for messages to the maker's support address: subject and
// body percent-encoded as UTF-8, bodies too long for a link cut at a line end.
#pragma once

#include <QString>
#include <QUrl>

// Longest body, in encoded characters, that a mail link carries; mail
// programs and desktop launchers drop or truncate much longer links.
constexpr qsizetype kMaxMailBodyLength = 8000;

struct MailLink {
    QUrl url;
    bool shortened = false; // the body was cut and ends with the note
};

// mailto:<address>?subject=...&body=... Every character outside A-Z a-z 0-9
// "-._~" is percent-encoded from its UTF-8 bytes, line breaks as CR LF. A body
// whose encoded form passes `maxBodyLength` is cut after its last whole line
// that fits and ends with `cutNote`.
MailLink MakeMailLink(const QString& address, const QString& subject, const QString& body,
                      const QString& cutNote, qsizetype maxBodyLength = kMaxMailBodyLength);

// The same link for a log-like body whose newest lines matter most: when
// `body` encodes past `maxBodyLength`, its older lines give way, and the
// body becomes `cutHead` (which says so) followed by the newest whole lines
// of `body` that fit.
MailLink MakeMailLinkKeepingEnd(const QString& address, const QString& subject,
                                const QString& body, const QString& cutHead,
                                qsizetype maxBodyLength = kMaxMailBodyLength);

// The defaults key of the maker's support address, in the shared domain.
QString SupportAddressKey();
// The support address from the shared defaults, else "support@tesslywren.com".
QString SupportAddress();
