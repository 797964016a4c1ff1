#include "SpeechSynthesizer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTextToSpeech>

namespace {

// Stopped synthesisers whose engines have not come to rest yet.
int s_resting = 0;

} // namespace

std::unique_ptr<SpeechSynthesizer> SpeechSynthesizer::create(const QString& engine) {
    // The speech library is not safe to run twice at once: a new engine
    // waits (briefly, without user input) for stopped ones to rest.
    QElapsedTimer waited;
    waited.start();
    while (s_resting > 0 && waited.elapsed() < 2000)
        QCoreApplication::processEvents(
            QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents, 50);
    if (QTextToSpeech::availableEngines().isEmpty())
        return nullptr;
    auto speech = engine.isEmpty() ? std::make_unique<QTextToSpeech>()
                                   : std::make_unique<QTextToSpeech>(engine);
    if (speech->state() == QTextToSpeech::Error)
        return nullptr;
    return std::unique_ptr<SpeechSynthesizer>(new SpeechSynthesizer(std::move(speech)));
}

SpeechSynthesizer::SpeechSynthesizer(std::unique_ptr<QTextToSpeech> engine)
    : m_engine(std::move(engine)) {
    connect(m_engine.get(), &QTextToSpeech::stateChanged, this, &SpeechSynthesizer::stateChanged);
}

void SpeechSynthesizer::dispose(std::unique_ptr<SpeechSynthesizer> synthesizer) {
    SpeechSynthesizer* leaving = synthesizer.release();
    leaving->m_delegate = nullptr;
    if (leaving->m_engine->state() != QTextToSpeech::Speaking) {
        leaving->deleteLater();
        return;
    }
    // It counts as resting until its engine is gone.
    ++s_resting;
    leaving->m_resting = true;
    connect(leaving->m_engine.get(), &QTextToSpeech::stateChanged, leaving,
            [leaving](QTextToSpeech::State state) {
                if (state == QTextToSpeech::Speaking)
                    return;
                leaving->m_engine->disconnect(leaving);
                leaving->deleteLater();
            });
}

SpeechSynthesizer::~SpeechSynthesizer() {
    // The engine must not report its own teardown to a delegate that may be gone.
    m_engine->disconnect(this);
    m_engine.reset();
    if (m_resting)
        --s_resting;
}

void SpeechSynthesizer::startSpeaking(const QString& text) {
    m_engine->say(text);
}

void SpeechSynthesizer::stopSpeaking() {
    const QTextToSpeech::State state = m_engine->state();
    if (state == QTextToSpeech::Speaking || state == QTextToSpeech::Paused)
        m_engine->stop(QTextToSpeech::BoundaryHint::Immediate);
}

bool SpeechSynthesizer::isSpeaking() const {
    return m_engine->state() == QTextToSpeech::Speaking;
}

bool SpeechSynthesizer::hasFailed() const {
    return m_engine->state() == QTextToSpeech::Error;
}

void SpeechSynthesizer::stateChanged() {
    // Speech has finished when the engine is ready again after speaking, or
    // when it fails at any time.
    const QTextToSpeech::State state = m_engine->state();
    const bool failed = state == QTextToSpeech::Error;
    const bool finished = state == QTextToSpeech::Ready && m_wasSpeaking;
    m_wasSpeaking = state == QTextToSpeech::Speaking || state == QTextToSpeech::Paused;
    if ((failed || finished) && m_delegate)
        m_delegate->speechSynthesizerDidFinishSpeaking(this, !failed);
}
