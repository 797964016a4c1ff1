#include "SpeechSynthesizer.h"

#include "LazyLibrary.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <flite/flite.h>
#include <pulse/simple.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern "C" cst_voice* register_cmu_us_slt(const char* voxdir);

namespace {

// The voice (with flite and its English lexicon, which it needs) and the
// sound server's client, opened the first time something is spoken.
struct SpeechLibraries {
    LAZY_FUNCTION(flite_init);
    LAZY_FUNCTION(register_cmu_us_slt);
    LAZY_FUNCTION(flite_text_to_wave);
    LAZY_FUNCTION(delete_wave);
    LAZY_FUNCTION(pa_simple_new);
    LAZY_FUNCTION(pa_simple_write);
    LAZY_FUNCTION(pa_simple_flush);
    LAZY_FUNCTION(pa_simple_drain);
    LAZY_FUNCTION(pa_simple_free);
    LAZY_FUNCTION(pa_usec_to_bytes);
    bool complete = false;
};

const SpeechLibraries& speechLibraries() {
    static const SpeechLibraries libraries = [] {
        static LazyLibrary voice({"libflite_cmu_us_slt.so.1"}, "libflite1");
        static LazyLibrary sound({"libpulse-simple.so.0"}, "libpulse0");
        SpeechLibraries found;
        found.complete = LAZY_RESOLVE(voice, found, flite_init) &&
                         LAZY_RESOLVE(voice, found, register_cmu_us_slt) &&
                         LAZY_RESOLVE(voice, found, flite_text_to_wave) &&
                         LAZY_RESOLVE(voice, found, delete_wave) &&
                         LAZY_RESOLVE(sound, found, pa_simple_new) &&
                         LAZY_RESOLVE(sound, found, pa_simple_write) &&
                         LAZY_RESOLVE(sound, found, pa_simple_flush) &&
                         LAZY_RESOLVE(sound, found, pa_simple_drain) &&
                         LAZY_RESOLVE(sound, found, pa_simple_free) &&
                         LAZY_RESOLVE(sound, found, pa_usec_to_bytes);
        return found;
    }();
    return libraries;
}

} // namespace

struct SpeechSynthesizer::Job {
    quint64 id = 0;
    std::vector<std::string> pieces;
    std::string appName;
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    // Cleared when the synthesiser goes or gives the text up for another,
    // so that the worker never reports to an object that no longer exists.
    std::mutex ownerLock;
    SpeechSynthesizer* owner = nullptr;
};

