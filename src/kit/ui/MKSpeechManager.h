// Reads text aloud with the system's speech synthesiser, one text at a
// time, and lets the caller stop it or ask whether it still speaks. Main
// thread only.
//
// Every start and end of speech is posted as kSpeechStateNotification with
// the speaker's owner (whoever asked for the text) as object, so that the
// window that started it can offer Stop Speaking and report a failure.
#pragma once

#include "SpeechSynthesizer.h"

#include <QString>

#include <memory>

// Posted when speech starts and when it ends; the user info's
// kSpeechFailedKey is true when it ended because no sound could be made or
// played (no sound server, or no voice).
inline constexpr char kSpeechStateNotification[] = "mk.speechState";
inline constexpr char kSpeechFailedKey[] = "failed";

class MKSpeechManager : public SpeechSynthesizerDelegate {
public:
    static MKSpeechManager& sharedInstance();

    // Stops any speech in progress; then, unless `text` is empty, speaks it
    // in the background for `owner`, making a synthesiser first when there
    // is none. Without an engine the speech fails at once.
    void speakString(const QString& text, const void* owner = nullptr);
    // Stops the speech and lets the synthesiser go (unless it is kept).
    void stopSpeaking();
    // Stops the speech only when `owner` asked for it.
    void stopSpeakingFor(const void* owner);
    // Without `keepSpeaker` a synthesiser exists only while it speaks.
    bool isSpeaking() const;
    // Whether the speech in progress is `owner`'s.
    bool isSpeakingFor(const void* owner) const { return isSpeaking() && m_owner == owner; }
    // Lets the synthesiser go after the current event, unless it is kept.
    void ditchSpeaker();

    void speechSynthesizerDidFinishSpeaking(SpeechSynthesizer* synthesizer, bool finished) override;

    bool keepSpeaker() const { return m_keepSpeaker; }
    void setKeepSpeaker(bool keep) { m_keepSpeaker = keep; }
    SpeechSynthesizer* speaker() const { return m_speaker.get(); }
    void setSpeaker(std::unique_ptr<SpeechSynthesizer> speaker);
    // The engine new synthesisers use; empty for the system's default.
    void setEngine(const QString& engine) { m_engine = engine; }

private:
    MKSpeechManager() = default;
    // Drops the synthesiser whatever `keepSpeaker` says.
    void dropSpeaker();
    // Tells the owner of the speech that it started or ended.
    void postState(bool failed) const;

    std::unique_ptr<SpeechSynthesizer> m_speaker;
    bool m_keepSpeaker = false;
    QString m_engine;
    const void* m_owner = nullptr;
};
