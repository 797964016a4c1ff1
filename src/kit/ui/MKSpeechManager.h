// Reads text aloud with the system's speech synthesiser, one text at a
// time, and lets the caller stop it or ask whether it still speaks. Main
// thread only.
#pragma once

#include "SpeechSynthesizer.h"

#include <QString>

#include <memory>

class MKSpeechManager : public SpeechSynthesizerDelegate {
public:
    static MKSpeechManager& sharedInstance();

    // Stops any speech in progress; then, unless `text` is empty, speaks it
    // in the background, making a synthesiser first when there is none.
    void speakString(const QString& text);
    // Stops the speech and lets the synthesiser go (unless it is kept).
    void stopSpeaking();
    // Without `keepSpeaker` a synthesiser exists only while it speaks.
    bool isSpeaking() const;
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

    std::unique_ptr<SpeechSynthesizer> m_speaker;
    bool m_keepSpeaker = false;
    QString m_engine;
};
