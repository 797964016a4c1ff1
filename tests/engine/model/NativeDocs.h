// Native documents for the reader tests: a small sound document in parts
// (the inside of "structure", the inside of "format" and the text) that a
// test changes before writing it out in the package or the one-file form.
#pragma once

#include <QString>

struct NativeDocParts {
    QString version = QStringLiteral("2");
    QString structure; // children of "structure"
    QString format;    // children of "format"
    QString text;      // the whole text, markers included
    bool withText = true;
};

// A document whose text is the chapter knot's markers and parts, then
// `mainText` and the final paragraph mark, with one paragraph, one
// character and the normal chapter, table and list records.
NativeDocParts SoundDocument(const QString& mainText = QStringLiteral("Hello"));

// Writes the package "<folder>/<name>.TWwrite"; answers its path.
QString WritePackage(const QString& folder, const NativeDocParts& parts,
                     const QString& name = QStringLiteral("doc"));
// Writes one file "<folder>/<name>.xml"; answers its path.
QString WriteOneFile(const QString& folder, const NativeDocParts& parts,
                     const QString& name = QStringLiteral("doc"));
// Writes raw bytes to a file, making the folders above it.
void WriteBytes(const QString& path, const QByteArray& bytes);
