/*
 * Tests the native document reader against documents built with SoundDocument, in both the package
 * and the single-file form. ReaderTest sets up the engine for each test, writes the edited parts
 * into a temporary folder and reads them into a new view document kept in m_doc. NativeReader runs
 * each test in both forms. DamagedDocument pairs every edit in kDamagedCases with both forms and
 * expects the damaged reason. Pictures adds an images element to the structure and checks which
 * images load from embedded, resource and path sources.
 */
#include "NativeDocs.h"

#include "document/DocumentVocabulary.h"
#include "document/EngineSetUp.h"
#include "properties/FontNames.h"
#include "document/KorvelDoc.h"
#include "MKXmlDecoder.h"
#include "reading/NativeReader.h"
#include "properties/Properties.h"
#include "ScopedLog.h"
#include "properties/Styles.h"
#include "text/TextStore.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <ostream>

namespace {

enum class Form { Package, OneFile };

QByteArray PngBytes(int width = 4, int height = 3) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A knot element.
QString Knot(int cp, const char* type, const char* kink = "-", const QString& children = {}) {
    return QStringLiteral("<knot cp=\"%1\" type=\"%2\" kink=\"%3\">%4</knot>")
        .arg(cp)
        .arg(QLatin1String(type), QLatin1String(kink), children);
}

// Adds knot elements after the chapter knot's.
void AddKnots(NativeDocParts* parts, const QString& knots) {
    // The sound document's structure ends with the chapter knots' closing tag, so the new knots
    // come after cp 13 and keep the cps rising as long as they use cp 15 or more.
    parts->structure.replace(QStringLiteral("</knots>"), knots + QStringLiteral("</knots>"));
}

class ReaderTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SetUpEngine()); }
    // Clearing the resource folder here keeps one test's folder from reaching the next.
    void TearDown() override {
        ResetEngineSetUp();
        SetEngineResourceFolder(QString());
    }

    QString write(Form form, const NativeDocParts& parts) {
        return form == Form::Package ? WritePackage(m_dir.path(), parts)
                                     : WriteOneFile(m_dir.path(), parts);
    }
    NativeReadResult read(Form form, const NativeDocParts& parts) {
        return readPath(write(form, parts));
    }
    NativeReadResult readPath(const QString& path) {
        // A fresh view document is made for every read, so a test that reads twice looks only at
        // the second result.
        m_doc = NewKorvelDoc(kViewDoc);
        return ReadNativeDocument(path, m_doc.get());
    }
    QString package() const { return m_dir.path() + QStringLiteral("/doc.TWwrite"); }
    QString text() const {
        // This reads the stored text from cp 0 to totalLength, which includes the final paragraph
        // mark, so it can be compared with parts.text as a whole.
        return RawTextString(m_doc.get(), 0, uint32_t(m_doc->totalLength)).value_or(QString());
    }

    QTemporaryDir m_dir;
    KorvelDocPtr m_doc;
};

class NativeReader : public ReaderTest, public ::testing::WithParamInterface<Form> {
protected:
    NativeReadResult read(const NativeDocParts& parts) {
        return ReaderTest::read(GetParam(), parts);
    }
};

INSTANTIATE_TEST_SUITE_P(BothForms, NativeReader, ::testing::Values(Form::Package, Form::OneFile),
                         [](const auto& info) {
                             return info.param == Form::Package ? "Package" : "OneFile";
                         });

const QString kDamaged = QString::fromUtf16(kDamagedDocumentReason);

TEST_P(NativeReader, ReadsASoundDocument) {
    const NativeDocParts parts = SoundDocument();
    const NativeReadResult result = read(parts);
    ASSERT_TRUE(result.ok) << result.reason.value_or(QString()).toStdString();
    // These come from the "20,21" length element: 21 units in all, the last being the final
    // paragraph mark.
    EXPECT_EQ(m_doc->totalLength, 21);
    EXPECT_EQ(m_doc->userLength, 20);
    EXPECT_EQ(text(), parts.text);
    // These are the 8 chapter knots: cp 0, the six odd cps from 1 to 11, and cp 13. They form one
    // chapter and use the 5 property records of the format.
    EXPECT_EQ(m_doc->knots->count(), 8u);
    EXPECT_EQ(m_doc->chapterStarts->count(), 1u);
    EXPECT_EQ(m_doc->properties->count(), 5u);
    EXPECT_EQ(m_doc->normalListProps, 4u);
    ASSERT_EQ(m_doc->styles->count(), 1u);
    EXPECT_EQ(m_doc->styles->stringAtIndex(0), QStringLiteral("Normal"));
    EXPECT_EQ(StyleEntryAt(m_doc.get(), 0).charProps, 1u);
    // Record 1 is the character record. It names no font, so it takes the first, and only, font in
    // the file.
    EXPECT_EQ(g_fontNames.value(PropertiesAt(m_doc.get(), 1)->body.chr.font),
              QStringLiteral("DejaVu Sans"));
}

