#include "HelpWindowFixture.h"

#include "DocumentVocabulary.h"
#include "HelpState.h"
#include "MKKorvelHelpWC.h"

#include <QApplication>

std::unique_ptr<QTemporaryDir> HelpWindowFixture::s_folder;
QString HelpWindowFixture::s_guide;

void HelpWindowFixture::writeSuiteGuide(
    const std::function<QString(const QString& folder)>& write) {
    RegisterDocumentVocabulary();
    s_folder = std::make_unique<QTemporaryDir>();
    s_guide = write(s_folder->path());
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
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
