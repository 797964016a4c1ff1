// The catalogues that feed journal fields when the journal is read (the movie
// log "Movies.xml" and the book library "Library.xml" in the maker's folder),
// and the one-time repair that brings a journal into the compact layout.
#pragma once

#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>

class MKXmlDecoder;

// Runs after the journal's own elements were read: the movie log (when
// g_moviePath is set), the book library (when g_importLibrary is on and the
// file exists) and, in the compact layout when the document's fix value is 0,
// the repair of the entries.
void ImportCatalogues(int32_t fixValue);

// Appends the movie log's viewings to Movies and Videos; viewings of
// yesterday, which has no entry yet, wait in the pending lists.
void ImportMovieLog(const QString& path);
// Appends each book's title to Books of the days it was read.
void ImportBookLibrary(const QString& path);
// Imports the views of the "theater" or "video" element the decoder stands on
// into `field`, leaving out views with an excluded companion.
void AddViewings(MKXmlDecoder& decoder, const QSet<int32_t>& excluded,
                 const std::optional<QString>& title, int field);
// Takes Milestones and Plays from the old journal at `oldJournalPath` where it
// has the same day, then repairs every entry; marks the journal repaired.
void RepairCompactLayout(const QString& oldJournalPath);

// The folder above the journal folder, where the catalogues live.
QString MakerFolder();