TEST_P(NativeReader, ALaterVersionIsRefusedWithItsMessage) {
    NativeDocParts parts = SoundDocument();
    parts.version = QStringLiteral("3");
    const NativeReadResult result = read(parts);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.reason,
              QStringLiteral("This file was created by a later version of Tessly Write. Please "
                             "visit our website to upgrade the app."));
}

TEST_P(NativeReader, ATextOneUnitTooLongFailsWithoutAReasonAndKeepsTheOldText) {
    NativeDocParts parts = SoundDocument();
    // The extra "x" at cp 16 makes the text 22 units long while the length element still says 21.
    parts.text.insert(16, u'x');
    m_doc = NewKorvelDoc(kViewDoc);
    // The address of the document's first text block is kept, to show afterwards that the failed
    // read left the blocks untouched rather than replacing them.
    const char16_t* oldBlock = m_doc->blocks.front().get();
    const NativeReadResult result = ReadNativeDocument(write(GetParam(), parts), m_doc.get());
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.reason, std::nullopt);
    ASSERT_EQ(m_doc->blocks.size(), 1u);
    EXPECT_EQ(m_doc->blocks.front().get(), oldBlock);
    EXPECT_EQ(m_doc->lastBlockCapacity, kTextBlockUnits);
}

TEST_P(NativeReader, AKnotOfUnknownTypeIsRemovedAndItsUnitBecomesASpace) {
    // The main text "A", 0, "B" puts a 0 marker on cp 16 for the unknown knot.
    NativeDocParts parts = SoundDocument(QStringLiteral("A") + QChar(0) + QStringLiteral("B"));
    AddKnots(&parts, Knot(16, "sticker"));
    ASSERT_TRUE(read(parts).ok);
    // The knot count stays at the 8 chapter knots, and its marker reads back as a space between A
    // and B.
    EXPECT_EQ(m_doc->knots->count(), 8u);
    EXPECT_EQ(text().mid(15, 3), QStringLiteral("A B"));
    EXPECT_FALSE(m_doc->unknownKnotRead);
}

TEST_P(NativeReader, KnotValuesFromTheirChildren) {
    // The main text is nine 0 units on cps 15 to 23, each one a place for a knot. The final
    // paragraph mark moves to cp 24.
    NativeDocParts parts = SoundDocument(QString(9, QChar(0)));
    // The row lies in a table of one column.
    parts.format.replace(QStringLiteral("<prop type=\"table\"/>"),
                         QStringLiteral("<prop type=\"table\"><cols>1</cols></prop>"));
    AddKnots(&parts, Knot(15, "toce", "-", "<lev>2</lev>") +
                         Knot(16, "toce", "-", "<lev>17</lev>") +
                         Knot(17, "toce", "-", "<lev>0</lev>") +
                         Knot(18, "var", "-", "<class>-1</class><value>70000</value>") +
                         Knot(19, "checkbox", "-", "<value>513</value><magic>258</magic>") +
                         Knot(20, "table", "beg") + Knot(21, "row", "beg") +
                         Knot(22, "row", "end", "<zoom>5</zoom><opacity>40</opacity>"));
    // cp 23 is turned into a 1 marker before the table's end knot is put on it.
    parts.text[23] = QChar(1);
    AddKnots(&parts, Knot(23, "table", "end"));
    ASSERT_TRUE(read(parts).ok);
    const int32_t expectedA[] = {18, 17, 20, -1, 1};
    // Knots 8 to 12 are the three toce knots, the var knot and the checkbox knot, in cp order
    // after the 8 chapter knots.
    for (uint64_t i = 0; i < 5; ++i)
        EXPECT_EQ(KnotEntryAt(m_doc.get(), 8 + i).a, expectedA[i]) << i;
    EXPECT_EQ(KnotEntryAt(m_doc.get(), 15).a, -1);
    // A negative variable type sets the bit of its low five bits.
    EXPECT_EQ(m_doc->usedVariableTypes, 1u << 31);
    EXPECT_EQ(KnotEntryAt(m_doc.get(), 11).b, -1);
    // The value 70000 does not fit in 16 bits; int16_t(70000) is 70000 − 65536 = 4464.
    EXPECT_EQ(KnotEntryAt(m_doc.get(), 11).c, int16_t(70000));
    EXPECT_EQ(KnotEntryAt(m_doc.get(), 12).b, 2);
    // Knot 15 is the row end knot, whose zoom and opacity children fill c and d.
    EXPECT_EQ(KnotEntryAt(m_doc.get(), 15).c, 5);
    EXPECT_EQ(KnotEntryAt(m_doc.get(), 15).d, 40);
}

