/*
 * Turns a parsed Guide into a package folder holding structure.xml, format.xml, document.txt and
 * an Images folder. DocumentBuilder walks the chapters and blocks once, appending text to one
 * stream and recording knots at character positions for chapters, links, bookmarks, pictures,
 * dividers and tables. Looks are deduplicated into numbered property records, and char and para
 * runs say from which position each record applies. build() must run before the XML and text are
 * taken, since the lengths, runs and picture lists all come from it. WriteGuide replaces any old
 * package and collects write errors rather than stopping.
 */
#include "GuideWriter.h"

#include "text/KnotTypes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <map>
#include <numeric>
#include <tuple>

namespace guide {

namespace {

// Lengths in the property records are in EMU, 12700 to a point, so 6 pt is 76200.
constexpr int kEmuPerPoint = 12700;
constexpr char16_t kParagraphEnd = u'\n';
// A picture's zoom that shows it at its own size, scaled down to the
// line's width where the line is narrower (the line formatter's fit).
constexpr int kPictureZoomToFit = 0x3FFF;
// Table columns share the line's width (autofit) in hundredths of this,
// the whole width.
constexpr int kWholeTableWidth = 100 * kEmuPerPoint;
// A column's share follows its longest cell, counted in characters between
// these bounds, so that a column of keys stays narrow beside one of prose.
constexpr int kNarrowestColumn = 8;
constexpr int kWidestColumn = 36;
// The space after a paragraph, a list and a table, in points.
constexpr int kSpaceAfter = 6;

QString escaped(const QString& text) {
    return text.toHtmlEscaped();
}

// The look of characters, one character property record each.
struct CharLook {
    // role indexes the size table in charIndex, so it must stay within 0-3.
    int role = 0; // 0 body, 1-3 heading level
    bool bold = false;
    bool italic = false;
    bool mono = false;
    bool link = false;
    // key() orders looks field by field, so CharLook can key the record cache.
    auto key() const { return std::tie(role, bold, italic, mono, link); }
    bool operator<(const CharLook& other) const { return key() < other.key(); }
};

// The look of a paragraph, one paragraph property record each.
struct ParaLook {
    // LastListItem is a role of its own, so the last item of a list gets a record apart from the
    // other items.
    enum Role { Body, Heading, ListItem, Cell, Picture, Caption, LastListItem };
    int role = Body;
    int level = 0;
    auto key() const { return std::tie(role, level); }
    bool operator<(const ParaLook& other) const { return key() < other.key(); }
};

class DocumentBuilder {
public:
    explicit DocumentBuilder(const Guide& guide) : m_guide(guide) {
        // Fixed records first: the normal chapter, table and list records
        // and the Normal style's own paragraph and character records.
        m_properties << QStringLiteral("<prop type=\"chap\"><cols>1</cols><between>457200</between>"
                                       "<hoff>457200</hoff><foff>457200</foff><header1>1</header1>"
                                       "</prop>");
        m_properties << QStringLiteral("<prop type=\"table\"><cleft>25400</cleft>"
                                       "<cright>25400</cright></prop>");
        m_properties << QStringLiteral("<prop type=\"list\"/>");
        // The Normal paragraph record is added before the Normal character record. They land at
        // indices 3 and 4, after the three fixed records, which formatXml names as the normal
        // chapter (0), table (1) and list (2).
        m_normalPara = paraIndex(ParaLook{});
        m_normalChar = charIndex(CharLook{});
        // Bookmarks are numbered in document order of anchored headings, and a cross-reference
        // writes that number. m_titles lets column widths count the heading text a cross-reference
        // shows.
        int bookmark = 0;
        for (const Chapter& chapter : guide.chapters)
            for (const Block& block : chapter.blocks)
                if (block.kind == Block::Heading && !block.anchor.isEmpty()) {
                    m_bookmarks[block.anchor] = bookmark++;
                    m_titles[block.anchor] = PlainText(block.spans);
                }
    }

    void build() {
        for (const Chapter& chapter : m_guide.chapters)
            addChapter(chapter);
        m_text += kParagraphEnd; // the final paragraph mark
    }

    QByteArray structureXml() const {
        // Both lengths come from m_text, which ends with the final paragraph mark only after
        // build().
        QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<structure>\n"
                                     "<ver>2</ver>\n<length>%1,%2</length>\n<knots>\n")
                          .arg(m_text.size() - 1)
                          .arg(m_text.size());
        for (const QString& knot : m_knots)
            xml += knot + u'\n';
        xml += QStringLiteral("</knots>\n<images>\n");
        // Pictures are listed in the order addBlock numbered them, so a picture knot's <image>
        // index points into this list.
        for (const QString& name : m_pictureNames)
            xml += QStringLiteral("<image source=\"embed\">%1</image>\n").arg(escaped(name));
        xml += QStringLiteral("</images>\n</structure>\n");
        return xml.toUtf8();
    }

    QByteArray formatXml() const {
        QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<format>\n"
                                     "<ver>2</ver>\n<fonts><font>DejaVu Sans</font>"
                                     "<font>DejaVu Sans Mono</font></fonts>\n<properties>\n");
        for (const QString& record : m_properties)
            xml += record + u'\n';
        xml += QStringLiteral("</properties>\n<styles>\n<style name=\"Normal\" type=\"para\" "
                              "bin=\"0\"><prop>%1</prop><char>%2</char><next>0</next></style>\n"
                              "</styles>\n")
                   .arg(m_normalPara)
                   .arg(m_normalChar);
        // Character runs, then paragraph runs, each written as "position,record" pairs.
        xml += runsXml(QStringLiteral("char"), m_charRuns);
        xml += runsXml(QStringLiteral("para"), m_paraRuns);
        xml += QStringLiteral("<docprop><deftab>457200</deftab></docprop>\n"
                              "<normal_chapter>0</normal_chapter>\n<normal_table>1</normal_table>\n"
                              "<normal_list>2</normal_list>\n</format>\n");
        return xml.toUtf8();
    }

    QByteArray documentText() const { return m_text.toUtf8(); }
    const QStringList& pictureFiles() const { return m_pictureFiles; }

private:
    static QString runsXml(const QString& name, const std::vector<std::pair<int, int>>& runs) {
        QString xml = QStringLiteral("<%1>\n").arg(name);
        for (const auto& [cp, index] : runs)
            xml += QStringLiteral("<run>%1,%2</run>\n").arg(cp).arg(index);
        return xml + QStringLiteral("</%1>\n").arg(name);
    }

    // Returns the cached record for a look, or appends a new one. Sizes are in quarter points:
    // body 44 is 11 pt and a level-1 heading 80 is 20 pt. Monospace body text drops to 40, while
    // monospace in a heading keeps the heading size. Font 1 is the second font in formatXml's
    // list. Headings are always bold, and a link's blue and underline replace the heading colour.
    int charIndex(const CharLook& look) {
        const auto found = m_charRecords.find(look);
        if (found != m_charRecords.end())
            return found->second;
        static constexpr int kSizes[] = {44, 80, 60, 50}; // quarter points by role
        QString record = QStringLiteral("<prop type=\"char\"><font>%1</font><size>%2</size>")
                             .arg(look.mono ? 1 : 0)
                             .arg(look.mono && look.role == 0 ? 40 : kSizes[look.role]);
        if (look.bold || look.role > 0)
            record += QStringLiteral("<bold>1</bold>");
        if (look.italic)
            record += QStringLiteral("<italic>1</italic>");
        if (look.link)
            record += QStringLiteral("<underline>Single</underline><color>{0, 84, 180}</color>");
        else if (look.role > 0)
            record += QStringLiteral("<color>{40, 60, 110}</color>");
        record += QStringLiteral("</prop>");
        return m_charRecords[look] = appendRecord(record);
    }

