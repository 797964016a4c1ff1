// The system's speech synthesiser: speaks one text at a time in the
// background and tells its delegate when it has finished. Main thread only;
// the delegate is called on the main thread.
//
// The voice is flite's, played through the desktop's sound server
// (PulseAudio, or PipeWire's PulseAudio service). Each text is turned into
// sound and played a sentence at a time on a worker thread of its own, so a
// stop takes effect within a few hundredths of a second and never has to
// wait for, or tear down, anything on the main thread.
#pragma once

#include <QObject>
#include <QString>

#include <memory>

class SpeechSynthesizer;

class SpeechSynthesizerDelegate {
public:
    virtual ~SpeechSynthesizerDelegate() = default;
    // Speech ended: by itself or by stopSpeaking (`finished` true), or
    // because the sound could not be made or played (`finished` false).
    virtual void speechSynthesizerDidFinishSpeaking(SpeechSynthesizer* synthesizer,
                                                    bool finished) = 0;
};

class SpeechSynthesizer : public QObject {
    Q_OBJECT
public:
    // A synthesiser with the default voice of `engine` ("flite", or the
    // default engine when empty); null for an engine that does not exist.
    static std::unique_ptr<SpeechSynthesizer> create(const QString& engine = {});
    // Stops any speech; its worker ends on its own a moment later.
    ~SpeechSynthesizer() override;
    // Lets `synthesizer` go once the current event is over.
    static void dispose(std::unique_ptr<SpeechSynthesizer> synthesizer);

    SpeechSynthesizerDelegate* delegate() const { return m_delegate; }
    void setDelegate(SpeechSynthesizerDelegate* delegate) { m_delegate = delegate; }

    // Speaks `text` in the background and returns at once, stopping any
    // text still being spoken.
    void startSpeaking(const QString& text);
    // Stops at once; the delegate hears of it.
    void stopSpeaking();
    bool isSpeaking() const { return m_speaking; }
    // True once speech has failed: no sound server, or no sound made.
    bool hasFailed() const { return m_failed; }

    // The state one text shares with the worker that speaks it.
    struct Job;
    // Told on the main thread that the worker of text `job` has ended.
    void jobEndedForWorker(quint64 job, bool failed);

private:
    SpeechSynthesizer() = default;

    SpeechSynthesizerDelegate* m_delegate = nullptr;
    std::shared_ptr<Job> m_job;
    quint64 m_jobCount = 0;
    bool m_speaking = false;
    bool m_failed = false;
};