TEST_P(NativeReader, TheFirstStyleIsNormalWhateverItsBinAndLaterOnesDefaultToUserStyles) {
    NativeDocParts parts = SoundDocument();
    // The first style, Normal, is given bin 5; the test expects its id to stay 0.
    parts.format.replace(QStringLiteral("bin=\"0\""), QStringLiteral("bin=\"5\""));
    // The added style has no bin, base or next, and is a character style whose prop element is its
    // only child.
    parts.format.replace(QStringLiteral("</styles>"),
                         QStringLiteral("<style name=\"Mine\" type=\"char\"><prop>1</prop></style>"
                                        "</styles>"));
    ASSERT_TRUE(read(parts).ok);
    ASSERT_EQ(m_doc->styles->count(), 2u);
    EXPECT_EQ(StyleEntryAt(m_doc.get(), 0).id, 0u);
    const StyleEntry mine = StyleEntryAt(m_doc.get(), 1);
    EXPECT_EQ(mine.id, kUserStyleId);
    EXPECT_EQ(mine.kind, kCharGroup);
    EXPECT_EQ(mine.basedOn, kNoStyle);
    EXPECT_EQ(mine.charProps, kNone);
}

TEST_P(NativeReader, AFontNumberPastTheFileFontsTakesItsFirstFont) {
    NativeDocParts parts = SoundDocument();
    // Three fonts are listed, and the third has an empty name.
    parts.format.replace(QStringLiteral("<fonts><font>DejaVu Sans</font></fonts>"),
                         QStringLiteral("<fonts><font>Serif One</font><font>Sans Two</font>"
                                        "<font></font></fonts>"));
    // Font 7 is beyond the three listed fonts, so record 1 falls back to the first one.
    parts.format.replace(QStringLiteral("<size>48</size>"),
                         QStringLiteral("<size>48</size><font>7</font>"));
    // This adds property record 5, whose font 2 is the entry with the empty name.
    parts.format.replace(QStringLiteral("<prop type=\"list\"/>"),
                         QStringLiteral("<prop type=\"list\"/><prop type=\"char\"><font>2</font>"
                                        "</prop>"));
    ASSERT_TRUE(read(parts).ok);
    EXPECT_EQ(g_fontNames.value(PropertiesAt(m_doc.get(), 1)->body.chr.font),
              QStringLiteral("Serif One"));
    EXPECT_EQ(g_fontNames.value(PropertiesAt(m_doc.get(), 5)->body.chr.font),
              QStringLiteral("Helvetica"));
}

TEST_P(NativeReader, ADocumentWithoutItsTextIsDamaged) {
    NativeDocParts parts = SoundDocument();
    parts.withText = false;
    EXPECT_EQ(read(parts).reason, kDamaged);
}

TEST_P(NativeReader, ImagesWithAnotherChildFail) {
    NativeDocParts parts = SoundDocument();
    // An images element may hold only image children, so a picture child makes the read fail.
    parts.structure += QStringLiteral("<images><picture>x.png</picture></images>");
    const NativeReadResult result = read(parts);
    EXPECT_FALSE(result.ok);
}

TEST_P(NativeReader, AnotherSharedKeyTableDoesNotDisturbTheReader) {
    // A different shared key table is installed before reading. The read still succeeds, which
    // shows the reader does not rely on the shared table.
    MKXmlDecoder::setSharedKeyDecoder(std::make_shared<MKXmlKeyTable>(
        MKXmlKeyTable{{QStringLiteral("journal"), 1}, {QStringLiteral("structure"), 2}}));
    EXPECT_TRUE(read(SoundDocument()).ok);
}

