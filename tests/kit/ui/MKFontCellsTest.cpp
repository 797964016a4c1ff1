/*
 * Tests the font button cell and colour swatch cell by drawing them and comparing pixels, and
 * drives the shared font panel the button opens. The fixture builds a 240×96 button titled
 * "Font/Body text" in DejaVu Sans 12 whose original target is a FontOwner. A plain QPushButton of
 * the same size gives the bezel alone, so pixels where the two grabs differ locate the button's
 * drawn text. TearDown deletes the shared panel, so each test starts with none.
 */
#include "Fonts.h"
#include "Kolor.h"
#include "fields/MKColorSwatchCell.h"
#include "fields/MKFontButtonCell.h"
#include "fields/MKFontPanel.h"
#include "MKKernel.h"
#include "MKTextHelpers.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

// Hears which widget reported a new font.
class FontOwner : public QObject {
    Q_OBJECT
public:
    // Invokable so that it can be reached by the name "fontChanged" alone, which is all
    // setOriginalTarget is given.
    Q_INVOKABLE void fontChanged(QWidget* sender) { senders.append(sender); }
    // Counts choices that reach this object as the panel's delegate rather than as an original
    // target.
    Q_INVOKABLE void changeFont(MKFontPanel*) { ++panelCalls; }
    QList<QWidget*> senders;
    int panelCalls = 0;
};

namespace {

// The bounding box of the pixels in rows [top, bottom) where `image`
// differs from `bare`.
QRect inkBetween(const QImage& image, const QImage& bare, double top, double bottom) {
    // Grows by uniting each differing pixel, so a band with no ink stays empty. Rows are truncated
    // to int: a band from 6 to 20.7 scans rows 6 to 19.
    QRect box;
    for (int y = int(top); y < int(bottom) && y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != bare.pixel(x, y))
                box |= QRect(x, y, 1, 1);
    return box;
}

double inkWidth(const QString& text, const QFont& font) {
    // The tight box measures the glyphs' ink rather than their advance, so it can be compared with
    // a box of differing pixels.
    return QFontMetricsF(font).tightBoundingRect(text).width();
}

class FontCellsTest : public ::testing::Test {
protected:
    void SetUp() override {
        MKKernel::sharedInstance();
        m_button = std::make_unique<MKFontButtonCell>();
        m_button->resize(240, 96);
        m_button->setText(QStringLiteral("Font/Body text"));
        m_button->setFont(FontWithPointSize(QStringLiteral("DejaVu Sans"), 12));
        m_button->setOriginalTarget(&m_owner, "fontChanged");
        // Same size as the button, so the two grabs line up pixel for pixel.
        m_bare.resize(m_button->size());
    }
    // The shared panel goes with the test, so that no other test meets it.
    void TearDown() override { delete MKFontPanel::existingPanel(); }
    QImage grabButton() const { return m_button->grab().toImage(); }

    FontOwner m_owner;
    std::unique_ptr<MKFontButtonCell> m_button;
    QPushButton m_bare; // the bezel alone
};

TEST_F(FontCellsTest, FontButtonDrawsTitleFontAndSubtitleInTheirBands) {
    const QImage image = grabButton();
    const QImage bare = m_bare.grab().toImage();
    ASSERT_EQ(image.size(), bare.size());
    const double titleHeight = SizeOfTextInFont(QStringLiteral("Font"), g_systemFont).height();
    const double subtitleHeight =
        SizeOfTextInFont(QStringLiteral("Body text"), g_smallSystemFont).height();
    // The title sits 6 px from the top with 6 px below it, and the lower area ends 6 px above 96.
    // If titleHeight were 15, top would be 27 and room 63; the subtitle fills the last
    // subtitleHeight of that room, and the font line ends 6 px above the subtitle.
    const double top = 6 + titleHeight + 6;
    const double room = 96 - top - 6;
    const struct {
        const char* text;
        QFont font;
        double top;
        double bottom;
    } bands[] = {
        {"Font", g_systemFont, 6, 6 + titleHeight},
        {"DejaVu Sans 12.0 point", m_button->font(), top, top + room - subtitleHeight - 6},
        {"Body text", g_smallSystemFont, top + room - subtitleHeight, top + room},
    };
    for (const auto& band : bands) {
        SCOPED_TRACE(band.text);
        const QRect ink = inkBetween(image, bare, band.top, band.bottom);
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_NEAR(ink.width(), inkWidth(QString::fromUtf8(band.text), band.font), 2.5);
        // 120 is half of the 240 px width, so each line must be centred within 2.5 px.
        EXPECT_NEAR(ink.center().x(), 120, 2.5);
    }
}

TEST_F(FontCellsTest, PressOpensThePanelAndAChoiceRedrawsAndReachesTheOriginalTarget) {
    const QImage before = grabButton();
    // A press opens the shared panel with the button as its delegate and the button's font
    // preloaded.
    QTest::mouseClick(m_button.get(), Qt::LeftButton);
    MKFontPanel* panel = MKFontPanel::existingPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->delegate(), m_button.get());
    EXPECT_EQ(panel->currentFont().family(), QStringLiteral("DejaVu Sans"));
    EXPECT_DOUBLE_EQ(panel->currentFont().pointSizeF(), 12.0);

