/*
 * Checks that the Help button of each of six dialogs does two things. With no guide available, a
 * click logs "Can't load help file" yet still records in preferences that help was shown. With a
 * built-in guide path set, a click opens the built-in help window at that dialog's topic number.
 * The dialogs are built directly rather than opened modally, and each one is checked in turn from
 * a table.
 */
#include "dialogs/PimAcronymDialog.h"
#include "dialogs/PimEditFieldsDialog.h"
#include "dialogs/PimFieldNameDialog.h"
#include "dialogs/PimFindDialog.h"
#include "dialogs/PimFindReplaceDialog.h"
#include "print/PimPageSetupDialog.h"

#include "DialogFixture.h"
#include "HelpState.h"
#include "MKKorvelHelpWC.h"
#include "PimPrefController.h"
#include "ScopedLog.h"
#include "dialogs/PimHelp.h"
#include "window/PimWindowController.h"

#include <QDialogButtonBox>
#include <QPrinter>
#include <QPushButton>

namespace {

using DialogHelp = DialogApp;

TEST_F(DialogHelp, EveryHelpButtonOpensItsTopicOrLogsWhyNot) {
    PimAcronymDialog acronyms;
    PimEditFieldsDialog configurations(0);
    PimFieldNameDialog names;
    PimFindDialog find;
    PimFindReplaceDialog replace(controller());
    PimPageSetupDialog pageSetup(QPageLayout(), 1,
                                 PimPageSetupDialog::papersForPrinter(QPrinter()));
    // Each row pairs a trace label with a dialog and the topic number its help window must land
    // on. A new dialog with a help button needs only a new row here.
    const struct {
        const char* dialog;
        QDialog* window;
        int topic;
    } cases[] = {
        {"acronyms", &acronyms, 33},
        {"configurations", &configurations, 22},
        {"names", &names, 21},
        {"find", &find, 27},
        {"find and replace", &replace, 28},
        {"page setup", &pageSetup, 17},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dialog);
        auto* buttons = c.window->findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        QPushButton* help = buttons->button(QDialogButtonBox::Help);
        ASSERT_NE(help, nullptr);
        {
            // The log is captured only inside this block, so it holds just the first click's
            // message. The preference is cleared first so that the check below proves this click
            // set it.
            const ScopedLog log;
            PimPrefController::sharedInstance().setDidShowHelp(false);
            help->click();
            EXPECT_TRUE(log.text().contains("Can't load help file")) << log.text().toStdString();
            EXPECT_TRUE(PimPrefController::sharedInstance().didShowHelp());
        }
        // The guide path is set for this one click and cleared right after, so the next case's
        // first click again finds no guide.
        SetBuiltInGuidePath(QStringLiteral(DUDERUD_BUILT_GUIDE));
        help->click();
        SetBuiltInGuidePath(QString());
        MKKorvelHelpWC* window = MKKorvelHelpWC::builtInHelpWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->currentTopic(), c.topic);
        // Closing and then flushing deferred deletions clears away this help window before the
        // next case asks builtInHelpWindow for its own.
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace
