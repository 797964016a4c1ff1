// RTF export: a range of an engine document as RTF text, with the engine's
// own control words (prefix "krvl") for what standard RTF cannot say. The
// pasteboard writer takes its RTF flavour from here.
#pragma once

#include "EngineTypes.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

enum RtfExportOption : uint32_t {
    // Leave out document properties and chapter names (the clipboard's flavour).
    kRtfLeaveOutDocument = 1u << 0,
    // Pictures that are not embedded are written as references, not data.
    kRtfPictureReferences = 1u << 1,
    // Only style 0 in the style sheet; tables take the paragraph's style.
    kRtfOnlyNormalStyle = 1u << 2,
    // Table rows without alignment, left edge and height.
    kRtfPlainRows = 1u << 3,
};

// The range as an RTF document: header, font, colour and style tables,
// then the text. Every unit above U+007F is written as "\u", so the result
// is ASCII. The current pane is left with type 1, an empty paragraph cache
// and hidden text not shown.
QString ExportRtf(const DocRange& range, uint32_t options);
// The RTF flavour of a copy: ExportRtf with kRtfLeaveOutDocument, in ASCII.
QByteArray ExportRtfFlavour(const DocRange& range);
