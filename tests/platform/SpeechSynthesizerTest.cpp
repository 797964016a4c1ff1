#include "SpeechSynthesizer.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QPointer>
#include <gtest/gtest.h>

#include <vector>

namespace {

// Well over ten seconds of speech in several sentences.
const QString kLongText = QStringLiteral(
    "The first sentence of a long text takes a while to say. The second one follows it, "
    "and is no shorter than the first. A third sentence, with a comma or two, comes next; "
    "then a fourth, and a fifth that ends the paragraph.\nA new line starts another one.");

class Listener : public SpeechSynthesizerDelegate {
public:
    void speechSynthesizerDidFinishSpeaking(SpeechSynthesizer*, bool finished) override {
        ends.push_back(finished);
    }
    std::vector<bool> ends;
};

// Runs in the headless session, whose sound server plays into a null sink.
class SpeechSynthesizerTest : public ::testing::Test {
protected:
    void SetUp() override {
        speaker = SpeechSynthesizer::create();
        ASSERT_NE(speaker, nullptr);
        speaker->setDelegate(&listener);
    }
    Listener listener;
    std::unique_ptr<SpeechSynthesizer> speaker;
};

TEST(SpeechSynthesizer, OnlyFliteAndTheDefaultEngineExist) {
    EXPECT_NE(SpeechSynthesizer::create(), nullptr);
    EXPECT_NE(SpeechSynthesizer::create(QStringLiteral("flite")), nullptr);
    EXPECT_EQ(SpeechSynthesizer::create(QStringLiteral("no-such-engine")), nullptr);
}

TEST_F(SpeechSynthesizerTest, ShortTextEndsByItselfAndTellsTheDelegateOnce) {
    speaker->startSpeaking(QStringLiteral("Hi."));
    EXPECT_TRUE(speaker->isSpeaking());
    ASSERT_TRUE(ProcessEventsUntil([&] { return !listener.ends.empty(); }, 20000));
    EXPECT_EQ(listener.ends, std::vector<bool>{true});
    EXPECT_FALSE(speaker->isSpeaking());
    EXPECT_FALSE(speaker->hasFailed());
    // Blank text says nothing and still ends.
    speaker->startSpeaking(QStringLiteral(" \n "));
    ASSERT_TRUE(ProcessEventsUntil([&] { return listener.ends.size() == 2; }, 5000));
    EXPECT_EQ(listener.ends.back(), true);
}

// Stopping at any moment, while a sentence is still being made or while it
// plays, ends the speech promptly and never brings the program down.
TEST_F(SpeechSynthesizerTest, StopsAtAnyMomentWithoutWaitingForTheText) {
    for (int delay : {0, 5, 40, 150, 400, 900}) {
        SCOPED_TRACE(delay);
        const size_t before = listener.ends.size();
        speaker->startSpeaking(kLongText);
        ProcessEventsUntil([] { return false; }, delay);
        speaker->stopSpeaking();
        EXPECT_FALSE(speaker->isSpeaking());
        // The text would take far longer than this to say.
        ASSERT_TRUE(ProcessEventsUntil([&] { return listener.ends.size() == before + 1; }, 4000));
        EXPECT_EQ(listener.ends.back(), true);
    }
}

TEST_F(SpeechSynthesizerTest, NewTextReplacesTheOneInProgressUnheard) {
    speaker->startSpeaking(kLongText);
    ProcessEventsUntil([] { return false; }, 300);
    speaker->startSpeaking(QStringLiteral("Hi."));
    EXPECT_TRUE(speaker->isSpeaking());
    // Only the short text reports, and long before the long one could have.
    ASSERT_TRUE(ProcessEventsUntil([&] { return !listener.ends.empty(); }, 5000));
    ProcessEventsUntil([] { return false; }, 200);
    EXPECT_EQ(listener.ends, std::vector<bool>{true});
}

TEST(SpeechSynthesizer, GoingWhileSpeakingReportsNothing) {
    Listener listener;
    QPointer<SpeechSynthesizer> gone;
    {
        auto speaker = SpeechSynthesizer::create();
        ASSERT_NE(speaker, nullptr);
        speaker->setDelegate(&listener);
        speaker->startSpeaking(kLongText);
        ProcessEventsUntil([] { return false; }, 100);
        gone = speaker.get();
        SpeechSynthesizer::dispose(std::move(speaker));
    }
    // Deleted once the event loop is back where the test body runs.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
    ProcessEventsUntil([] { return false; }, 500);
    EXPECT_TRUE(listener.ends.empty());
}

// A text given up for another may still be ending on its worker when the
// synthesiser goes: that worker reports to nothing. A short text of
// another synthesiser, made only once the replaced worker lets the voice go
// and then played to its end, is heard of well after that worker has ended.
TEST(SpeechSynthesizer, GoingWhileAReplacedTextEndsReportsNothing) {
    Listener gone;
    {
        auto speaker = SpeechSynthesizer::create();
        ASSERT_NE(speaker, nullptr);
        speaker->setDelegate(&gone);
        speaker->startSpeaking(kLongText);
        // Its worker is making the first sentence when it is replaced.
        ProcessEventsUntil([] { return false; }, 100);
        speaker->startSpeaking(kLongText);
    }
    Listener listener;
    auto next = SpeechSynthesizer::create();
    ASSERT_NE(next, nullptr);
    next->setDelegate(&listener);
    next->startSpeaking(QStringLiteral("Hi."));
    ASSERT_TRUE(ProcessEventsUntil([&] { return !listener.ends.empty(); }, 20000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(gone.ends.empty());
}

TEST_F(SpeechSynthesizerTest, WithoutASoundServerSpeechFailsAndEnds) {
    const QByteArray server = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:/nonexistent/duderud-no-sound-server");
    speaker->startSpeaking(QStringLiteral("Hello."));
    const bool ended = ProcessEventsUntil([&] { return !listener.ends.empty(); }, 10000);
    if (server.isNull())
        qunsetenv("PULSE_SERVER");
    else
        qputenv("PULSE_SERVER", server);
    ASSERT_TRUE(ended);
    EXPECT_EQ(listener.ends, std::vector<bool>{false});
    EXPECT_TRUE(speaker->hasFailed());
    EXPECT_FALSE(speaker->isSpeaking());
}

} // namespace
