/*
 * Checks that once TurnContextHelpIntoHelpRequests has run, entering Qt's What's This mode is left
 * at once. If an application delegate is set, it also receives one show-help action; with no
 * delegate, the mode is only left.
 */
#include "MKContextHelp.h"
#include "MKKernel.h"
#include "Responder.h"

#include <QWhatsThis>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

class HelpDelegate : public Responder {
public:
    HelpDelegate() {
        setActionHandler(QString::fromLatin1(kShowNonContextualHelpAction),
                         [this](QObject*) { ++helpRequests; });
    }
    int helpRequests = 0;
};

class ContextHelpTest : public ::testing::Test {
protected:
    void SetUp() override { ResetKernel(); }
    void TearDown() override {
        ResetKernel();
        // Each test's delegate lives on its stack, so the router must stop pointing at it before
        // the next test.
        ActionRouter::setApplicationDelegate(nullptr);
    }
};

TEST_F(ContextHelpTest, ContextHelpModeBecomesOneHelpRequest) {
    // Entering the mode is told to each top-level window.
    const QWidget first;
    const QWidget second;
    HelpDelegate delegate;
    ActionRouter::setApplicationDelegate(&delegate);
    MKKernel::sharedInstance();
    TurnContextHelpIntoHelpRequests();
    // Two windows are open and the call is made twice, yet the expected count is one, so neither
    // multiplies the request.
    TurnContextHelpIntoHelpRequests();
    QWhatsThis::enterWhatsThisMode();
    EXPECT_FALSE(QWhatsThis::inWhatsThisMode());
    EXPECT_EQ(delegate.helpRequests, 1);
}

TEST_F(ContextHelpTest, ContextHelpWithoutDelegateOnlyLeavesTheMode) {
    const QWidget window;
    MKKernel::sharedInstance();
    TurnContextHelpIntoHelpRequests();
    QWhatsThis::enterWhatsThisMode();
    EXPECT_FALSE(QWhatsThis::inWhatsThisMode());
}

} // namespace