    int paraIndex(const ParaLook& look) {
        const auto found = m_paraRecords.find(look);
        if (found != m_paraRecords.end())
            return found->second;
        // Converts points to EMU. A heading gets 4 pt before it on level 1 and 12 pt on other
        // levels, and it keeps with the next paragraph.
        const auto points = [](int value) { return value * kEmuPerPoint; };
        QString record = QStringLiteral("<prop type=\"para\">");
        switch (look.role) {
        case ParaLook::Body:
            record += QStringLiteral("<after>%1</after>").arg(points(kSpaceAfter));
            break;
        case ParaLook::Heading:
            record += QStringLiteral("<before>%1</before><after>%2</after><keepnext>1</keepnext>")
                          .arg(points(look.level == 1 ? 4 : 12))
                          .arg(points(6));
            break;
        case ParaLook::ListItem:
        case ParaLook::LastListItem: {
            // The last item of a list keeps a paragraph's space after it.
            const int left = 18 * look.level;
            record += QStringLiteral("<indentl>%1</indentl><indent1>%2</indent1><after>%3</after>"
                                     "<tab x=\"%1\" align=\"left\"/>")
                          .arg(points(left))
                          .arg(-points(14))
                          .arg(points(look.role == ParaLook::LastListItem ? kSpaceAfter : 3));
            break;
        }
        case ParaLook::Cell:
            record += QStringLiteral("<before>%1</before><after>%1</after>").arg(points(2));
            break;
        case ParaLook::Picture:
            record += QStringLiteral("<align>center</align><before>%1</before>").arg(points(6));
            break;
        case ParaLook::Caption:
            record += QStringLiteral("<align>center</align><after>%1</after>").arg(points(10));
            break;
        }
        record += QStringLiteral("</prop>");
        return m_paraRecords[look] = appendRecord(record);
    }

    // The new record's index is its position in m_properties.
    int appendRecord(const QString& record) {
        m_properties << record;
        return int(m_properties.size() - 1);
    }

    // Positions count UTF-16 units of m_text, the units the runs and knots use.
    int cp() const { return int(m_text.size()); }

    void setChar(int index) {
        // A run starts at the current position only when the look changes. If the last run starts
        // here and has no text yet, it is retargeted instead, so no empty run is left. Setting
        // record 5 and then 7 at position 10 leaves one run, (10,7).
        if (m_charRuns.empty() || m_charRuns.back().second != index) {
            if (!m_charRuns.empty() && m_charRuns.back().first == cp())
                m_charRuns.back().second = index;
            else
                m_charRuns.emplace_back(cp(), index);
        }
    }

    void startParagraph(const ParaLook& look) {
        const int index = paraIndex(look);
        // Called before a paragraph's text, so its run starts at the paragraph's first position.
        // An unchanged record adds nothing.
        if (m_paraRuns.empty() || m_paraRuns.back().second != index)
            m_paraRuns.emplace_back(cp(), index);
    }

    // The knot is recorded at the current position, before addMarker appends its unit, so the knot
    // points at its own marker character.
    void addKnot(KnotType type, Kink kink, const QString& children = {}) {
        QString knot = QStringLiteral("<knot cp=\"%1\" type=\"%2\" kink=\"%3\"")
                           .arg(cp())
                           .arg(QLatin1String(kKnotTypeTags[type]))
                           .arg(QLatin1String(kKinkTypeTags[kink]));
        knot +=
            children.isEmpty() ? QStringLiteral("/>") : QStringLiteral(">%1</knot>").arg(children);
        m_knots << knot;
    }

    void addMarker(KnotType type, Kink kink, char16_t unit, const QString& children = {}) {
        addKnot(type, kink, children);
        m_text += unit;
    }

