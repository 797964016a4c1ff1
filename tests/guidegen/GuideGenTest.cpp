// The guide generator: what it refuses in a source, and what the document it
// writes holds, checked against the written files themselves.
#include "document/EngineSetUp.h"
#include "GuideCheck.h"
#include "GuideSource.h"
#include "GuideWriter.h"
#include "HelpTopics.h"
#include "document/KorvelDoc.h"
#include "reading/NativeReader.h"
#include "properties/Properties.h"
#include "text/TextStore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

// Required topics keep their fixed title, and any other number gets "Chapter n", which the
// cross-reference and outline checks rely on.
QString title(int n) {
    for (const auto& required : HelpTopic::kRequired)
        if (required.number == n)
            return QString::fromUtf8(required.title);
    return QStringLiteral("Chapter %1").arg(n);
}

// Replaces the file with the text as UTF-8. A failed open ends this helper but not the calling
// test.
void writeText(const QString& path, const QString& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
}

// A file that cannot be opened reads as an empty string.
QString readText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A sound guide of the least size: every required topic, one level-1 and one
// level-2 topic, a picture, a web link, a table and a cross-reference.
class GuideFolder {
public:
    GuideFolder() {
        QString topics;
        for (int n = 0; n < HelpTopic::kMinimumChapters; ++n) {
            // Topics 1 and 4 are on level 1, and topic 5 is on level 2 under topic 4; the rest are
            // on level 0. A level-2 topic needs a level-1 topic before it, as
            // LevelTwoWithoutLevelOne shows.
            const int level = n == 1 || n == 4 ? 1 : n == 5 ? 2 : 0;
            // Each line gives number, level, chapter file and title in the same form kTopicLine
            // builds, so the fault cases can find a line word for word.
            topics += QStringLiteral("%1 %2 c%1.md %3\n").arg(n).arg(level).arg(title(n));
            // Each chapter opens with its title as a first-level heading with anchor tn, which is
            // what cross-references name.
            writeText(path(QStringLiteral("c%1.md").arg(n)),
                      QStringLiteral("# %1 {#t%2}\n\nText of chapter %2.\n").arg(title(n)).arg(n));
        }
        writeText(path(QStringLiteral("topics.txt")), topics);
        QDir().mkpath(path(QStringLiteral("pictures")));
        // The PNG that chapter 1 points to; two fault cases remove it or replace it.
        QImage picture(900, 300, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        picture.save(path(QStringLiteral("pictures/shot.png")));
        // Chapter 1 is written again over its plain version to hold each kind of content: a
        // cross-reference to t3 showing its heading, emphasis, a web link, the picture, a table, a
        // three-level list, a rule and a second anchor, #part.
        writeText(path(QStringLiteral("c1.md")),
                  QStringLiteral("# %1 {#t1}\n\nSee [Chapter 3](#t3) and *the* **web** at "
                                 "[the site](https://example.com).\n\n"
                                 "![A shot](pictures/shot.png)\n\n"
                                 "| Keys | What |\n|---|---|\n| `Ctrl+S` | save |\n\n"
                                 "- one\n  - two\n    - three\n\n---\n\n## Part {#part}\n")
                      .arg(title(1)));
    }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString folder() const { return m_dir.path(); }
    // Every occurrence of from is replaced; an empty to deletes it, which the fault cases use to
    // drop a topic line.
    void replace(const QString& file, const QString& from, const QString& to) {
        writeText(path(file), readText(path(file)).replace(from, to));
    }

private:
    // The folder and everything written in it go away when the GuideFolder is destroyed.
    QTemporaryDir m_dir;
};

// One faulty source: spoil changes a sound folder, and error is text that the reported errors must
// contain.
struct BadSource {
    const char* name;
    std::function<void(GuideFolder&)> spoil;
    const char* error;
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const BadSource& source, std::ostream* os) {
    *os << source.name;
}

class GuideSourceFaults : public ::testing::TestWithParam<BadSource> {};

// The folder is first checked to be sound, so any error reported afterwards comes from the spoil
// alone.
TEST_P(GuideSourceFaults, AreReported) {
    GuideFolder folder;
    ASSERT_TRUE(guide::ReadGuide(folder.folder()).errors.isEmpty())
        << guide::ReadGuide(folder.folder()).errors.join(u'\n').toStdString();
    GetParam().spoil(folder);
    const QStringList errors = guide::ReadGuide(folder.folder()).errors;
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_TRUE(errors.join(u'\n').contains(QString::fromUtf8(GetParam().error)))
        << errors.join(u'\n').toStdString();
}

// Rebuilds a topic line exactly as GuideFolder wrote it, so replace can find it.
const auto kTopicLine = [](int n, int level) {
    return QStringLiteral("%1 %2 c%1.md %3\n").arg(n).arg(level).arg(title(n));
};

// Each case spoils the sound folder in one way, and the last argument names the test after the
// case. Dropping topic 6 makes topic 7 show up where 6 belongs.
INSTANTIATE_TEST_SUITE_P(
    Guide, GuideSourceFaults,
    ::testing::Values(
        BadSource{"MissingTopic",
                  [](GuideFolder& f) { f.replace("topics.txt", kTopicLine(6, 0), {}); },
                  "topic 7 where topic 6 belongs"},
        BadSource{"MissingTitle",
                  [](GuideFolder& f) {
                      // Keeps the number, level and file but drops the title.
                      f.replace("topics.txt", kTopicLine(6, 0), QStringLiteral("6 0 c6.md\n"));
                  },
                  "topic 6 has no title"},
        BadSource{"RenamedRequiredTopic",
                  [](GuideFolder& f) {
                      // Changes a required topic's title; the error names the topic and the title
                      // it must have.
                      f.replace("topics.txt", QStringLiteral("Going to a date"),
                                QStringLiteral("Go to"));
                  },
                  "topic 29 must be titled \"Going to a date\""},
        BadSource{"TooFewTopics",
                  [](GuideFolder& f) {
                      // Dropping the last topic line leaves one fewer than kMinimumChapters; the
                      // error names the minimum.
                      f.replace("topics.txt", kTopicLine(HelpTopic::kMinimumChapters - 1, 0), {});
                  },
                  "the guide needs at least 39"},
        BadSource{"MissingChapterFile", [](GuideFolder& f) { QFile::remove(f.path("c7.md")); },
                  "missing chapter file for topic 7"},
        BadSource{
            "ChapterWithoutItsTitle",
            [](GuideFolder& f) { f.replace("c7.md", QStringLiteral("# "), QStringLiteral("## ")); },
            "the chapter must begin with"},
        BadSource{
            "LevelTwoWithoutLevelOne",
            [](GuideFolder& f) { f.replace("topics.txt", kTopicLine(4, 1), kTopicLine(4, 2)); },
            "topic 4 is on level 2 with no level-1 topic"},
        BadSource{"UnresolvedCrossReference",
                  [](GuideFolder& f) {
                      // Points the cross-reference at an anchor that no heading has.
                      f.replace("c1.md", QStringLiteral("(#t3)"), QStringLiteral("(#nowhere)"));
                  },
                  "unresolved cross-reference #nowhere"},
        BadSource{"CrossReferenceNotShowingItsHeading",
                  [](GuideFolder& f) {
                      // The link text must be the heading's title as written; other wording is
                      // reported.
                      f.replace("c1.md", QStringLiteral("[Chapter 3]"),
                                QStringLiteral("[chapter three]"));
                  },
                  "shows its heading, \"Chapter 3\""},
        BadSource{"MissingPicture",
                  [](GuideFolder& f) { QFile::remove(f.path("pictures/shot.png")); },
                  "missing picture pictures/shot.png"},
        BadSource{"PictureOfAnotherFormat",
                  [](GuideFolder& f) {
                      // Writes BMP data under the .png name, so the format is judged by the
                      // content and not by the name.
                      QImage(4, 4, QImage::Format_RGB32).save(f.path("pictures/shot.png"), "BMP");
                  },
                  "is not PNG or JPEG"},
        BadSource{"FileLink",
                  [](GuideFolder& f) {
                      // A file URL in place of the web link.
                      f.replace("c1.md", QStringLiteral("https://example.com"),
                                QStringLiteral("file:///etc/passwd"));
                  },
                  "only http, https and mailto"},
        BadSource{"LinkWithoutScheme",
                  [](GuideFolder& f) {
                      // A link with no scheme gets the same report as one with a scheme that is
                      // not allowed.
                      f.replace("c1.md", QStringLiteral("https://example.com"),
                                QStringLiteral("example.com"));
                  },
                  "only http, https and mailto"},
        BadSource{"DuplicateAnchor",
                  [](GuideFolder& f) {
                      // Gives chapter 1's second heading the anchor that chapter 3's heading
                      // already has.
                      f.replace("c1.md", QStringLiteral("{#part}"), QStringLiteral("{#t3}"));
                  },
                  "anchor #t3 is used twice"}),
    [](const auto& info) { return std::string(info.param.name); });

// What the written files say, read back with a plain XML reader.
struct Written {
    QString text;
    // These stay -1 until a length element is read, so a missing element fails the length checks.
    int userLength = -1, totalLength = -1;
    // A knot as written: its cp, type and kink attributes, and its child elements by name.
    struct Knot {
        int cp;
        QString type, kink;
        std::map<QString, QString> values;
    };
    std::vector<Knot> knots;
    QStringList images;
    // The count of prop elements under properties, which every run's property index must stay
    // below.
    int properties = 0;
    // Pairs of start cp and property index, from the runs under char and under para.
    std::vector<std::pair<int, int>> charRuns, paraRuns;
};

// Reads document.txt whole, then walks both XML files as streams of start elements. parent keeps
// the last char, para or properties element seen, so runs and props are filed under it. styles and
// docprop clear it, so their props are not counted.
Written readBack(const QString& package) {
    Written w;
    QFile text(package + QStringLiteral("/document.txt"));
    EXPECT_TRUE(text.open(QIODevice::ReadOnly));
    w.text = QString::fromUtf8(text.readAll());
    for (const char* name : {"structure.xml", "format.xml"}) {
        QFile file(package + u'/' + QLatin1String(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&file);
        QString parent;
        while (!xml.atEnd()) {
            // End elements are skipped and never reset parent, which holds until another section
            // element is seen.
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            const QString element = xml.name().toString();
            if (element == u"length") {
                // The length element reads "user,total"; a missing part reads as 0.
                const QStringList pair = xml.readElementText().split(u',');
                w.userLength = pair.value(0).toInt();
                w.totalLength = pair.value(1).toInt();
            } else if (element == u"knot") {
                Written::Knot knot{xml.attributes().value(QStringLiteral("cp")).toInt(),
                                   xml.attributes().value(QStringLiteral("type")).toString(),
                                   xml.attributes().value(QStringLiteral("kink")).toString(),
                                   {}};
                // Reads the knot's children, each a name with a text value, up to the knot's end
                // element.
                while (xml.readNextStartElement())
                    knot.values[xml.name().toString()] = xml.readElementText();
                w.knots.push_back(knot);
            } else if (element == u"image") {
                w.images << xml.readElementText();
            } else if (element == u"prop" && parent == u"properties") {
                ++w.properties;
                // Skipping the prop's content keeps its children from being taken for runs or
                // knots.
                xml.skipCurrentElement();
            } else if (element == u"run") {
                // A run reads "start,index" and goes to the char or para list according to the
                // last section seen.
                const QStringList pair = xml.readElementText().split(u',');
                (parent == u"char" ? w.charRuns : w.paraRuns)
                    .emplace_back(pair.value(0).toInt(), pair.value(1).toInt());
            } else if (element == u"char" || element == u"para" || element == u"properties") {
                parent = element;
            } else if (element == u"styles" || element == u"docprop") {
                parent.clear();
            }
        }
        EXPECT_FALSE(xml.hasError()) << name << ": " << xml.errorString().toStdString();
    }
    return w;
}

// Hashes every file under the package together with its relative path, in sorted order. Two
// packages give the same digest only when they hold the same files with the same bytes, wherever
// they lie on disk.
QByteArray packageDigest(const QString& package) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QStringList files;
    QDirIterator it(package, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    // Sorting makes the digest independent of the order in which the directory is listed.
    files.sort();
    for (const QString& file : files) {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        // The relative path is hashed as well, so a renamed or extra file changes the digest.
        hash.addData(QDir(package).relativeFilePath(file).toUtf8());
        hash.addData(f.readAll());
    }
    return hash.result();
}

TEST(GuideWriter, WritesAConsistentDocumentWithOneChapterAPerTopic) {
    GuideFolder folder;
    const guide::Guide source = guide::ReadGuide(folder.folder());
    ASSERT_TRUE(source.errors.isEmpty()) << source.errors.join(u'\n').toStdString();
    QTemporaryDir out;
    // The package is a folder; WriteGuide returns its errors, which are empty on success.
    const QString package = out.filePath(QStringLiteral("Help.TWwrite"));
    ASSERT_TRUE(guide::WriteGuide(source, package).isEmpty());
    const Written w = readBack(package);

    EXPECT_EQ(w.totalLength, w.text.size());
    // The user length stops before the final paragraph mark, the last unit of the text.
    EXPECT_EQ(w.userLength, w.totalLength - 1);
    // The final paragraph mark follows the end of the last paragraph.
    ASSERT_GE(w.text.size(), 2);
    EXPECT_EQ(w.text.back(), u'\n');
    // The unit before the final mark ends a paragraph, or it is the \1 that closes a title, as the
    // title checks below show.
    EXPECT_TRUE(w.text[w.text.size() - 2] == u'\n' || w.text[w.text.size() - 2] == QChar(1));

    // previous starts at -1, so a knot at cp 0 passes the order check.
    int chapters = 0, bookmarks = 0, previous = -1;
    for (const auto& knot : w.knots) {
        EXPECT_GT(knot.cp, previous) << "knots in cp order";
        previous = knot.cp;
        ASSERT_LT(knot.cp, w.text.size());
        EXPECT_TRUE(w.text[knot.cp] == QChar(0) || w.text[knot.cp] == QChar(1))
            << "a knot at cp " << knot.cp << " stands on a marker";
        // Only beginning knots are counted, one per chapter and one per bookmark.
        chapters += knot.type == u"chapter" && knot.kink == u"beg";
        bookmarks += knot.type == u"bookmark" && knot.kink == u"beg";
    }
    EXPECT_EQ(chapters, HelpTopic::kMinimumChapters);
    for (const auto& knot : w.knots) {
        // A var knot is the cross-reference; its bookmark value indexes the beginning bookmarks in
        // cp order.
        if (knot.type == u"var") {
            EXPECT_EQ(knot.values.at(QStringLiteral("type")), u"link");
            const int bookmark = knot.values.at(QStringLiteral("bookmark")).toInt();
            ASSERT_LT(bookmark, bookmarks);
            // The bookmark it names is the heading of chapter 3.
            int seen = -1;
            // Counts beginning bookmarks in cp order up to the one named. The two units after that
            // bookmark's marker must read t3.
            for (const auto& b : w.knots)
                if (b.type == u"bookmark" && b.kink == u"beg" && ++seen == bookmark) {
                    EXPECT_EQ(w.text.mid(b.cp + 1, 2), QStringLiteral("t3"));
                }
        }
        if (knot.type == u"pic") {
            const int image = knot.values.at(QStringLiteral("image")).toInt();
            ASSERT_LT(image, w.images.size());
            // image indexes the written image list, and that file must exist in the package's
            // Images folder.
            EXPECT_TRUE(QFile::exists(package + QStringLiteral("/Images/") + w.images[image]));
            // Shown at its own size, scaled down only to fit the line.
            EXPECT_EQ(knot.values.at(QStringLiteral("zoom")).toInt(), 0x3FFF);
        }
    }
    // The web link is written as a link knot, and its address stays in the text.
    const bool hasLink = std::any_of(w.knots.begin(), w.knots.end(),
                                     [](const auto& k) { return k.type == u"link"; });
    EXPECT_TRUE(hasLink);
    EXPECT_TRUE(w.text.contains(QStringLiteral("https://example.com")));
    // Titles carry their outline level as leading tabs.
    EXPECT_TRUE(w.text.contains(QChar(0) + QStringLiteral("\tChapter 4") + QChar(1)));
    EXPECT_TRUE(w.text.contains(QChar(0) + QStringLiteral("\t\tChapter 5") + QChar(1)));
    // Topic 6 is on level 0, so its title has no tab.
    EXPECT_TRUE(w.text.contains(QChar(0) + QStringLiteral("Chapter 6") + QChar(1)));

    // In both run lists, the first run starts at cp 0 and starts strictly increase. Each property
    // index must be below the count of properties written.
    for (const auto* runs : {&w.charRuns, &w.paraRuns}) {
        ASSERT_FALSE(runs->empty());
        EXPECT_EQ(runs->front().first, 0);
        for (size_t i = 0; i < runs->size(); ++i) {
            EXPECT_LT((*runs)[i].second, w.properties);
            if (i > 0) {
                EXPECT_GT((*runs)[i].first, (*runs)[i - 1].first);
            }
        }
    }
}

// A table's columns share the line's width after their longest cells, and
// a table and a list keep a paragraph's space after them.
TEST(GuideWriter, TablesShareTheLineAndListsAndTablesKeepTheSpaceAfter) {
    // Makes one span of plain text, used as a table cell or as a list item's content.
    const auto cell = [](const QString& text) {
        guide::Span span;
        span.text = text;
        return guide::Spans{span};
    };
    guide::Block table;
    table.kind = guide::Block::Table;
    table.rows = {{cell(QStringLiteral("Ctrl+S")),
                   cell(QStringLiteral("save the journal and keep a backup of the last one"))}};
    guide::Block item;
    item.kind = guide::Block::ListItem;
    item.level = 1;
    item.spans = cell(QStringLiteral("an item"));
    guide::Chapter chapter;
    chapter.title = QStringLiteral("Chapter 0");
    chapter.file = QStringLiteral("c0.md");
    // The same item twice, so the first is followed by another item and the second ends the
    // chapter.
    chapter.blocks = {table, item, item};
    guide::Guide book;
    book.chapters = {chapter};
    QTemporaryDir out;
    const QString package = out.filePath(QStringLiteral("Help.TWwrite"));
    ASSERT_TRUE(guide::WriteGuide(book, package).isEmpty());
    const QString format = readText(package + QStringLiteral("/format.xml"));

    const QRegularExpression tableRecord(
        QStringLiteral("<prop type=\"table\"><titlerow>.*</prop>"));
    // captured() is the whole match; an empty one means no table record was written. value then
    // reads the first <key>number</key> in it, or -1 if there is none.
    const QString record = tableRecord.match(format).captured();
    ASSERT_FALSE(record.isEmpty()) << format.toStdString();
    const auto value = [&record](const QString& key) {
        const QRegularExpression element(QStringLiteral("<%1>(-?\\d+)</%1>").arg(key));
        const QRegularExpressionMatch match = element.match(record);
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    };
    EXPECT_EQ(value(QStringLiteral("autofit")), 1);
    // Shares in hundredths of the whole (12700 a hundredth): eight
    // characters against thirty-six.
    const int first = value(QStringLiteral("c1"));
    const int second = value(QStringLiteral("c2"));
    EXPECT_EQ(first + second, 100 * 12700);
    // With integer division, 8 * 100 / 44 is 18. The first column is 18 * 12700 = 228600, and the
    // second takes the other 82 hundredths, 1041400.
    EXPECT_EQ(first, 8 * 100 / 44 * 12700);
    // The table keeps 6 * 12700 below it, the same as the space a list's last item keeps in the
    // read-back test.
    EXPECT_EQ(value(QStringLiteral("bottom")), 6 * 12700);

    // The two list items: only the last has a paragraph's space after it.
    const QRegularExpression listRecord(
        QStringLiteral("<prop type=\"para\"><indentl>[^<]*</indentl><indent1>[^<]*</indent1>"
                       "<after>(\\d+)</after>"));
    // Collects the space after of each paragraph record written with left and first-line indents,
    // the form list items take. Sorted, they must be one of 3 * 12700 and one of 6 * 12700.
    QStringList afters;
    for (const QRegularExpressionMatch& match : listRecord.globalMatch(format))
        afters << match.captured(1);
    afters.sort();
    EXPECT_EQ(afters, (QStringList{QString::number(3 * 12700), QString::number(6 * 12700)}));
}

TEST(GuideWriter, TheSameSourceGivesTheSameBytes) {
    GuideFolder folder;
    const guide::Guide source = guide::ReadGuide(folder.folder());
    QTemporaryDir out;
    const QString first = out.filePath(QStringLiteral("a/Help.TWwrite"));
    const QString second = out.filePath(QStringLiteral("b/Help.TWwrite"));
    ASSERT_TRUE(guide::WriteGuide(source, first).isEmpty());
    // The second package comes from a second reading of the source, so reading is shown to be
    // repeatable as well as writing.
    ASSERT_TRUE(guide::WriteGuide(guide::ReadGuide(folder.folder()), second).isEmpty());
    EXPECT_EQ(packageDigest(first), packageDigest(second));
    // Writing again over an older guide leaves nothing of it behind.
    writeText(second + QStringLiteral("/Images/stale.png"), QStringLiteral("x"));
    // Written over the same path, the stale image must be gone for the digests to match, because
    // every file under the package is hashed.
    ASSERT_TRUE(guide::WriteGuide(source, second).isEmpty());
    EXPECT_EQ(packageDigest(first), packageDigest(second));
}

// A written guide spoilt after writing, as a fault of the writer would spoil
// it, and what reading it back with the engine's reader reports.
struct SpoiltGuide {
    const char* name;
    const char* file;
    // from must occur in file, and every occurrence is replaced by to.
    const char* from;
    const char* to;
    // Text that the checker's errors must contain.
    const char* error;
};

void PrintTo(const SpoiltGuide& spoilt, std::ostream* os) {
    *os << spoilt.name;
}

class GuideReadBack : public ::testing::TestWithParam<SpoiltGuide> {};

TEST_P(GuideReadBack, ReportsWhatTheReaderMakesOfIt) {
    GuideFolder folder;
    QTemporaryDir out;
    const QString package = out.filePath(QStringLiteral("Help.TWwrite"));
    ASSERT_TRUE(guide::WriteGuide(guide::ReadGuide(folder.folder()), package).isEmpty());
    const QString file = package + u'/' + QString::fromUtf8(GetParam().file);
    const QString text = readText(file);
    // The text to spoil must be present; otherwise the case would change nothing.
    ASSERT_TRUE(text.contains(QString::fromUtf8(GetParam().from)));
    writeText(file, QString(text).replace(QString::fromUtf8(GetParam().from),
                                          QString::fromUtf8(GetParam().to)));
    // CheckGuideDocument reads the written package back and returns what it finds wrong, as text.
    const QStringList errors = guide::CheckGuideDocument(package);
    EXPECT_TRUE(errors.join(u'\n').contains(QString::fromUtf8(GetParam().error)))
        << errors.join(u'\n').toStdString();
}

// TextLongerThanItsLength adds a unit without changing the written lengths.
// CrossReferenceToNoBookmark points the var knot past the bookmarks. PictureMissing renames the
// image in structure.xml while the file stays.
INSTANTIATE_TEST_SUITE_P(
    Guide, GuideReadBack,
    ::testing::Values(
        SpoiltGuide{"TextLongerThanItsLength", "document.txt", "Text of chapter 9.",
                    "Text of chapter 9!!", "the guide does not read"},
        SpoiltGuide{"LaterVersion", "format.xml", "<ver>2</ver>", "<ver>3</ver>",
                    "created by a later version"},
        SpoiltGuide{"RequiredTitleChanged", "document.txt", "Going to a date", "Going to a dame",
                    "topic 29 reads as \"Going to a dame\""},
        SpoiltGuide{"LevelTwoTitleAfterLevelZero", "document.txt", "\tChapter 4", "\t\tChapter4",
                    "topic 4 lands in no outline entry"},
        SpoiltGuide{"LinkOfAnotherScheme", "document.txt", "https://example.com",
                    "gopher://example.co", "goes to \"gopher://example.co\""},
        SpoiltGuide{"CrossReferenceToNoBookmark", "structure.xml", "<bookmark>4</bookmark>",
                    "<bookmark>999</bookmark>", "does not resolve"},
        SpoiltGuide{"PictureMissing", "structure.xml", ">shot.png<", ">gone.png<", "picture"}),
    [](const auto& info) { return std::string(info.param.name); });

// The unspoilt package passes the same checker, so each error above comes from its spoiling.
TEST(GuideReadBack, ASoundGuideReadsCleanly) {
    GuideFolder folder;
    QTemporaryDir out;
    const QString package = out.filePath(QStringLiteral("Help.TWwrite"));
    ASSERT_TRUE(guide::WriteGuide(guide::ReadGuide(folder.folder()), package).isEmpty());
    const QStringList errors = guide::CheckGuideDocument(package);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

// The space after a list is a paragraph's: its last item keeps 6 points
// below it, the items before it 3.
TEST(GuideReadBack, AListEndsWithTheSpaceAfterAParagraph) {
    GuideFolder folder;
    QTemporaryDir out;
    const QString package = out.filePath(QStringLiteral("Help.TWwrite"));
    ASSERT_TRUE(guide::WriteGuide(guide::ReadGuide(folder.folder()), package).isEmpty());
    // The engine is set up for this test only; it is reset at the end, after the document is
    // released.
    ASSERT_TRUE(SetUpEngine());
    KorvelDocPtr doc = NewKorvelDoc(kViewDoc);
    ASSERT_TRUE(doc);
    ASSERT_TRUE(ReadNativeDocument(package, doc.get()).ok);
    // The user text without the final mark. A failed read gives an empty string, and each lookup
    // below then fails its expectation.
    const QString text = RawTextString(doc.get(), 0, uint32_t(doc->userLength)).value_or(QString());
    // Finds the paragraph that holds the words and gives its space after in points of 12700 units.
    // An index that is not found is clamped to 0, so the fetch still runs after the expectation
    // fails.
    const auto spaceAfter = [&](const QString& words) {
        const qsizetype at = text.indexOf(words);
        EXPECT_GE(at, 0) << qPrintable(words);
        PropertyRecord record{};
        FetchParaProps(doc.get(), nullptr, uint32_t(std::max<qsizetype>(at, 0)), nullptr, &record);
        return record.body.para.after / 12700;
    };
    EXPECT_EQ(spaceAfter(QStringLiteral("one\n")), 3);
    EXPECT_EQ(spaceAfter(QStringLiteral("two\n")), 3);
    // The last item's space after equals an ordinary paragraph's, the one starting "See " in
    // chapter 1.
    EXPECT_EQ(spaceAfter(QStringLiteral("three\n")), spaceAfter(QStringLiteral("See ")));
    EXPECT_EQ(spaceAfter(QStringLiteral("three\n")), 6);
    // The document goes before the engine is reset.
    doc.reset();
    ResetEngineSetUp();
}

// The build step: a sound source gives a guide and status 0; a faulty one
// status 1, the faults on the error output and no guide left behind.
TEST(GuideProgram, StopsTheBuildOnAFaultAndLeavesNoGuide) {
    GuideFolder folder;
    QTemporaryDir out;
    const QString package = out.filePath(QStringLiteral("Help.TWwrite"));
    QProcess program;
    // GUIDEGEN_PROGRAM is the generator's path, set by the build; it takes the source folder and
    // then the package path.
    program.start(QStringLiteral(GUIDEGEN_PROGRAM), {folder.folder(), package});
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    EXPECT_TRUE(QFile::exists(package + QStringLiteral("/document.txt")));

    // Breaks a cross-reference and writes over the package made above; the failed run must remove
    // that package, not merely leave it unchanged.
    folder.replace(QStringLiteral("c1.md"), QStringLiteral("(#t3)"), QStringLiteral("(#gone)"));
    program.start(QStringLiteral(GUIDEGEN_PROGRAM), {folder.folder(), package});
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 1);
    EXPECT_TRUE(program.readAllStandardError().contains("unresolved cross-reference #gone"));
    EXPECT_FALSE(QFile::exists(package));
}

// A long guide for benchmarks: every chapter's blocks repeated, the copies
// without anchors, so the guide still reads cleanly and grows with the count.
TEST(GuideProgram, RepeatsEveryChapterAndStaysSound) {
    GuideFolder folder;
    QTemporaryDir out;
    QList<qint64> sizes;
    // Builds packages for 1, 2 and 3 repeats and keeps each one's document.txt size.
    for (const int times : {1, 2, 3}) {
        const QString package = out.filePath(QStringLiteral("Help%1.TWwrite").arg(times));
        QProcess program;
        program.start(
            QStringLiteral(GUIDEGEN_PROGRAM),
            {QStringLiteral("--repeat"), QString::number(times), folder.folder(), package});
        ASSERT_TRUE(program.waitForFinished(60000));
        ASSERT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
        sizes.append(QFileInfo(package + QStringLiteral("/document.txt")).size());
    }
    // Each repeat adds the same copy of every chapter's blocks, at least
    // every chapter's line of text.
    ASSERT_EQ(sizes.size(), 3);
    // "Text of chapter 9." is 18 bytes, no longer than any chapter's text line, so each repeat
    // must add at least 18 bytes per chapter.
    EXPECT_GE(sizes[1] - sizes[0],
              HelpTopic::kMinimumChapters * qsizetype(strlen("Text of chapter 9.")));
    EXPECT_EQ(sizes[2] - sizes[1], sizes[1] - sizes[0]);
    guide::Guide source = guide::ReadGuide(folder.folder());
    const size_t blocks = source.chapters.front().blocks.size();
    // In memory, the first chapter's blocks become three copies. Every block after the first copy
    // has no anchor, so no anchor is used twice.
    guide::RepeatChapters(&source, 3);
    ASSERT_EQ(source.chapters.front().blocks.size(), blocks * 3);
    for (size_t i = blocks; i < blocks * 3; ++i) {
        EXPECT_TRUE(source.chapters.front().blocks[i].anchor.isEmpty()) << i;
    }
    QProcess program;
    program.start(QStringLiteral(GUIDEGEN_PROGRAM),
                  {QStringLiteral("--repeat"), QStringLiteral("0"), folder.folder(),
                   out.filePath(QStringLiteral("None.TWwrite"))});
    ASSERT_TRUE(program.waitForFinished(60000));
    // A repeat count of 0 is refused with status 2, which differs from the status 1 of a faulty
    // source.
    EXPECT_EQ(program.exitCode(), 2);
}

TEST(Guide, TheShippedGuideIsSound) {
    // The guide shipped in the source tree, found under the build-given source root.
    const QString folder = QStringLiteral(DUDERUD_SOURCE_DIR "/resources/guide");
    const guide::Guide source = guide::ReadGuide(folder);
    EXPECT_TRUE(source.errors.isEmpty()) << source.errors.join(u'\n').toStdString();
    EXPECT_GE(int(source.chapters.size()), HelpTopic::kMinimumChapters);
}

} // namespace