TEST_P(NativeReader, WithoutTheEngineSetUpNothingReads) {
    // The engine set up by SetUp is taken down before reading; TearDown resets it again, which
    // does no harm.
    ResetEngineSetUp();
    const NativeReadResult result = read(SoundDocument());
    EXPECT_FALSE(result.ok);
}

// Documents that must be refused as damaged: each breaks one rule that
// later walks rely on.
TEST_P(NativeReader, AReadDocumentListsItsBookmarksAndStyles) {
    // The main text at cps 15 to 19 is 0, "g", 1, "b", 1. The bookmark's begin, mid and end knots
    // sit on the three markers, and the text "g" between the begin and the mid becomes the
    // bookmark's guid.
    NativeDocParts parts = SoundDocument(QString(QChar(0)) + QStringLiteral("g") + QChar(1) +
                                         QStringLiteral("b") + QChar(1));
    AddKnots(&parts, Knot(15, "bookmark", "beg") + Knot(17, "bookmark", "mid") +
                         Knot(19, "bookmark", "end"));
    parts.format.replace(QStringLiteral("</styles>"),
                         QStringLiteral("<style name=\"Mine\" type=\"char\"><prop>1</prop></style>"
                                        "</styles>"));
    const NativeReadResult result = read(parts);
    ASSERT_TRUE(result.ok) << result.reason.value_or(QString()).toStdString();
    ASSERT_EQ(m_doc->bookmarkGuids->count(), 1u);
    uint32_t bookmark = kNone;
    m_doc->bookmarkGuids->getEntry(&bookmark, 0);
    EXPECT_EQ(bookmark, 0u);
    EXPECT_EQ(m_doc->bookmarkGuids->stringAtIndex(0), QStringLiteral("g"));
    // The expected style list comes from the two styles read, Normal and the added character style
    // "Mine".
    const std::vector<uint32_t> expected{5000, 1, 5001, 5002, 5004, 5005};
    std::vector<uint32_t> list(m_doc->styleList->count());
    for (uint64_t i = 0; i < list.size(); ++i)
        m_doc->styleList->getEntry(&list[i], i);
    EXPECT_EQ(list, expected);
}

// Each damaged case has a name, used in the test name and printed output, and an edit applied to a
// fresh sound document.
struct DamagedCase {
    const char* name;
    std::function<void(NativeDocParts*)> change;
};

void ReplaceIn(QString* text, const QString& from, const QString& to) {
    // The assertion stops an edit that matches nothing from passing quietly as a sound document,
    // which would hide a case that tests nothing. Since ASSERT returns only from this helper, the
    // edit is skipped while the test goes on and fails.
    ASSERT_TRUE(text->contains(from)) << from.toStdString();
    text->replace(from, to);
}

// Puts marker units over "Hello", the sound document's main text (cps 15-19).
void MarkersOverText(NativeDocParts* p, const char16_t (&units)[5]) {
    for (int i = 0; i < 5; ++i)
        p->text[15 + i] = QChar(units[i]);
}

