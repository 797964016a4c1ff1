// The pasteboard writer: copying the current pane's selection into a new
// clipboard document, then putting that document on the desktop clipboard as
// one complete set of flavours (plain text; a lone picture as a TIFF image
// with its GUID; RTF and HTML when asked for). The clipboard is set only
// when some flavour has data, so a copy of nothing visible leaves the user's
// clipboard as it was.
#pragma once

#include "document/KorvelDoc.h"

#include <QClipboard>
#include <QSize>

#include <cstdint>

// MIME names of the flavours.
inline constexpr char kPlainTextMimeType[] = "text/plain";
inline constexpr char kTiffMimeType[] = "image/tiff";
inline constexpr char kRtfMimeType[] = "text/rtf";
inline constexpr char kHtmlMimeType[] = "text/html";
// The engine's private flavour "krv.pictureGuid": the copied picture's GUID.
inline constexpr char kPictureGuidMimeType[] = "application/x-krv-picture-guid";

// The rich flavours beside plain text; both off in this program (the engine
// switches `offerRtf` and `offerHtml`, which the caller passes on). HTML is
// offered only together with RTF.
struct CopyFlavours {
    bool offerRtf = false;
    bool offerHtml = false;
};

// Largest copied picture: at most this many pixels a side and in all.
inline constexpr int kMaxCopiedPictureSide = 16384;
inline constexpr qint64 kMaxCopiedPicturePixels = 64ll * 1024 * 1024;

// The size a picture of `natural` size shown at zoom `scale` (thousandths;
// 0, 1000 and the fitted zoom 16383 mean natural size) is copied at: each
// side × scale / 1000 rounded up, the factor at most the line formatter's
// 8, then shrunk, aspect kept, to the side and pixel caps.
QSize PictureCopySize(QSize natural, int16_t scale);

// Copies the current pane's selection of `doc` into a new clipboard
// document (which replaces g_clipboardDoc, even when the copy then fails)
// and fills the clipboard from it. False, with the clipboard untouched,
// when the selection holds nothing to copy or no flavour got data.
bool CopySelectionToClipboard(KorvelDoc* doc, const CopyFlavours& flavours);

// The same against the clipboard of `mode`; g_clipboardDoc is left exactly
// as it was and the clipboard document made is handed to the caller (null
// when the copy failed).
KorvelDocPtr CopySelectionToPasteboard(KorvelDoc* doc, QClipboard::Mode mode,
                                       const CopyFlavours& flavours);
