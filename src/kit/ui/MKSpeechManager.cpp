#include "MKSpeechManager.h"

MKSpeechManager& MKSpeechManager::sharedInstance() {
    static MKSpeechManager manager;
    return manager;
}

void MKSpeechManager::speakString(const QString& text) {
    stopSpeaking();
    if (text.isEmpty())
        return;
    if (!m_speaker) {
        m_speaker = SpeechSynthesizer::create(m_engine);
        // Without an engine there is nothing to speak with and nothing
        // would ever report the end of speech.
        if (!m_speaker)
            return;
        m_speaker->setDelegate(this);
    }
    m_speaker->startSpeaking(text);
    if (m_speaker->hasFailed())
        dropSpeaker();
}

void MKSpeechManager::stopSpeaking() {
    if (m_speaker)
        m_speaker->stopSpeaking();
    ditchSpeaker();
}

bool MKSpeechManager::isSpeaking() const {
    if (!m_speaker)
        return false;
    return !m_keepSpeaker || m_speaker->isSpeaking();
}

void MKSpeechManager::ditchSpeaker() {
    if (m_keepSpeaker)
        return;
    dropSpeaker();
}

void MKSpeechManager::dropSpeaker() {
    if (!m_speaker)
        return;
    m_speaker->setDelegate(nullptr);
    SpeechSynthesizer::dispose(std::move(m_speaker));
}

void MKSpeechManager::speechSynthesizerDidFinishSpeaking(SpeechSynthesizer* synthesizer,
                                                         bool finished) {
    if (synthesizer != m_speaker.get())
        return;
    // A failed engine finishes nothing again; keeping it would report
    // speaking for ever.
    if (!finished)
        dropSpeaker();
    else
        ditchSpeaker();
}

void MKSpeechManager::setSpeaker(std::unique_ptr<SpeechSynthesizer> speaker) {
    if (m_speaker)
        m_speaker->setDelegate(nullptr);
    m_speaker = std::move(speaker);
    if (m_speaker)
        m_speaker->setDelegate(this);
}