const DamagedCase kDamagedCases[] = {
    {"RowOutsideATable",
     [](NativeDocParts* p) {
         // cps 15 and 16 become markers 0 and 1, so the knots below can sit on them.
         MarkersOverText(p, {0, 1, 'l', 'l', 'o'});
         AddKnots(p, Knot(15, "row", "beg") + Knot(16, "row", "end"));
     }},
    {"TableWithoutRows",
     [](NativeDocParts* p) {
         MarkersOverText(p, {0, 1, 'l', 'l', 'o'});
         AddKnots(p, Knot(15, "table", "beg") + Knot(16, "table", "end"));
     }},
    {"RowWithMoreCellsThanItsTableHasColumns",
     [](NativeDocParts* p) {
         ReplaceIn(&p->format, QStringLiteral("<prop type=\"table\"/>"),
                   QStringLiteral("<prop type=\"table\"><cols>1</cols></prop>"));
         // The table is given one column, and its single row has a begin, one mid and an end knot,
         // which makes two cells.
         MarkersOverText(p, {0, 0, 1, 1, 1});
         AddKnots(p, Knot(15, "table", "beg") + Knot(16, "row", "beg") + Knot(17, "row", "mid") +
                         Knot(18, "row", "end") + Knot(19, "table", "end"));
     }},
    {"KnotPastTheText", [](NativeDocParts* p) { AddKnots(p, Knot(21, "bookmark")); }},
    {"KnotsFalling", [](NativeDocParts* p) { AddKnots(p, Knot(3, "bookmark")); }},
    {"KnotOnAnOrdinaryUnit", [](NativeDocParts* p) { AddKnots(p, Knot(15, "bookmark")); }},
    {"KnotRecordPastTheTable",
     [](NativeDocParts* p) {
         // The chapter knot points to property record 9, but only records 0 to 4 exist.
         ReplaceIn(&p->structure, QStringLiteral("<prop>2</prop>"),
                   QStringLiteral("<prop>9</prop>"));
     }},
    {"PictureKnotWithoutItsPicture",
     [](NativeDocParts* p) {
         // The extra 0 at cp 15 and the length raised to "21,22" keep the text and length in step,
         // so only the missing picture 0 is wrong.
         p->text.insert(15, QChar(0));
         ReplaceIn(&p->structure, QStringLiteral("20,21"), QStringLiteral("21,22"));
         AddKnots(p, Knot(15, "pic", "-", QStringLiteral("<image>0</image>")));
     }},
    {"KnotsBeforeTheLength",
     [](NativeDocParts* p) {
         // 9 is the length of "</length>", so end falls just past the length element, and the
         // length element is moved after the knots.
         const qsizetype end = p->structure.indexOf(QStringLiteral("</length>")) + 9;
         p->structure = p->structure.mid(end) + p->structure.left(end);
     }},
    {"NoLength",
     [](NativeDocParts* p) {
         // The knots element closes the sound structure, so skipping past it (8 characters) leaves
         // the structure empty, without length or knots.
         const qsizetype end = p->structure.indexOf(QStringLiteral("</knots>")) + 8;
         p->structure = p->structure.mid(end);
     }},
    {"UserLengthNotBelowTotal",
     [](NativeDocParts* p) {
         ReplaceIn(&p->structure, QStringLiteral("20,21"), QStringLiteral("21,21"));
     }},
    {"TotalBeyondTheLargest",
     [](NativeDocParts* p) {
         // This total is larger than the largest text the reader accepts.
         ReplaceIn(&p->structure, QStringLiteral("20,21"), QStringLiteral("20,2000000002"));
     }},
    {"NoChapterAtTheStart",
     [](NativeDocParts* p) {
         ReplaceIn(&p->structure, QStringLiteral("type=\"chapter\" kink=\"beg\""),
                   QStringLiteral("type=\"bookmark\" kink=\"beg\""));
     }},
    {"RunsNotFromZero",
     [](NativeDocParts* p) {
         ReplaceIn(&p->format, QStringLiteral("<char><run>0,1</run>"),
                   QStringLiteral("<char><run>5,1</run>"));
     }},
    {"RunsFalling",
     [](NativeDocParts* p) {
         ReplaceIn(&p->format, QStringLiteral("<run>0,0</run>"),
                   QStringLiteral("<run>0,0</run><run>10,0</run><run>5,0</run>"));
     }},
    {"RunRecordPastTheTable",
     [](NativeDocParts* p) {
         ReplaceIn(&p->format, QStringLiteral("<run>0,1</run>"), QStringLiteral("<run>0,99</run>"));
     }},
    {"RunRecordOfAnotherGroup",
     [](NativeDocParts* p) {
         // Record 0 is the paragraph record, so a character run cannot use it.
         ReplaceIn(&p->format, QStringLiteral("<run>0,1</run>"), QStringLiteral("<run>0,0</run>"));
     }},
    {"NoRuns",
     [](NativeDocParts* p) {
         ReplaceIn(&p->format,
                   QStringLiteral("<char><run>0,1</run></char><para><run>0,0</run></para>"),
                   QString());
     }},
    {"BasedOnPastTheStyles",
     [](NativeDocParts* p) {
         // base 1 points to a second style, but only Normal exists.
         ReplaceIn(&p->format, QStringLiteral("<next>0</next>"),
                   QStringLiteral("<next>0</next><base>1</base>"));
     }},
    {"NextPastTheStyles",
     [](NativeDocParts* p) {
         ReplaceIn(&p->format, QStringLiteral("<next>0</next>"),
                   QStringLiteral("<next>32768</next>"));
     }},
    {"StyleRecordPastTheTable",
     [](NativeDocParts* p) {
         // The style's character record is 5, one past the last record, 4.
         ReplaceIn(&p->format, QStringLiteral("<char>1</char>"), QStringLiteral("<char>5</char>"));
     }},
    {"StyleIdOutsideTheBuiltInOnes",
     [](NativeDocParts* p) {
         ReplaceIn(&p->format, QStringLiteral("</styles>"),
                   QStringLiteral("<style name=\"x\" type=\"para\" bin=\"100\"/></styles>"));
     }},
    {"NormalListPastTheTable",
     [](NativeDocParts* p) {
         ReplaceIn(&p->format, QStringLiteral("<normal_list>4</normal_list>"),
                   QStringLiteral("<normal_list>40</normal_list>"));
     }},
    {"TableOf101Columns",
     [](NativeDocParts* p) {
         ReplaceIn(&p->format, QStringLiteral("<prop type=\"table\"/>"),
                   QStringLiteral("<prop type=\"table\"><cols>101</cols></prop>"));
     }},
    {"TableOf255Columns",
     [](NativeDocParts* p) {
         ReplaceIn(&p->format, QStringLiteral("<prop type=\"table\"/>"),
                   QStringLiteral("<prop type=\"table\"><cols>255</cols></prop>"));
     }},
    {"KnotOf102Markers",
     [](NativeDocParts* p) {
         *p = SoundDocument(QString(102, QChar(1)));
         QString knots = Knot(15, "note", "beg");
         for (int cp = 16; cp < 116; ++cp)
             knots += Knot(cp, "note", "mid");
         AddKnots(p, knots + Knot(116, "note", "end"));
     }},
};

