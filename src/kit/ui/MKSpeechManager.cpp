/*
 * A singleton holding at most one synthesiser. speakString makes it lazily, and it is released
 * when speech ends or stops unless m_keepSpeaker holds it. The synthesiser reports its end through
 * the delegate callback, and every start and end is posted with the current m_owner.
 */
#include "MKSpeechManager.h"

#include "NotificationCenter.h"

MKSpeechManager& MKSpeechManager::sharedInstance() {
    static MKSpeechManager manager;
    return manager;
}

void MKSpeechManager::speakString(const QString& text, const void* owner) {
    // Stopping first posts the old speech's end under the previous owner, before m_owner is
    // replaced.
    stopSpeaking();
    if (text.isEmpty())
        return;
    m_owner = owner;
    if (!m_speaker) {
        m_speaker = SpeechSynthesizer::create(m_engine);
        // Without an engine there is nothing to speak with and nothing
        // would ever report the end of speech.
        if (!m_speaker) {
            postState(true);
            return;
        }
        m_speaker->setDelegate(this);
    }
    m_speaker->startSpeaking(text);
    postState(false);
}

void MKSpeechManager::stopSpeaking() {
    const bool wasSpeaking = isSpeaking();
    if (m_speaker)
        m_speaker->stopSpeaking();
    ditchSpeaker();
    if (wasSpeaking)
        postState(false);
}

void MKSpeechManager::stopSpeakingFor(const void* owner) {
    if (isSpeakingFor(owner))
        stopSpeaking();
}

bool MKSpeechManager::isSpeaking() const {
    if (!m_speaker)
        return false;
    // An unkept synthesiser exists only while it speaks, so its presence is the answer; a kept one
    // must be asked.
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
    // The delegate is cleared before disposal so that a late callback never reaches this manager.
    m_speaker->setDelegate(nullptr);
    SpeechSynthesizer::dispose(std::move(m_speaker));
}

void MKSpeechManager::speechSynthesizerDidFinishSpeaking(SpeechSynthesizer* synthesizer,
                                                         bool finished) {
    // A synthesiser that was already dropped or replaced is ignored, so no stale end is posted.
    if (synthesizer != m_speaker.get())
        return;
    // A failed engine finishes nothing again; keeping it would report
    // speaking for ever.
    if (!finished)
        dropSpeaker();
    else
        ditchSpeaker();
    postState(!finished);
}

void MKSpeechManager::postState(bool failed) const {
    NotificationCenter::defaultCenter().post(QLatin1String(kSpeechStateNotification), m_owner,
                                             {{QLatin1String(kSpeechFailedKey), failed}});
}

void MKSpeechManager::setSpeaker(std::unique_ptr<SpeechSynthesizer> speaker) {
    if (m_speaker)
        m_speaker->setDelegate(nullptr);
    m_speaker = std::move(speaker);
    if (m_speaker)
        m_speaker->setDelegate(this);
}
