// Reads a document in the engine's native format into a new document: the
// package form (a folder "x.TWwrite" holding "structure.xml", "format.xml",
// "document.txt" and "Images") or the one-file form (one XML file whose root
// is "korvel"). What was read is checked before success is reported, so a
// document read here can be walked by every engine function.
#pragma once

#include <QString>

#include <optional>

struct KorvelDoc;

struct NativeReadResult {
    bool ok = false;
    // Why the read failed, when there is a text to show; may be absent.
    std::optional<QString> reason;
};

inline constexpr char16_t kDamagedDocumentReason[] = u"The document has been damaged.";
inline constexpr char16_t kLaterVersionReason[] =
    u"This file was created by a later version of Tessly Write. Please visit our website to "
    u"upgrade the app.";
inline constexpr char16_t kNoTextMemoryReason[] =
    u"I can't allocate memory for the document's text.";

// Largest file of a document the reader takes, and largest picture.
inline constexpr qint64 kMaxDocumentFileBytes = 64ll * 1024 * 1024;
inline constexpr qint64 kMaxPictureBytes = 32ll * 1024 * 1024;

// Fills `doc`, a new document with its skeleton content, from the document
// at `path`. Each table the file carries replaces the document's; knots of
// unknown type are removed afterwards, their units becoming spaces. On
// failure the document is partly filled and must be discarded.
NativeReadResult ReadNativeDocument(const QString& path, KorvelDoc* doc);

// The folder that pictures of source "resource" are looked up in; empty
// (the start-up value) refuses them.
void SetEngineResourceFolder(const QString& folder);
QString EngineResourceFolder();