    void addChapter(const Chapter& chapter) {
        // The chapter knot: its title, then six empty auxiliary stories.
        startParagraph(ParaLook{});
        // The chapter starts under the Normal looks. Its title is prefixed with one tab per
        // outline level, so a level-2 topic's title starts with two tabs.
        setChar(m_normalChar);
        // Property 0 is the fixed chapter record set up in the constructor.
        addMarker(kChapterKnot, kFirstKink, kMarker0, QStringLiteral("<prop>0</prop>"));
        m_text += QString(chapter.level, u'\t') + chapter.title;
        for (int part = 1; part <= 7; ++part) {
            // Seven more markers follow: the first six are each followed by a paragraph mark, and
            // the seventh closes the chapter knot.
            addMarker(kChapterKnot, part == 7 ? kLastKink : kMiddleKink, kMarker1);
            if (part < 7)
                m_text += kParagraphEnd;
        }
        for (size_t b = 0; b < chapter.blocks.size(); ++b) {
            // A list item is the last of its list when the next block is not a list item or the
            // chapter ends there.
            const bool listEnds =
                b + 1 == chapter.blocks.size() || chapter.blocks[b + 1].kind != Block::ListItem;
            addBlock(chapter.blocks[b], listEnds);
        }
    }

    void addSpans(const Spans& spans, const CharLook& base) {
        for (const Span& span : spans) {
            // A span is bold when either the base or the span is bold. Italic and monospace come
            // from the span, and link styling applies to links and cross-references.
            CharLook look = base;
            look.bold = base.bold || span.bold;
            look.italic = span.italic;
            look.mono = span.mono;
            look.link = span.kind != Span::Text;
            setChar(charIndex(look));
            switch (span.kind) {
            case Span::Text:
                m_text += span.text;
                break;
            case Span::Link:
                // A link is three markers around its address and then its shown text.
                addMarker(kLinkKnot, kFirstKink, kMarker0);
                m_text += span.target;
                addMarker(kLinkKnot, kMiddleKink, kMarker0);
                m_text += span.text;
                addMarker(kLinkKnot, kLastKink, kMarker0);
                break;
            case Span::CrossRef:
                // A cross-reference is one marker with no text of its own, naming the bookmark by
                // number. at() throws for an anchor no heading carries, so cross-references must
                // resolve before writing.
                addMarker(kVariableKnot, kSingleKink, kMarker0,
                          QStringLiteral("<type>link</type><bookmark>%1</bookmark>")
                              .arg(m_bookmarks.at(span.target)));
                break;
            }
        }
        // Restores the base look, so what follows, such as the paragraph mark, is not styled like
        // the last span.
        setChar(charIndex(base));
    }

    void endParagraph(const CharLook& base) {
        // The paragraph mark carries the block's base look.
        setChar(charIndex(base));
        m_text += kParagraphEnd;
    }

    // `listEnds`: no list item follows the block.
    void addBlock(const Block& block, bool listEnds) {
        CharLook body;
        switch (block.kind) {
        case Block::Heading: {
            startParagraph(ParaLook{ParaLook::Heading, block.level});
            CharLook heading;
            heading.role = block.level;
            setChar(charIndex(heading));
            if (!block.anchor.isEmpty()) {
                // A help document hides its bookmarks whole; the bookmark's
                // copy of the heading is what cross-references show, and
                // the heading itself follows it in the open.
                addMarker(kBookmarkKnot, kFirstKink, kMarker0);
                // The anchor's name sits between the first two bookmark markers, and the heading's
                // copy sits between the last two.
                m_text += block.anchor;
                addMarker(kBookmarkKnot, kMiddleKink, kMarker0);
                addSpans(block.spans, heading);
                addMarker(kBookmarkKnot, kLastKink, kMarker0);
            }
            addSpans(block.spans, heading);
            endParagraph(heading);
            break;
        }
        case Block::Paragraph:
            startParagraph(ParaLook{});
            addSpans(block.spans, body);
            endParagraph(body);
            break;
        case Block::ListItem:
            startParagraph(
                ParaLook{listEnds ? ParaLook::LastListItem : ParaLook::ListItem, block.level});
            setChar(charIndex(body));
            // Numbered items show "3." and bullets show •, ◦ or ▪ by level 1-3. Each is followed
            // by the tab that the paragraph record's tab stop aligns.
            m_text += block.number > 0 ? QStringLiteral("%1.\t").arg(block.number)
                                       : QStringLiteral("%1\t").arg(QChar(u"•◦▪"[block.level - 1]));
            addSpans(block.spans, body);
            endParagraph(body);
            break;
        case Block::Picture: {
            startParagraph(ParaLook{ParaLook::Picture});
            setChar(charIndex(body));
            // The image index is the count of earlier pictures, taken before this one's name is
            // appended, so it matches its place in the <images> list. Only the file name goes into
            // the package.
            addMarker(kPictureKnot, kSingleKink, kMarker0,
                      QStringLiteral("<image>%1</image><zoom>%2</zoom>")
                          .arg(m_pictureNames.size())
                          .arg(kPictureZoomToFit));
            m_pictureNames << QFileInfo(block.file).fileName();
            m_pictureFiles << block.file;
            m_text += kParagraphEnd;
            // A caption gets its own centred paragraph only when there is caption text.
            if (!block.spans.empty()) {
                startParagraph(ParaLook{ParaLook::Caption});
                CharLook caption;
                caption.italic = true;
                addSpans(block.spans, caption);
                endParagraph(caption);
            }
            break;
        }
        case Block::Divider:
            startParagraph(ParaLook{});
            setChar(charIndex(body));
            // A divider's marker ends its paragraph itself.
            addMarker(kDividerKnot, kSingleKink, kMarker1, QStringLiteral("<div>plainLine</div>"));
            break;
        case Block::Table:
            addTable(block);
            break;
        }
    }

