/*
 * Backs the fixture with two static members, the suite's temporary folder and its guide path.
 * writeSuiteGuide sets them, and TearDownTestSuite drops the folder, which removes it from disk.
 * Each SetUp refuses to run without a guide, resets the help state and makes the guide the
 * built-in one. TearDown closes every help window before resetting the state again.
 */
#include "HelpWindowFixture.h"

#include "GuideSource.h"
#include "GuideWriter.h"
#include "document/DocumentVocabulary.h"
#include "HelpState.h"
#include "MKKorvelHelpWC.h"
#include "document/KorvelDoc.h"
#include "text/TextStore.h"

#include <QApplication>
#include <QDir>
#include <QTest>

std::unique_ptr<QTemporaryDir> HelpWindowFixture::s_folder;
QString HelpWindowFixture::s_guide;

void HelpWindowFixture::writeSuiteGuide(
    const std::function<QString(const QString& folder)>& write) {
    RegisterDocumentVocabulary();
    s_folder = std::make_unique<QTemporaryDir>();
    s_guide = write(s_folder->path());
}

QString HelpWindowFixture::writeShippedGuide(const QString& folder) {
    const guide::Guide source =
        guide::ReadGuide(QStringLiteral(DUDERUD_SOURCE_DIR "/resources/guide"));
    const QString path = QDir(folder).filePath(QStringLiteral("Help.TWwrite"));
    // Empty unless the source was read with no errors and WriteGuide answered empty, which this
    // code takes as success.
    return source.errors.isEmpty() && guide::WriteGuide(source, path).isEmpty() ? path : QString();
}

void HelpWindowFixture::TearDownTestSuite() {
    s_folder.reset();
}

void HelpWindowFixture::SetUp() {
    ASSERT_FALSE(s_guide.isEmpty());
    ResetHelpState();
    SetBuiltInGuidePath(s_guide);
}

void HelpWindowFixture::TearDown() {
    closeAll();
    ResetHelpState();
}

void HelpWindowFixture::closeAll() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* help = qobject_cast<MKKorvelHelpWC*>(widget))
            help->close();
    }
    // The deferred deletions that the closes posted are carried out now, so the next test starts
    // with no help window still alive.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

int32_t HelpWindowFixture::cpOf(MKKorvelHelpWC* help, const QString& phrase) {
    const uint32_t start = help->topicStart(help->currentTopic());
    const uint32_t limit = help->topicLimit(help->currentTopic());
    const QString text = RawTextString(help->doc(), start, limit).value_or(QString());
    const qsizetype at = text.indexOf(phrase);
    // indexOf gives -1 when the phrase is absent; the expectation fails, and the answer is then
    // one before the topic's start.
    EXPECT_GE(at, 0) << phrase.toStdString();
    return int32_t(start + uint32_t(at));
}

MKKorvelHelpWC* HelpWindowFixture::showTopic(int topic, bool waitActive) {
    EXPECT_TRUE(MKKorvelHelpWC::displayHelp(topic));
    MKKorvelHelpWC* help = MKKorvelHelpWC::builtInHelpWindow();
    if (help) {
        help->activateWindow();
        EXPECT_TRUE(waitActive ? QTest::qWaitForWindowActive(help)
                               : QTest::qWaitForWindowExposed(help));
    }
    return help;
}
