// Documents composed piece by piece for the extraction, clipboard and export
// tests: main text, knots with their values, extra property records and
// runs, and pictures, written in the one-file native form and read back with
// the real reader.
#pragma once

#include "EngineDocs.h"
#include "document/KorvelDoc.h"
#include "NativeDocs.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

class DocComposer {
public:
    DocComposer();

    // The cp the next unit gets.
    uint32_t cp() const;
    DocComposer& text(const QString& text);
    // A marker unit (0 or 1) with its knot element; `children` are the
    // knot's values ("<zoom>500</zoom>").
    DocComposer& marker(uint32_t type, uint32_t kink, char16_t unit, const QString& children = {});
    // A property record element; answers its index.
    int record(const QString& element);
    // A paragraph or character run starting at the current cp.
    DocComposer& paraRun(int index);
    DocComposer& charRun(int index);
    // A picture entry embedded as PNG (the reader gives it a new GUID);
    // answers its index in the picture table.
    int picture(const QImage& image);

    // Common pieces.
    DocComposer& link(const QString& target, const QString& shown);
    // A table of one-paragraph-or-more cells ("\n" inside a cell splits it)
    // with the table record at `record` (by default a new record of as many
    // columns as the longest row has cells).
    DocComposer& table(const std::vector<QStringList>& rows, int record = -1);

    NativeDocParts parts() const;

private:
    QString m_main;
    QStringList m_knots;
    QStringList m_records;
    QStringList m_images;
    std::vector<std::pair<uint32_t, int>> m_paraRuns;
    std::vector<std::pair<uint32_t, int>> m_charRuns;
};

// Writes the composition into `folder` and reads it into a new document of
// `kind`; null (with a test failure) when the reader refuses it.
KorvelDocPtr ReadComposed(const DocComposer& composer, const QString& folder,
                          int32_t kind = kViewDoc);