// These PrintTo overloads let gtest print a case by its name and a form by a readable word when a
// parameterised test fails.
void PrintTo(const DamagedCase& c, std::ostream* out) {
    *out << c.name;
}

void PrintTo(Form form, std::ostream* out) {
    *out << (form == Form::Package ? "package" : "one file");
}

class DamagedDocument : public ReaderTest,
                        public ::testing::WithParamInterface<std::tuple<Form, DamagedCase>> {};

INSTANTIATE_TEST_SUITE_P(EachRule, DamagedDocument,
                         ::testing::Combine(::testing::Values(Form::Package, Form::OneFile),
                                            ::testing::ValuesIn(kDamagedCases)),
                         [](const auto& info) {
                             // A test gets a name such as "RowOutsideATable_Package", one for each
                             // case in each form.
                             return std::string(std::get<1>(info.param).name) +
                                    (std::get<0>(info.param) == Form::Package ? "_Package"
                                                                              : "_OneFile");
                         });

TEST_P(DamagedDocument, IsRefused) {
    NativeDocParts parts = SoundDocument();
    // The edit is applied to a new sound document in each test, so no case affects another.
    std::get<1>(GetParam()).change(&parts);
    const NativeReadResult result = read(std::get<0>(GetParam()), parts);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.reason, kDamaged);
}

TEST_F(ReaderTest, ATableOf100ColumnsIsKept) {
    NativeDocParts parts = SoundDocument();
    ReplaceIn(&parts.format, QStringLiteral("<prop type=\"table\"/>"),
              QStringLiteral("<prop type=\"table\"><cols>100</cols></prop>"));
    EXPECT_TRUE(read(Form::Package, parts).ok);
}

TEST_F(ReaderTest, AKnotOf101MarkersIsKept) {
    // The 101 ones fill cps 15 to 115: a begin knot, 99 mid knots and an end knot, one marker
    // fewer than KnotOf102Markers.
    NativeDocParts parts = SoundDocument(QString(101, QChar(1)));
    QString knots = Knot(15, "note", "beg");
    for (int cp = 16; cp < 115; ++cp)
        knots += Knot(cp, "note", "mid");
    AddKnots(&parts, knots + Knot(115, "note", "end"));
    EXPECT_TRUE(read(Form::Package, parts).ok);
}

TEST_F(ReaderTest, APackageWithoutItsTextFileIsDamagedOneNotInUtf8GivesTheFileError) {
    NativeDocParts parts = SoundDocument();
    parts.withText = false;
    // With no document.txt, the package is damaged. The bytes then written are not valid UTF-8,
    // and the reason becomes the UTF-8 message rather than the damaged one.
    EXPECT_EQ(read(Form::Package, parts).reason, kDamaged);
    WriteBytes(package() + QStringLiteral("/document.txt"), QByteArray("\xff\xfe\x41", 3));
    EXPECT_EQ(readPath(package()).reason, QStringLiteral("The file is not valid UTF-8."));
}

