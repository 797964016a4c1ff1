#include "MKSpeechManager.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QList>
#include <QPointer>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Some fifteen seconds of speech.
const QString kLongText = QStringLiteral(
    "A long sentence that takes a good while to say aloud, and then some more. "
    "Another one follows it, no shorter than the first, with a few more words. "
    "And a third sentence ends the text, after a pause or two, much later on.");

// Whether `synthesizer` has gone. A synthesiser let go outside any event
// goes when the event loop next runs, which the tests stand in for here.
bool gone(const QPointer<SpeechSynthesizer>& synthesizer) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return synthesizer.isNull();
}

// Runs where the flite engine can speak (the headless session's null sink).
class MKSpeechManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        manager().setKeepSpeaker(false);
        manager().setEngine(QStringLiteral("flite"));
    }
    void TearDown() override {
        manager().stopSpeaking();
        manager().setKeepSpeaker(false);
        manager().ditchSpeaker();
        manager().setEngine({});
        // None may outlive the test.
        EXPECT_TRUE(ProcessEventsUntil(
            [this] { return std::all_of(m_seen.begin(), m_seen.end(), gone); }, 5000));
    }
    // Remembers the current synthesiser so that TearDown can wait for it.
    SpeechSynthesizer* seen() {
        m_seen.append(manager().speaker());
        return manager().speaker();
    }
    QList<QPointer<SpeechSynthesizer>> m_seen;
    static MKSpeechManager& manager() { return MKSpeechManager::sharedInstance(); }
    bool engineSpeaks() {
        seen();
        return ProcessEventsUntil(
            [] { return manager().speaker() && manager().speaker()->isSpeaking(); }, 5000);
    }
};

TEST_F(MKSpeechManagerTest, SpeechThatEndsByItselfLetsTheSynthesizerGo) {
    manager().speakString(QStringLiteral("Hi."));
    ASSERT_NE(seen(), nullptr);
    EXPECT_TRUE(manager().isSpeaking());
    QPointer<SpeechSynthesizer> synthesizer = seen();
    ASSERT_TRUE(ProcessEventsUntil([] { return !manager().isSpeaking(); }, 20000));
    EXPECT_EQ(manager().speaker(), nullptr);
    // It goes after the event in which it reported the end.
    EXPECT_TRUE(ProcessEventsUntil([&] { return synthesizer.isNull(); }));
}

TEST_F(MKSpeechManagerTest, EmptyStringStopsTheSpeechAndSaysNothing) {
    manager().speakString(kLongText);
    ASSERT_TRUE(engineSpeaks());
    QPointer<SpeechSynthesizer> synthesizer = manager().speaker();
    manager().speakString(QString());
    EXPECT_EQ(manager().speaker(), nullptr);
    EXPECT_FALSE(manager().isSpeaking());
    EXPECT_TRUE(ProcessEventsUntil([&] { return gone(synthesizer); }));
}

TEST_F(MKSpeechManagerTest, NewTextInterruptsTheTextInProgress) {
    manager().speakString(kLongText);
    ASSERT_TRUE(engineSpeaks());
    QPointer<SpeechSynthesizer> first = manager().speaker();
    manager().speakString(QStringLiteral("Hi."));
    ASSERT_NE(seen(), nullptr);
    EXPECT_NE(manager().speaker(), first.data());
    EXPECT_TRUE(manager().isSpeaking());
    // The short text ends long before the long one could have, even with
    // the headless sound server's slow start of every stream.
    EXPECT_TRUE(ProcessEventsUntil([] { return !manager().isSpeaking(); }, 6000));
    EXPECT_TRUE(gone(first));
}

TEST_F(MKSpeechManagerTest, WithoutAUsableEngineNothingSpeaks) {
    manager().setEngine(QStringLiteral("no-such-engine"));
    manager().speakString(QStringLiteral("Hello"));
    EXPECT_EQ(manager().speaker(), nullptr);
    EXPECT_FALSE(manager().isSpeaking());
}

} // namespace