namespace {

using Job = SpeechSynthesizer::Job;

// Stops the job's text and cuts it off from its synthesiser, which may be
// gone by the time the worker ends: a replaced text reports nothing anyway.
void abandon(Job& job) {
    {
        std::lock_guard guard(job.ownerLock);
        job.owner = nullptr;
    }
    job.stop = true;
}

// flite keeps state in its voice, so only one text is turned into sound at
// a time, whichever worker asks.
std::mutex& fliteLock() {
    static std::mutex lock;
    return lock;
}

// Null when the voice or the sound server's client is not installed.
cst_voice* voice() {
    static cst_voice* registered = []() -> cst_voice* {
        const SpeechLibraries& libraries = speechLibraries();
        if (!libraries.complete)
            return nullptr;
        std::lock_guard guard(fliteLock());
        libraries.flite_init();
        return libraries.register_cmu_us_slt(nullptr);
    }();
    return registered;
}

// Sentences, and long sentences cut at a space, so that a stop never waits
// for more than a short piece to be made.
std::vector<std::string> speechPieces(const QString& text) {
    constexpr qsizetype kLongest = 240;
    std::vector<std::string> pieces;
    QString piece;
    auto flush = [&] {
        if (!piece.trimmed().isEmpty())
            pieces.push_back(piece.trimmed().toStdString());
        piece.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        piece += c;
        const bool next = i + 1 >= text.size() || text.at(i + 1).isSpace();
        if (c == u'\n' || c == u'\r' || c == QChar(0x2029) ||
            (next && (c == u'.' || c == u'!' || c == u'?' || c == u';' || c == u':'))) {
            flush();
        } else if (piece.size() >= kLongest) {
            const qsizetype space = piece.lastIndexOf(u' ');
            const QString rest = space > 0 ? piece.mid(space + 1) : QString();
            if (space > 0)
                piece.truncate(space);
            flush();
            piece = rest;
        }
    }
    flush();
    return pieces;
}

// Writes `wave` a twentieth of a second at a time; false when stopped or
// when the sound server fails.
bool play(pa_simple* stream, const cst_wave* wave, const Job& job, bool* failed) {
    const size_t frame = size_t(wave->num_channels) * sizeof(short);
    const size_t step = std::max<size_t>(1, size_t(wave->sample_rate) / 20) * frame;
    const auto* bytes = reinterpret_cast<const char*>(wave->samples);
    const size_t total = size_t(wave->num_samples) * frame;
    for (size_t at = 0; at < total; at += step) {
        if (job.stop)
            return false;
        int error = 0;
        if (speechLibraries().pa_simple_write(stream, bytes + at, std::min(step, total - at),
                                              &error) < 0) {
            *failed = true;
            return false;
        }
    }
    return true;
}

pa_simple* openStream(const Job& job, const cst_wave* wave) {
    pa_sample_spec sound{};
    sound.format = PA_SAMPLE_S16NE;
    sound.rate = uint32_t(wave->sample_rate);
    sound.channels = uint8_t(wave->num_channels);
    // A short buffer: what is already handed over still plays after a stop.
    pa_buffer_attr buffer{};
    buffer.maxlength = uint32_t(-1);
    buffer.tlength = uint32_t(speechLibraries().pa_usec_to_bytes(150000, &sound));
    buffer.prebuf = uint32_t(-1);
    buffer.minreq = uint32_t(-1);
    buffer.fragsize = uint32_t(-1);
    int error = 0;
    return speechLibraries().pa_simple_new(nullptr, job.appName.c_str(), PA_STREAM_PLAYBACK,
                                           nullptr, "Speech", &sound, nullptr, &buffer, &error);
}

void speak(const std::shared_ptr<Job>& job) {
    bool failed = false;
    pa_simple* stream = nullptr;
    cst_voice* speaker = voice();
    for (const std::string& piece : job->pieces) {
        if (job->stop || failed)
            break;
        cst_wave* wave = nullptr;
        {
            std::lock_guard guard(fliteLock());
            wave = speechLibraries().flite_text_to_wave(piece.c_str(), speaker);
        }
        if (!wave) {
            failed = true;
            break;
        }
        if (wave->num_samples > 0) {
            if (!stream)
                stream = openStream(*job, wave);
            if (!stream)
                failed = true;
            else
                play(stream, wave, *job, &failed);
        }
        speechLibraries().delete_wave(wave);
    }
    if (stream) {
        int error = 0;
        if (job->stop || failed)
            speechLibraries().pa_simple_flush(stream, &error);
        else
            speechLibraries().pa_simple_drain(stream, &error);
        speechLibraries().pa_simple_free(stream);
    }
    {
        std::lock_guard guard(job->ownerLock);
        if (job->owner) {
            SpeechSynthesizer* owner = job->owner;
            const quint64 id = job->id;
            const bool reportFailure = failed && !job->stop;
            QMetaObject::invokeMethod(
                owner, [owner, id, reportFailure] { owner->jobEndedForWorker(id, reportFailure); },
                Qt::QueuedConnection);
        }
    }
    job->done = true;
}

// Every worker that has been started: finished ones are joined as new ones
// start, and the rest are stopped and joined when the program ends.
class Workers {
public:
    static Workers& shared() {
        static Workers workers;
        return workers;
    }
    void start(const std::shared_ptr<Job>& job) {
        std::lock_guard guard(m_lock);
        auto finished = std::partition(m_running.begin(), m_running.end(),
                                       [](const Running& r) { return !r.job->done; });
        for (auto it = finished; it != m_running.end(); ++it)
            it->thread.join();
        m_running.erase(finished, m_running.end());
        m_running.push_back({job, std::thread(speak, job)});
    }
    ~Workers() {
        std::lock_guard guard(m_lock);
        for (Running& running : m_running) {
            {
                std::lock_guard ownerGuard(running.job->ownerLock);
                running.job->owner = nullptr;
            }
            running.job->stop = true;
        }
        for (Running& running : m_running)
            running.thread.join();
    }

private:
    struct Running {
        std::shared_ptr<Job> job;
        std::thread thread;
    };
    std::mutex m_lock;
    std::vector<Running> m_running;
};

} // namespace

std::unique_ptr<SpeechSynthesizer> SpeechSynthesizer::create(const QString& engine) {
    if (!engine.isEmpty() && engine != QLatin1String("flite"))
        return nullptr;
    if (!voice())
        return nullptr;
    return std::unique_ptr<SpeechSynthesizer>(new SpeechSynthesizer());
}

void SpeechSynthesizer::dispose(std::unique_ptr<SpeechSynthesizer> synthesizer) {
    SpeechSynthesizer* leaving = synthesizer.release();
    leaving->m_delegate = nullptr;
    leaving->deleteLater();
}

SpeechSynthesizer::~SpeechSynthesizer() {
    if (m_job)
        abandon(*m_job);
}

void SpeechSynthesizer::startSpeaking(const QString& text) {
    if (m_job)
        abandon(*m_job);
    auto job = std::make_shared<Job>();
    job->id = ++m_jobCount;
    job->pieces = speechPieces(text);
    job->appName = QCoreApplication::applicationName().toStdString();
    if (job->appName.empty())
        job->appName = "Speech";
    job->owner = this;
    m_job = job;
    m_speaking = true;
    m_failed = false;
    Workers::shared().start(job);
}

void SpeechSynthesizer::stopSpeaking() {
    if (m_job)
        m_job->stop = true;
    m_speaking = false;
}

void SpeechSynthesizer::jobEndedForWorker(quint64 job, bool failed) {
    // A text that another has replaced ends unheard.
    if (job != m_jobCount)
        return;
    m_speaking = false;
    m_failed = failed;
    if (m_delegate)
        m_delegate->speechSynthesizerDidFinishSpeaking(this, !failed);
}