TEST_F(ReaderTest, APackageWhoseStructureDoesNotStartWithItsVersionFailsWithoutAReason) {
    NativeDocParts parts = SoundDocument();
    // The version is cleared only for this first write; structure.xml is then replaced by hand
    // with the length element before the ver element.
    parts.version.clear();
    WritePackage(m_dir.path(), parts);
    WriteBytes(package() + QStringLiteral("/structure.xml"),
               "<?xml version=\"1.0\"?><structure><length>20,21</length><ver>2</ver></structure>");
    const NativeReadResult result = readPath(package());
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.reason, std::nullopt);
}

TEST_F(ReaderTest, AnOversizedPartIsDamaged) {
    WritePackage(m_dir.path(), SoundDocument());
    QFile file(package() + QStringLiteral("/format.xml"));
    // The file is grown to one byte over the limit; its contents past the valid XML do not matter,
    // because the size alone makes it damaged.
    ASSERT_TRUE(file.resize(kMaxDocumentFileBytes + 1));
    EXPECT_EQ(readPath(package()).reason, kDamaged);
}

TEST_F(ReaderTest, AOneFileDocumentWhoseRootIsNotKorvelIsDamaged) {
    const QString path = m_dir.path() + QStringLiteral("/x.xml");
    // The root is "Korvel", not "korvel", and names are matched with case, so this file is
    // damaged.
    WriteBytes(path, "<?xml version=\"1.0\"?><Korvel><ver>2</ver></Korvel>");
    EXPECT_EQ(readPath(path).reason, kDamaged);
}

// Pictures: the document reads; each entry is kept, with or without its image.
class Pictures : public ReaderTest {
protected:
    // Every picture test reads the sound document with the given image elements added to the end
    // of its structure.
    NativeReadResult readWithImages(Form form, const QString& images) {
        NativeDocParts parts = SoundDocument();
        parts.structure += QStringLiteral("<images>") + images + QStringLiteral("</images>");
        return read(form, parts);
    }
    QString images() const { return package() + QStringLiteral("/Images/"); }
};

TEST_F(Pictures, AMissingTiffLoadsThePngBesideIt) {
    // Only x.png is written to the Images folder, while the image element names x.tiff. The guid
    // is the name without its extension.
    WriteBytes(images() + QStringLiteral("x.png"), PngBytes());
    ASSERT_TRUE(
        readWithImages(Form::Package, QStringLiteral("<image source=\"embed\">x.tiff</image>")).ok);
    ASSERT_EQ(m_doc->pictures.size(), 1u);
    EXPECT_FALSE(m_doc->pictures[0].image.isNull());
    EXPECT_EQ(m_doc->pictures[0].path, images() + QStringLiteral("x.png"));
    EXPECT_EQ(m_doc->pictures[0].guid, QStringLiteral("x"));
    EXPECT_TRUE(m_doc->embeddedPictures);
}

TEST_F(Pictures, OneFileEmbedsTheirDataInBase64) {
    ASSERT_TRUE(readWithImages(Form::OneFile,
                               QStringLiteral("<image source=\"embed\" type=\"png\">%1</image>")
                                   .arg(QString::fromLatin1(PngBytes(5, 2).toBase64())))
                    .ok);
    ASSERT_EQ(m_doc->pictures.size(), 1u);
    EXPECT_EQ(m_doc->pictures[0].image.size(), QSize(5, 2));
    EXPECT_EQ(m_doc->pictures[0].path, m_doc->pictures[0].guid + QStringLiteral(".png"));
}

TEST_F(Pictures, ResourcesComeFromTheResourceFolderOnly) {
    QTemporaryDir resources;
    SetEngineResourceFolder(resources.path());
    // outside.png lies in the test folder, which is not the resource folder. The second element
    // reaches it with "../", so that image is not loaded and the refusal is logged.
    WriteBytes(resources.path() + QStringLiteral("/ok.png"), PngBytes());
    WriteBytes(m_dir.path() + QStringLiteral("/outside.png"), PngBytes());
    ScopedLog log;
    ASSERT_TRUE(
        readWithImages(Form::Package,
                       QStringLiteral("<image source=\"resource\">ok.png</image>"
                                      "<image source=\"resource\">../%1/outside.png</image>")
                           .arg(QFileInfo(m_dir.path()).fileName()))
            .ok);
    ASSERT_EQ(m_doc->pictures.size(), 2u);
    EXPECT_FALSE(m_doc->pictures[0].image.isNull());
    EXPECT_EQ(m_doc->pictures[0].guid, QStringLiteral("ok"));
    EXPECT_TRUE(m_doc->pictures[1].image.isNull());
    EXPECT_TRUE(log.text().contains("Can't read image ../"));
}

