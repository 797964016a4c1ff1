// The system's speech synthesiser: speaks one text at a time in the
// background and tells its delegate when it has finished. Main thread only;
// the delegate is called on the main thread.
#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QTextToSpeech;
class SpeechSynthesizer;

class SpeechSynthesizerDelegate {
public:
    virtual ~SpeechSynthesizerDelegate() = default;
    // Speech ended: by itself or by stopSpeaking (`finished` true), or
    // because the engine failed (`finished` false).
    virtual void speechSynthesizerDidFinishSpeaking(SpeechSynthesizer* synthesizer,
                                                    bool finished) = 0;
};

class SpeechSynthesizer : public QObject {
    Q_OBJECT
public:
    // A synthesiser with the default voice of `engine` (the system's default
    // engine when empty); null when that engine cannot be loaded.
    static std::unique_ptr<SpeechSynthesizer> create(const QString& engine = {});
    ~SpeechSynthesizer() override;
    // Lets `synthesizer` go once the current event is over and its engine
    // has come to rest: the engine must not be torn down while it is still
    // turning a stopped text into sound.
    static void dispose(std::unique_ptr<SpeechSynthesizer> synthesizer);

    SpeechSynthesizerDelegate* delegate() const { return m_delegate; }
    void setDelegate(SpeechSynthesizerDelegate* delegate) { m_delegate = delegate; }

    // Speaks `text` in the background and returns at once.
    void startSpeaking(const QString& text);
    // Stops at once; the delegate hears of it.
    void stopSpeaking();
    bool isSpeaking() const;
    // True once the engine has reported a failure.
    bool hasFailed() const;

private:
    explicit SpeechSynthesizer(std::unique_ptr<QTextToSpeech> engine);
    void stateChanged();

    std::unique_ptr<QTextToSpeech> m_engine;
    SpeechSynthesizerDelegate* m_delegate = nullptr;
    bool m_wasSpeaking = false;
    bool m_resting = false;
};
