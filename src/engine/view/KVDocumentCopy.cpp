/*
 * Puts document content on the clipboard. Selection copies pass the configured RTF and HTML offers
 * to the pasteboard writers, and the primary-selection offer turns both off. The link commands
 * depend on saveKinkInfo having run first. linkAtKinkInfo looks up a stored character position by
 * tag, fetches the link knot there and reads its target and name from between its markers.
 * openLinkFile follows that target. copyLink offers the link as a URI list, a browser-style URL
 * with title, and plain text.
 */
#include "KVDocument.h"

#include "export/ClipboardDocument.h"
#include "text/KnotTypes.h"
#include "text/Knots.h"
#include "document/KorvelConfig.h"
#include "MKMemory.h"
#include "document/Pane.h"
#include "export/PasteboardWriter.h"
#include "text/TextStore.h"
#include "KVDraftView.h"
#include "select/FollowHyperLink.h"

#include <QGuiApplication>
#include <QMimeData>

#include <algorithm>
#include <optional>

namespace {

constexpr char kUriListMimeType[] = "text/uri-list";
// Browsers' type for a link with its title: UTF-16, URL and name on two lines.
constexpr char kMozUrlMimeType[] = "text/x-moz-url";

// Builds the flavour pair from offerRtf, then offerHtml; any nonzero config value counts as on.
CopyFlavours ConfiguredFlavours() {
    return {g_korvelConfig.offerRtf != 0, g_korvelConfig.offerHtml != 0};
}

// Copies the string's UTF-16 code units as raw bytes, two per unit, in host byte order and with no
// terminator; for example, "ab" gives 4 bytes.
QByteArray Utf16Bytes(const QString& text) {
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

} // namespace

bool KVDocument::copySelection() {
    return CopySelectionToClipboard(m_doc.get(), ConfiguredFlavours());
}

KorvelDocPtr KVDocument::copyToPasteboard(QClipboard::Mode mode) {
    return CopySelectionToPasteboard(m_doc.get(), mode, ConfiguredFlavours());
}

// An empty or missing selection offers nothing and returns an empty pointer; otherwise both extra
// flavours are off for the primary selection.
KorvelDocPtr KVDocument::offerPrimarySelection() {
    const Pane* pane = currentPane();
    if (!pane || pane->selStart >= pane->selLimit)
        return {};
    return CopySelectionToPasteboard(m_doc.get(), QClipboard::Selection,
                                     CopyFlavours{false, false});
}

// Every slot is cleared first, so a tag cannot find a stale info from an earlier menu; infos
// beyond the array's capacity are dropped.
void KVDocument::saveKinkInfo(std::span<const KinkInfo> infos) {
    m_kinkInfos.fill(KinkInfo{});
    std::copy_n(infos.begin(), std::min<size_t>(infos.size(), m_kinkInfos.size()),
                m_kinkInfos.begin());
    // The menu that asked for them ends any mouse selection the click began.
    if (auto* view = dynamic_cast<KVDraftView*>(currentPaneView()))
        view->setSelectionType(0);
}

// Returns nullopt in any of these cases: the tag is outside the array, the position is outside the
// document, there is no link knot there, the knot has fewer than three markers, or the target is
// empty.
std::optional<KVDocument::LinkTexts> KVDocument::linkAtKinkInfo(int tag) const {
    if (tag < 0 || tag >= kMaxKinkInfos)
        return std::nullopt;
    KorvelDoc* doc = m_doc.get();
    const int32_t cp = m_kinkInfos[size_t(tag)].cp;
    if (cp < 0 || cp >= doc->totalLength)
        return std::nullopt;
    KnotRecord link;
    FetchKnot(doc, uint32_t(cp), &link, kLinkKnot);
    if (!KnotFound(link) || link.markerCount < 3)
        return std::nullopt;
    LinkTexts texts;
    // The target runs from just after the knot's start to marker 1, and the name from after marker
    // 1 to marker 2.
    texts.target = RawTextString(doc, link.range.start + 1, link.markers[1]).value_or(QString());
    texts.name = RawTextString(doc, link.markers[1] + 1, link.markers[2]).value_or(QString());
    if (texts.target.isEmpty())
        return std::nullopt;
    return texts;
}

bool KVDocument::openLinkFile(int tag) {
    const std::optional<LinkTexts> link = linkAtKinkInfo(tag);
    return link && FollowHyperLink(link->target);
}

bool KVDocument::copyLink(int tag) {
    const std::optional<LinkTexts> link = linkAtKinkInfo(tag);
    if (!link)
        return false;
    const QString& target = link->target;
    const QString& name = link->name;
    const QUrl url = LinkUrl(target);
    // A target that does not parse to a URL with a scheme is logged and not copied.
    if (!url.isValid() || url.scheme().isEmpty()) {
        LogString(QStringLiteral("Copy link failed: %1").arg(target));
        return false;
    }
    auto data = std::make_unique<QMimeData>();
    const QString address = url.toString(QUrl::FullyEncoded);
    // The URI list holds the fully encoded address, ending with CRLF.
    data->setData(QString::fromLatin1(kUriListMimeType),
                  (address + QStringLiteral("\r\n")).toUtf8());
    // This is the encoded address, a newline, then the link name, as UTF-16.
    data->setData(QString::fromLatin1(kMozUrlMimeType), Utf16Bytes(address + u'\n' + name));
    // Plain text keeps the target exactly as written, not the encoded URL.
    data->setData(QString::fromLatin1(kPlainTextMimeType), target.toUtf8());
    // The clipboard takes ownership of the mime data, so the unique_ptr gives it up.
    QGuiApplication::clipboard()->setMimeData(data.release());
    return true;
}