    // Each column's share of the table's width in percent, after its
    // longest cell; the shares add up to 100.
    std::vector<int> columnShares(const Block& block, int columns) const {
        // Each column weighs its longest shown cell, counted as at least 8 and at most 36
        // characters. Shares are integer percents, and the last column takes the rest. Weights 8,
        // 20 and 36 total 64 and give 12, 31 and 57.
        std::vector<int> weights(size_t(columns), kNarrowestColumn);
        for (const auto& row : block.rows)
            for (size_t c = 0; c < row.size() && c < weights.size(); ++c)
                weights[c] = std::max(weights[c], std::min(kWidestColumn, shownLength(row[c])));
        const int total = std::accumulate(weights.begin(), weights.end(), 0);
        std::vector<int> shares;
        int given = 0;
        for (int c = 0; c < columns; ++c) {
            const int share = c + 1 == columns ? 100 - given : weights[size_t(c)] * 100 / total;
            shares.push_back(share);
            given += share;
        }
        return shares;
    }

    // The characters a reader sees of a cell: a cross-reference shows its
    // heading's title.
    int shownLength(const Spans& spans) const {
        // Cross-references count their heading's title, since that is the text displayed; other
        // spans count their own text.
        int length = 0;
        for (const Span& span : spans) {
            const auto title = m_titles.find(span.target);
            length +=
                int(span.kind == Span::CrossRef && title != m_titles.end() ? title->second.size()
                                                                           : span.text.size());
        }
        return length;
    }