TEST_F(Pictures, APathSourceIsRefusedEvenForAPicture) {
    const QString picture = m_dir.path() + QStringLiteral("/plain.png");
    WriteBytes(picture, PngBytes());
    ScopedLog log;
    // Both forms are read in turn with the same path element; each time the entry is kept with
    // source 2 and no image.
    for (const Form form : {Form::Package, Form::OneFile}) {
        ASSERT_TRUE(
            readWithImages(form, QStringLiteral("<image source=\"path\">%1</image>").arg(picture))
                .ok);
        ASSERT_EQ(m_doc->pictures.size(), 1u);
        EXPECT_TRUE(m_doc->pictures[0].image.isNull());
        EXPECT_EQ(m_doc->pictures[0].source, 2u);
    }
    EXPECT_TRUE(log.text().contains(("Refused picture path " + picture).toUtf8()));
}

TEST_F(Pictures, EmbeddedNamesStayInsideTheImagesFolderAndNameOrdinaryFiles) {
    // escaped.png sits beside the Images folder, and link.png is a symbolic link to it.
    WriteBytes(package() + QStringLiteral("/escaped.png"), PngBytes());
    WriteBytes(images() + QStringLiteral("big.png"), QByteArray());
    QFile big(images() + QStringLiteral("big.png"));
    // big.png is one byte over the picture size limit.
    ASSERT_TRUE(big.resize(kMaxPictureBytes + 1));
    ASSERT_TRUE(QFile::link(package() + QStringLiteral("/escaped.png"),
                            images() + QStringLiteral("link.png")));
    // pipe.png is a named pipe made with mkfifo, so it is not an ordinary file.
    ASSERT_EQ(mkfifo(QFile::encodeName(images() + QStringLiteral("pipe.png")).constData(), 0600),
              0);
    ScopedLog log;
    // The five names are: one that climbs out of the Images folder, the link, the pipe, the
    // oversized file and an empty name. Each must leave its picture empty and log its own "Can't
    // read image" line.
    const char* names[] = {"../escaped.png", "link.png", "pipe.png", "big.png", ""};
    QString elements;
    for (const char* name : names)
        elements += QStringLiteral("<image>%1</image>").arg(QLatin1String(name));
    ASSERT_TRUE(readWithImages(Form::Package, elements).ok);
    ASSERT_EQ(m_doc->pictures.size(), std::size(names));
    for (size_t i = 0; i < std::size(names); ++i)
        EXPECT_TRUE(m_doc->pictures[i].image.isNull()) << names[i];
    EXPECT_EQ(log.text().count("Can't read image"), qsizetype(std::size(names)));
}

TEST_F(Pictures, OversizedEmbeddedDataIsNotDecoded) {
    QByteArray data = PngBytes();
    // The valid PNG bytes are padded to one byte over the limit before the base64 encoding, so the
    // data is refused because of its size.
    data.resize(kMaxPictureBytes + 1);
    ScopedLog log;
    ASSERT_TRUE(readWithImages(Form::OneFile, QStringLiteral("<image type=\"png\">%1</image>")
                                                  .arg(QString::fromLatin1(data.toBase64())))
                    .ok);
    EXPECT_TRUE(m_doc->pictures[0].image.isNull());
    EXPECT_TRUE(log.text().contains("Can't read image"));
}

TEST(EngineVocabulary, NamesAreMatchedWithCase) {
    ASSERT_TRUE(SetUpEngine());
    // In this input the root r is read first, then Structure and then structure.
    const auto decoder = MKXmlDecoder::create(
        QStringLiteral("<?xml version=\"1.0\"?><r><Structure/><structure/></r>"));
    decoder->setKeyDecoder(g_documentKeyDecoder);
    ASSERT_TRUE(decoder->getNextTag());
    ASSERT_TRUE(decoder->getNextTag());
    // The capitalised Structure gets key 0, and only the lowercase structure gets its vocabulary
    // key.
    EXPECT_EQ(decoder->key(), 0);
    ASSERT_TRUE(decoder->getNextTag());
    EXPECT_EQ(decoder->key(), 1069);
    // This test uses TEST rather than the fixture, so it resets the engine itself.
    ResetEngineSetUp();
}

} // namespace