    panel->setCurrentFont(QFont(QStringLiteral("DejaVu Serif"), 20));
    // Accepting gives the button the new font, tells the original target once with the button as
    // sender, and changes what is drawn.
    panel->accept();
    EXPECT_EQ(m_button->font().family(), QStringLiteral("DejaVu Serif"));
    EXPECT_DOUBLE_EQ(FontPointSize(m_button->font()), 20.0);
    ASSERT_EQ(m_owner.senders.size(), 1);
    EXPECT_EQ(m_owner.senders[0], m_button.get());
    EXPECT_NE(grabButton(), before);
}

TEST_F(FontCellsTest, ATargetWithoutTheActionIsSkipped) {
    QObject mute;
    // A plain QObject has no fontChanged, so the call is skipped, yet the button still takes the
    // font.
    m_button->setOriginalTarget(&mute, "fontChanged");
    m_button->showFontOnPress();
    MKFontPanel& panel = MKFontPanel::sharedFontPanel();
    panel.setCurrentFont(QFont(QStringLiteral("DejaVu Serif"), 16));
    panel.accept();
    EXPECT_DOUBLE_EQ(FontPointSize(m_button->font()), 16.0);
}

TEST_F(FontCellsTest, TheChoiceGoesToTheDelegateOnlyAndAClosedPanelStillWorks) {
    FontOwner other;
    MKFontPanel& panel = MKFontPanel::sharedFontPanel();
    m_button->showFontOnPress();
    // The choice goes to the panel's current delegate through changeFont, not to the button's
    // original target.
    panel.setDelegate(&other);
    panel.accept();
    EXPECT_EQ(other.panelCalls, 1);
    EXPECT_TRUE(m_owner.senders.isEmpty());

    // Closing the panels takes the delegate away but keeps the panel working.
    panel.orderFront();
    // ClosePanels hides the panel and drops its delegate; setting one again and ordering it front
    // makes accept work again.
    ClosePanels();
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(panel.delegate(), nullptr);
    panel.setDelegate(&other);
    panel.orderFront();
    panel.accept();
    EXPECT_EQ(other.panelCalls, 2);
}

TEST_F(FontCellsTest, ADestroyedButtonGivesThePanelUp) {
    m_button->showFontOnPress();
    MKFontPanel* panel = MKFontPanel::existingPanel();
    ASSERT_EQ(panel->delegate(), m_button.get());
    // Destroying the button leaves the panel with no delegate.
    m_button.reset();
    EXPECT_EQ(panel->delegate(), nullptr);
    panel->accept(); // reaches no one
}

// The half case expects 128,128,255: blue mixed halfway with the white underneath.
TEST(ColorSwatchCell, FillsInsideAGreyFrameAndLeavesAClearKolorUnpainted) {
    const struct {
        const char* name;
        Kolor kolor;
        QColor inside;
    } cases[] = {
        {"opaque", MakeKolor(200, 20, 40), QColor(200, 20, 40)},
        {"half", MakeKolor(0, 0, 255, 50), QColor(128, 128, 255)},
        {"transparent", MakeKolor(200, 20, 40, 0), Qt::white},
        {"no colour", kNoKolor, Qt::white},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MKColorSwatchCell swatch;
        swatch.resize(40, 30);
        swatch.setKolor(c.kolor);
        EXPECT_EQ(swatch.kolor(), c.kolor);
        QImage image(swatch.size(), QImage::Format_RGB32);
        // Areas left unpainted read white, which is what the transparent and no-colour cases
        // expect inside.
        image.fill(Qt::white);
        swatch.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        const QColor grey(128, 128, 128);
        EXPECT_EQ(image.pixelColor(1, 1), QColor(Qt::white)); // outside the frame
        // Points 3 px in from each edge of the 40×30 swatch lie on the grey frame, while (1,1)
        // lies outside it.
        for (const QPoint frame : {QPoint(3, 15), QPoint(36, 15), QPoint(20, 3), QPoint(20, 26)})
            EXPECT_EQ(image.pixelColor(frame), grey) << frame.x() << "," << frame.y();
        const QColor centre = image.pixelColor(20, 15);
        EXPECT_NEAR(centre.red(), c.inside.red(), 1);
        EXPECT_NEAR(centre.green(), c.inside.green(), 1);
        EXPECT_NEAR(centre.blue(), c.inside.blue(), 1);
        // (4,4), just inside the frame, matches the centre, so the fill reaches the frame; for a
        // clear kolor it stays white.
        EXPECT_EQ(image.pixelColor(4, 4), c.inside == Qt::white ? QColor(Qt::white) : centre);
    }
}

} // namespace

#include "MKFontCellsTest.moc"