    void addTable(const Block& block) {
        // The column count comes from the first row.
        const int columns = int(block.rows.front().size());
        // The columns share the line's width, whatever it is, and their
        // text wraps; the table keeps a paragraph's space after it.
        QString record =
            QStringLiteral("<prop type=\"table\"><titlerow>%1</titlerow><cols>%2</cols>"
                           "<bottom>%5</bottom><before>%3</before><after>%3</after>"
                           "<cleft>%4</cleft><cright>%4</cright><btype>Box+between</btype>"
                           "<bline>Single</bline><bwidth>1</bwidth>"
                           "<color>{150, 150, 150}</color><autofit>1</autofit>")
                .arg(block.titleRow ? 1 : 0)
                .arg(columns)
                .arg(2 * kEmuPerPoint)
                .arg(4 * kEmuPerPoint)
                .arg(kSpaceAfter * kEmuPerPoint);
        // Widths are shares of kWholeTableWidth: a 57% column is 57 × 12700 = 723900. The record
        // also gives 2 pt before and after, 4 pt left and right, and 6 pt at the bottom.
        const std::vector<int> shares = columnShares(block, columns);
        for (int c = 0; c < columns; ++c)
            record += QStringLiteral("<c%1>%2</c%1>")
                          .arg(c + 1)
                          .arg(shares[size_t(c)] * kWholeTableWidth / 100);
        record += QStringLiteral("</prop>");
        // Tables with identical records share one record.
        const auto found = m_tableRecords.find(record);
        const int table = found != m_tableRecords.end()
                              ? found->second
                              : (m_tableRecords[record] = appendRecord(record));

        startParagraph(ParaLook{ParaLook::Cell});
        setChar(m_normalChar);
        // The opening table marker names its property record. Each row then opens with a row
        // marker, and each cell ends with a marker; the last cell's marker closes the row.
        addMarker(kTableKnot, kFirstKink, kMarker0, QStringLiteral("<prop>%1</prop>").arg(table));
        for (size_t r = 0; r < block.rows.size(); ++r) {
            CharLook look;
            // Only the first row is bold, and only when a rule line followed it in the source.
            look.bold = block.titleRow && r == 0;
            startParagraph(ParaLook{ParaLook::Cell});
            setChar(charIndex(look));
            addMarker(kRowKnot, kFirstKink, kMarker0);
            const auto& row = block.rows[r];
            for (size_t c = 0; c < row.size(); ++c) {
                startParagraph(ParaLook{ParaLook::Cell});
                addSpans(row[c], look);
                addMarker(kRowKnot, c + 1 == row.size() ? kLastKink : kMiddleKink, kMarker1);
            }
        }
        // The closing table marker goes back to the Normal character look.
        setChar(m_normalChar);
        addMarker(kTableKnot, kLastKink, kMarker1);
    }

    const Guide& m_guide;
    QString m_text;
    QStringList m_knots;
    QStringList m_properties;
    QStringList m_pictureNames;
    QStringList m_pictureFiles;
    std::vector<std::pair<int, int>> m_charRuns;
    std::vector<std::pair<int, int>> m_paraRuns;
    std::map<CharLook, int> m_charRecords;
    std::map<ParaLook, int> m_paraRecords;
    std::map<QString, int> m_tableRecords;
    std::map<QString, int> m_bookmarks;
    std::map<QString, QString> m_titles; // anchor to its heading's text
    int m_normalPara = 0;
    int m_normalChar = 0;
};

bool writeFile(const QString& path, const QByteArray& bytes, QStringList* errors) {
    // QSaveFile writes aside and replaces the file only on commit, so a failed write leaves no
    // partial file. A failed open, a short write or a failed commit appends the path and the
    // error.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    errors->append(QStringLiteral("%1: %2").arg(path, file.errorString()));
    return false;
}

} // namespace

QStringList WriteGuide(const Guide& guide, const QString& packagePath) {
    DocumentBuilder builder(guide);
    builder.build();

    QStringList errors;
    QDir package(packagePath);
    // An old package is removed whole, so pictures no longer used do not linger. If removal fails,
    // the folder error is added too and nothing is written.
    if (package.exists() && !package.removeRecursively())
        errors << QStringLiteral("%1: cannot remove the old guide").arg(packagePath);
    // mkpath creates the package folder and its Images subfolder in one step.
    if (!errors.isEmpty() || !QDir().mkpath(package.filePath(QStringLiteral("Images")))) {
        errors << QStringLiteral("%1: cannot make the folder").arg(packagePath);
        return errors;
    }
    // Each file is written even if an earlier one failed, so every failure is reported.
    writeFile(package.filePath(QStringLiteral("structure.xml")), builder.structureXml(), &errors);
    writeFile(package.filePath(QStringLiteral("format.xml")), builder.formatXml(), &errors);
    writeFile(package.filePath(QStringLiteral("document.txt")), builder.documentText(), &errors);
    // Pictures are copied into Images under their file names, the names structure.xml lists.
    for (const QString& picture : builder.pictureFiles()) {
        QFile source(picture);
        if (!source.open(QIODevice::ReadOnly))
            errors << QStringLiteral("%1: %2").arg(picture, source.errorString());
        else
            writeFile(package.filePath(QStringLiteral("Images/") + QFileInfo(picture).fileName()),
                      source.readAll(), &errors);
    }
    return errors;
}

} // namespace guide
