/*
 * Plays clips through OpenAL, or keeps time for them without it when no device could be opened.
 * Each source carries its own playback clock and, while it sounds, an index into the voice pool in
 * Impl; an index of -1 means the clock is advanced by hand. Once a frame beginFrame moves clocks,
 * collects finished sounds and retries those without a voice, then render sends positions, gains
 * and velocities to the mixer. Sources and listeners register themselves with the service by raw
 * pointer when enabled and leave when disabled or destroyed, and the service clears their back
 * pointers if it goes first.
 */
#include "engine/audio/audio.h"

#include "engine/core/log.h"
#include "engine/core/world.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

namespace engine {

namespace {

// OpenAL is right-handed with the listener looking down -z; our frame is left-handed looking
// down +z, so every position, velocity and direction crosses over with z flipped.
void toAl(Vec3 v, ALfloat out[3]) {
    // For example (1, 2, 3) becomes (1, 2, -3), and our forward (0, 0, 1) becomes OpenAL's default
    // view direction (0, 0, -1).
    out[0] = v.x;
    out[1] = v.y;
    out[2] = -v.z;
}

// True only when the null driver is the sole entry: spaces and commas are stripped first, so
// "null," matches, while "pulse,null" collapses to "pulsenull" and does not.
bool nullDriverRequested() {
    const char* d = std::getenv("ALSOFT_DRIVERS");
    if (!d) return false;
    std::string s(d);
    s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == ' ' || c == ','; }), s.end());
    return s == "null";
}

float clipLength(const AudioClipRef& c) { return c ? c->length() : 0.0f; }

// Looking for a sound device on a machine without one, OpenAL Soft and ALSA each report every
// step that failed: eight or nine lines on stderr before our own single line says the same.
// ALSA is kept quiet while the device is looked for; OpenAL Soft takes its log level once, at
// its first call, so it stays quiet for the run. ALSOFT_LOGLEVEL, when set, lets both speak.
class QuietDeviceProbe {
public:
    QuietDeviceProbe() {
        if (std::getenv("ALSOFT_LOGLEVEL")) return;
        // The last argument 0 means an existing value is not overwritten; setLevel_ records that
        // the variable is ours to remove again.
        setenv("ALSOFT_LOGLEVEL", "0", 0);
        setLevel_ = true;
        // ALSA is usually in the process already (SDL brings it); its error handler is then
        // ours to swap. Otherwise OpenAL loads it during the probe, and stderr is set aside.
        setAlsaHandler_ = reinterpret_cast<SetAlsaHandler>(dlsym(RTLD_DEFAULT, "snd_lib_error_set_handler"));
        if (setAlsaHandler_) {
            setAlsaHandler_(&ignoreAlsa);
            return;
        }
        // Text already buffered must reach the real stderr before descriptor 2 is pointed
        // elsewhere.
        std::fflush(stderr);
        savedStderr_ = dup(STDERR_FILENO);
        int sink = open("/dev/null", O_WRONLY | O_CLOEXEC);
        // If any step fails, savedStderr_ goes back to -1, which tells the destructor that there
        // is nothing to restore.
        if (savedStderr_ < 0 || sink < 0 || dup2(sink, STDERR_FILENO) < 0) {
            if (savedStderr_ >= 0) close(savedStderr_);
            savedStderr_ = -1;
        }
        // Descriptor 2 now holds /dev/null open by itself, so the extra descriptor can go.
        if (sink >= 0) close(sink);
    }
    // Undoes just the steps the constructor completed. The flush comes before dup2 so that text
    // buffered during the probe still goes to /dev/null and does not appear once stderr is back.
    ~QuietDeviceProbe() {
        if (setAlsaHandler_) setAlsaHandler_(nullptr);  // back to ALSA's own
        if (savedStderr_ >= 0) {
            std::fflush(stderr);
            dup2(savedStderr_, STDERR_FILENO);
            close(savedStderr_);
        }
        if (setLevel_) unsetenv("ALSOFT_LOGLEVEL");
    }
    // A copy would restore stderr and close the saved descriptor a second time.
    QuietDeviceProbe(const QuietDeviceProbe&) = delete;
    QuietDeviceProbe& operator=(const QuietDeviceProbe&) = delete;

private:
    using AlsaHandler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetAlsaHandler = int (*)(AlsaHandler);
    static void ignoreAlsa(const char*, int, const char*, int, const char*, ...) {}

    SetAlsaHandler setAlsaHandler_ = nullptr;
    int savedStderr_ = -1;
    bool setLevel_ = false;
};

}  // namespace

// ---------------------------------------------------------------- OpenAL state

struct AudioService::Impl {
    // Stays Silent until a device or loopback has opened completely, context included.
    AudioOutput output = AudioOutput::Silent;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
    int sampleRate = 0;
    bool floatBuffers = false;
    int maxVoices = 128;
    // Every OpenAL source generated so far. A voice number is an index into this vector, which
    // does not shrink before close(), so numbers held by sounds stay valid; freeVoices lists the
    // indices that are idle.
    std::vector<ALuint> voices;
    std::vector<int> freeVoices;
    // The weak pointer lets a clip die while its buffer is cached, and shows later whether the
    // entry still belongs to the clip at that address.
    struct CachedBuffer {
        std::weak_ptr<const AudioClip> clip;
        ALuint buffer = 0;
    };
    std::unordered_map<const AudioClip*, CachedBuffer> buffers;
    int framesSincePrune = 0;
    bool warnedVoices = false;

    // OpenAL calls act on whichever context is current, so entry points call this before touching
    // sources, buffers or the listener. It does nothing without a context.
    void bind() const {
        if (context && alcGetCurrentContext() != context) alcMakeContextCurrent(context);
    }

    // Leaves device and context both set or both null. With acceptNullOutput false, OpenAL Soft's
    // "No Output" device counts as a failure, so the service runs its own silent clock instead of
    // mixing for nobody.
    bool openDevice(bool acceptNullOutput) {
        QuietDeviceProbe quiet;
        device = alcOpenDevice(nullptr);
        if (!device) return false;
        const ALCchar* name = alcGetString(device, ALC_DEVICE_SPECIFIER);
        if (!acceptNullOutput && name && std::strcmp(name, "No Output") == 0) {
            alcCloseDevice(device);
            device = nullptr;
            return false;
        }
        context = alcCreateContext(device, nullptr);
        if (!context) {
            alcCloseDevice(device);
            device = nullptr;
            return false;
        }
        output = AudioOutput::Device;
        return true;
    }

    // The loopback functions belong to an extension, so they are looked up at run time and each
    // must be found before a device is opened.
    bool openLoopback(int rate) {
        if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return false;
        auto open =
            reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        renderSamples = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        if (!open || !renderSamples) return false;
        device = open(nullptr);
        if (!device) return false;
        // Interleaved stereo floats are what renderLoopback's frame count relies on; the closing 0
        // ends the attribute list.
        ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT,
                          ALC_STEREO_SOFT,
                          ALC_FORMAT_TYPE_SOFT,
                          ALC_FLOAT_SOFT,
                          ALC_FREQUENCY,
                          rate,
                          ALC_HRTF_SOFT,
                          ALC_FALSE,
                          0};
        context = alcCreateContext(device, attrs);
        if (!context) {
            alcCloseDevice(device);
            device = nullptr;
            return false;
        }
        output = AudioOutput::Loopback;
        return true;
    }

    // Binding comes first because the extension query and the distance model both apply to the
    // current context. The rate is read back from the device, since it may differ from the one
    // requested.
    void finishOpen() {
        bind();
        ALCint rate = 0;
        alcGetIntegerv(device, ALC_FREQUENCY, 1, &rate);
        sampleRate = rate;
        floatBuffers = alIsExtensionPresent("AL_EXT_FLOAT32");
        alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    }

    // The order matters: OpenAL refuses to delete a buffer still attached to a source, so buffers
    // are detached and sources deleted first. The context is then released as current before it is
    // destroyed, and the device closes last.
    void close() {
        if (!context) return;
        bind();
        for (ALuint v : voices) {
            alSourceStop(v);
            alSourcei(v, AL_BUFFER, 0);
        }
        if (!voices.empty()) alDeleteSources(ALsizei(voices.size()), voices.data());
        for (auto& [key, b] : buffers) alDeleteBuffers(1, &b.buffer);
        voices.clear();
        buffers.clear();
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        alcCloseDevice(device);
        context = nullptr;
        device = nullptr;
    }

    // Reuses an idle voice before generating a new one, so sources are created only as demand
    // grows. Returns -1 at the limit; callers keep the sound and try again on later frames.
    int acquireVoice() {
        if (!freeVoices.empty()) {
            int v = freeVoices.back();
            freeVoices.pop_back();
            return v;
        }
        if (int(voices.size()) >= maxVoices) {
            if (!warnedVoices) {
                Log::warning("All {} sound voices are busy; further sounds wait for a free one", maxVoices);
                warnedVoices = true;
            }
            return -1;
        }
        // Clears any earlier error so that the check below reports on alGenSources alone.
        alGetError();
        ALuint id = 0;
        alGenSources(1, &id);
        if (alGetError() != AL_NO_ERROR) {
            if (!warnedVoices) {
                Log::warning("The sound device gives no more than {} voices", voices.size());
                warnedVoices = true;
            }
            // Remembers the device's real limit. If it gives 64 voices out of 128 allowed, later
            // calls stop at 64 without asking the device again.
            maxVoices = int(voices.size());
            return -1;
        }
        voices.push_back(id);
        return int(voices.size()) - 1;
    }

    // Detaching the buffer lets bufferFor and pruneBuffers delete it later. Callers must set their
    // own index to -1 afterwards, since releasing the same voice twice would list it as free twice
    // and hand it to two sounds.
    void releaseVoice(int v) {
        if (v < 0) return;
        ALuint id = voices[size_t(v)];
        alSourceStop(id);
        alSourcei(id, AL_BUFFER, 0);
        freeVoices.push_back(v);
    }

    ALuint bufferFor(const AudioClipRef& clip) {
        auto it = buffers.find(clip.get());
        if (it != buffers.end()) {
            // A new clip can be allocated at the address of a dead one. Comparing the locked
            // pointer with the clip catches that, and the old buffer is then replaced instead of
            // playing the wrong sound.
            if (it->second.clip.lock() == clip) return it->second.buffer;
            alDeleteBuffers(1, &it->second.buffer);
            buffers.erase(it);
        }
        alGetError();
        ALuint b = 0;
        alGenBuffers(1, &b);
        const auto& s = clip->samples();
        if (floatBuffers) {
            alBufferData(b, AL_FORMAT_MONO_FLOAT32, s.data(), ALsizei(s.size() * sizeof(float)), clip->sampleRate());
        } else {
            // Without float buffer support the samples are converted to 16-bit for the upload.
            auto pcm = clip->toInt16();
            alBufferData(b, AL_FORMAT_MONO16, pcm.data(), ALsizei(pcm.size() * sizeof(int16_t)), clip->sampleRate());
        }
        if (alGetError() != AL_NO_ERROR) {
            Log::error("Sound clip '{}' could not be loaded into the mixer", clip->name());
            alDeleteBuffers(1, &b);
            // 0 is never a usable buffer name here, so start() takes it as failure.
            return 0;
        }
        buffers[clip.get()] = {clip, b};
        return b;
    }

    // Buffers of clips nobody holds any more; their voices released them when they stopped.
    void pruneBuffers() {
        // Scans the cache once in 300 calls, about every five seconds at 60 frames a second.
        if (++framesSincePrune < 300) return;
        framesSincePrune = 0;
        for (auto it = buffers.begin(); it != buffers.end();) {
            if (it->second.clip.expired()) {
                alDeleteBuffers(1, &it->second.buffer);
                it = buffers.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Starts `clip` on a fresh voice at `offset` seconds; -1 when no voice or buffer is available.
    int start(const AudioClipRef& clip, float offset, bool loop) {
        // Only prepares the voice: callers push gain, pitch and position first and then call
        // alSourcePlay, so the first samples are not heard with a previous sound's settings.
        int v = acquireVoice();
        if (v < 0) return -1;
        ALuint buffer = bufferFor(clip);
        if (!buffer) {
            // Hands the voice back, or each failed upload would take one out of the pool.
            releaseVoice(v);
            return -1;
        }
        ALuint id = voices[size_t(v)];
        alSourcei(id, AL_BUFFER, ALint(buffer));
        alSourcei(id, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
        alSourcef(id, AL_SEC_OFFSET, offset);
        return v;
    }

    ALuint id(int v) const { return voices[size_t(v)]; }

    bool finished(int v) const {
        ALint state = 0;
        alGetSourcei(voices[size_t(v)], AL_SOURCE_STATE, &state);
        // Rewound or never started sources report AL_INITIAL and count as finished too.
        return state == AL_STOPPED || state == AL_INITIAL;
    }
    float offset(int v) const {
        ALfloat t = 0;
        alGetSourcef(voices[size_t(v)], AL_SEC_OFFSET, &t);
        return t;
    }
};

// ---------------------------------------------------------------- service

AudioService::AudioService(AudioSettings settings) : impl_(std::make_unique<Impl>()) {
    impl_->maxVoices = std::max(1, settings.maxVoices);
    bool opened = false;
    switch (settings.output) {
        case AudioOutput::Automatic:
            // Automatic does not touch OpenAL at all when the environment asks for the null
            // driver, and it refuses a null output found by other means. An explicit Device
            // request below accepts one.
            opened = !nullDriverRequested() && impl_->openDevice(false);
            if (!opened) Log::info("No sound device: sound runs silent");
            break;
        case AudioOutput::Device:
            opened = impl_->openDevice(true);
            if (!opened) Log::warning("The sound device could not be opened: sound runs silent");
            break;
        case AudioOutput::Loopback:
            opened = impl_->openLoopback(settings.loopbackSampleRate > 0 ? settings.loopbackSampleRate : 44100);
            if (!opened) Log::warning("OpenAL has no loopback device: sound runs silent");
            break;
        case AudioOutput::Silent:
            break;
    }
    if (opened) impl_->finishOpen();
}

// Sources and listeners can outlive the service. Clearing their pointers keeps their destructors
// from calling into it, and resetting voice numbers matters because those index a pool that is
// about to go.
AudioService::~AudioService() {
    for (auto* s : sources_) {
        s->registered_ = false;
        s->service_ = nullptr;
        s->voice_ = -1;
        for (auto& o : s->oneShots_) o.voice = -1;
    }
    for (auto* l : listeners_) l->service_ = nullptr;
    impl_->close();
}

AudioOutput AudioService::output() const { return impl_->output; }
int AudioService::sampleRate() const { return impl_->sampleRate; }
// With 10 voices generated and 4 of them idle this gives 6.
int AudioService::voicesInUse() const { return int(impl_->voices.size() - impl_->freeVoices.size()); }
bool AudioService::paused() const { return paused_; }
float AudioService::masterVolume() const { return masterVolume_; }

// The listener added last is the one that hears; when it leaves, the one added before it takes
// over.
AudioListener* AudioService::listener() const { return listeners_.empty() ? nullptr : listeners_.back(); }

void AudioService::setMasterVolume(float volume) {
    // NaN would pass through std::clamp unchanged, so it is turned away here.
    if (!std::isfinite(volume)) {
        Log::warning("Master volume {} ignored", volume);
        return;
    }
    masterVolume_ = std::clamp(volume, 0.0f, 1.0f);
    if (impl_->context) {
        impl_->bind();
        alListenerf(AL_GAIN, masterVolume_);
    }
}

// Pausing gives voices back and saves each position; resuming starts new voices from there. The
// flag is set before the loop because startMain and startOneShot refuse to run while it is true.
void AudioService::setPaused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    if (!impl_->context) return;
    impl_->bind();
    for (auto* s : sources_) {
        // A source paused on its own has already given up its voices and must stay quiet when the
        // service resumes.
        if (s->paused_) continue;
        if (paused) {
            stopVoices(*s, true);
        } else {
            if (s->playing_) startMain(*s);
            for (size_t i = 0; i < s->oneShots_.size(); ++i) startOneShot(*s, i);
        }
    }
}

int AudioService::renderLoopback(std::span<float> out) {
    if (impl_->output != AudioOutput::Loopback) return 0;
    impl_->bind();
    // Each frame is a left and a right float, so a span of 1024 floats takes 512 frames.
    int frames = int(out.size() / 2);
    if (frames > 0) impl_->renderSamples(impl_->device, out.data(), frames);
    return frames;
}

void AudioService::addSource(AudioSource& s) {
    if (s.registered_) return;
    s.registered_ = true;
    // The source remembers its slot so that removeSource needs no search.
    s.index_ = sources_.size();
    sources_.push_back(&s);
}

void AudioService::removeSource(AudioSource& s) {
    if (!s.registered_) return;
    // Voices go back to the pool while the source's indices to them are still known.
    stopVoices(s, true);
    size_t i = s.index_;
    if (i < sources_.size() && sources_[i] == &s) {
        // Fills the gap with the last entry, so order is not kept: removing A from [A, B, C]
        // leaves [C, B] with C's index set to 0. If the source is itself last, it is assigned to
        // itself and popped.
        sources_[i] = sources_.back();
        sources_[i]->index_ = i;
        sources_.pop_back();
    }
    s.registered_ = false;
}

void AudioService::addListener(AudioListener& l) {
    // Prevents a duplicate entry and moves a listener added again to the back, where it becomes
    // the active one.
    removeListener(l);
    listeners_.push_back(&l);
    l.service_ = this;
}

void AudioService::removeListener(AudioListener& l) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), &l), listeners_.end());
    l.service_ = nullptr;
}

// Silent playback: the clock of every sound runs on the frame's real duration.
void AudioService::advance(AudioSource& s, float dt) {
    // Pitch scales the clock as it would the sound: 0.02 s at pitch 2 moves 0.04 s through the
    // clip.
    float step = dt * s.pitch_;
    if (s.playing_ && s.voice_ < 0) {
        float len = clipLength(s.clip_);
        s.time_ += step;
        // Covers a missing clip as well as an empty one, and keeps fmod from dividing by zero.
        if (len <= 0) {
            s.playing_ = false;
            s.time_ = 0;
        } else if (s.time_ >= len) {
            if (s.loop_) {
                // Keeps the overshoot: 2.3 s in a looping clip of 2 s carries on at 0.3 s.
                s.time_ = std::fmod(s.time_, len);
            } else {
                s.playing_ = false;
                s.time_ = 0;
            }
        }
    }
    for (auto& o : s.oneShots_) {
        // One-shots simply run past their length; beginFrame drops them once they have.
        if (o.voice < 0) o.time += step;
    }
}

void AudioService::sync(AudioSource& s, float dt) {
    // Sounds without a voice (none free, or started while paused) keep time like silent ones.
    advance(s, dt);
    if (s.voice_ >= 0) {
        // A voice that ended by itself ends playback, and time returns to 0 so that the next
        // play() starts at the beginning.
        if (impl_->finished(s.voice_)) {
            impl_->releaseVoice(s.voice_);
            s.voice_ = -1;
            s.playing_ = false;
            s.time_ = 0;
        } else {
            s.time_ = impl_->offset(s.voice_);
        }
    }
    for (auto& o : s.oneShots_) {
        if (o.voice >= 0 && impl_->finished(o.voice)) {
            impl_->releaseVoice(o.voice);
            o.voice = -1;
            // Full length marks the one-shot as done, so it is not restarted below and beginFrame
            // erases it.
            o.time = clipLength(o.clip);
        } else if (o.voice >= 0) {
            o.time = impl_->offset(o.voice);
        }
    }
    // Retries every frame for sounds still waiting. One that waited 0.5 s at pitch 1 enters at 0.5
    // s, in step with where it would have been.
    if (s.playing_ && s.voice_ < 0) startMain(s);
    for (size_t i = 0; i < s.oneShots_.size(); ++i) startOneShot(s, i);
}

void AudioService::beginFrame(World& world) {
    float dt = world.time().unscaledDeltaTime;
    // Kept for pushParameters, which turns changes of position into velocities.
    frameDt_ = dt;
    impl_->bind();
    if (!paused_) {
        for (size_t i = 0; i < sources_.size(); ++i) {
            AudioSource& s = *sources_[i];
            if (s.paused_) continue;
            if (impl_->context) {
                sync(s, dt);
            } else {
                advance(s, dt);
            }
            auto& shots = s.oneShots_;
            // Requires both no voice and a full clock, so a one-shot merely waiting for a voice is
            // kept.
            shots.erase(std::remove_if(
                            shots.begin(), shots.end(),
                            [](const AudioSource::OneShot& o) { return o.voice < 0 && o.time >= clipLength(o.clip); }),
                        shots.end());
        }
    }
    if (impl_->context) impl_->pruneBuffers();
}

// Does nothing unless the main clip should sound and has no voice yet, so callers can use it
// freely. If no voice is free, playing_ stays true and sync tries again next frame.
void AudioService::startMain(AudioSource& s) {
    if (!impl_->context || paused_ || s.paused_ || !s.playing_ || s.voice_ >= 0 || !s.clip_) return;
    float len = s.clip_->length();
    if (s.time_ >= len) return;
    s.voice_ = impl_->start(s.clip_, s.time_, s.loop_);
    if (s.voice_ < 0) return;
    pushParameters(s);
    alSourcePlay(impl_->id(s.voice_));
}

void AudioService::startOneShot(AudioSource& s, size_t index) {
    auto& o = s.oneShots_[index];
    if (!impl_->context || paused_ || s.paused_ || o.voice >= 0 || o.time >= clipLength(o.clip)) return;
    o.voice = impl_->start(o.clip, o.time, false);
    if (o.voice < 0) return;
    // Sets this one-shot's gain and position before it is heard, refreshing the source's other
    // voices on the way.
    pushParameters(s);
    alSourcePlay(impl_->id(o.voice));
}

// Releases voices but leaves playing_ and the one-shot list alone, so the sounds can resume from
// their saved times. Without includeOneShots only the main clip stops and overlapping one-shots
// play on.
void AudioService::stopVoices(AudioSource& s, bool includeOneShots) {
    if (!impl_->context) return;
    impl_->bind();
    if (s.voice_ >= 0) {
        s.time_ = impl_->offset(s.voice_);
        impl_->releaseVoice(s.voice_);
        s.voice_ = -1;
    }
    if (!includeOneShots) return;
    for (auto& o : s.oneShots_) {
        if (o.voice < 0) continue;
        // A stopped source reports offset 0, which would make a finished one-shot play again on
        // resume; its full length is stored instead.
        o.time = impl_->finished(o.voice) ? clipLength(o.clip) : impl_->offset(o.voice);
        impl_->releaseVoice(o.voice);
        o.voice = -1;
    }
}

void AudioService::seekMain(AudioSource& s) {
    // Without a voice there is nothing to move: startMain begins at time_ when it gets one.
    if (!impl_->context || s.voice_ < 0) return;
    impl_->bind();
    alSourcef(impl_->id(s.voice_), AL_SEC_OFFSET, s.time_);
}

// Pausing returns the voices to the pool, so other sources can use them meanwhile. For a resume
// the caller must clear paused_ first, or startMain and startOneShot refuse.
void AudioService::pauseMain(AudioSource& s, bool pause) {
    if (!impl_->context) return;
    impl_->bind();
    if (pause) {
        stopVoices(s, true);
    } else {
        startMain(s);
        for (size_t i = 0; i < s.oneShots_.size(); ++i) startOneShot(s, i);
    }
}

void AudioService::pushParameters(AudioSource& s) {
    if (s.voice_ < 0 && std::none_of(s.oneShots_.begin(), s.oneShots_.end(), [](auto& o) { return o.voice >= 0; })) {
        return;
    }
    // The blend acts as a switch: 0.49 plays flat, 0.5 plays fully positioned.
    bool spatial = s.spatialBlend_ >= 0.5f;
    ALfloat pos[3] = {0, 0, 0};
    ALfloat vel[3] = {0, 0, 0};
    if (spatial) {
        Vec3 p = s.object().position();
        toAl(p, pos);
        float dt = frameDt_;
        Vec3 v{};
        // Moving 0.5 m in a frame of 0.02 s gives 25 m/s. Without an earlier position or with a
        // zero frame time the velocity stays zero.
        if (s.hasLastPosition_ && dt > 0) v = (p - s.lastPosition_) / dt;
        AudioListener* l = listener();
        // Subtracting the listener's motion makes the velocity relative, so a source moving
        // alongside the listener gets no Doppler shift.
        if (l && l->hasLastPosition_ && dt > 0) v -= (l->object().position() - l->lastPosition_) / dt;
        toAl(v * s.dopplerLevel_, vel);
    }
    auto apply = [&](ALuint id, float gain, bool loop) {
        alSourcef(id, AL_GAIN, gain);
        alSourcef(id, AL_PITCH, s.pitch_);
        alSourcei(id, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
        // A flat sound sits at the origin relative to the listener with no rolloff, so neither
        // distance nor direction changes it.
        alSourcei(id, AL_SOURCE_RELATIVE, spatial ? AL_FALSE : AL_TRUE);
        alSourcefv(id, AL_POSITION, pos);
        alSourcefv(id, AL_VELOCITY, vel);
        // Under the inverse clamped model, a minimum of 1 m gives full gain up to 1 m and a
        // quarter at 4 m; beyond the maximum the gain stops falling.
        alSourcef(id, AL_REFERENCE_DISTANCE, s.minDistance_);
        alSourcef(id, AL_MAX_DISTANCE, s.maxDistance_);
        alSourcef(id, AL_ROLLOFF_FACTOR, spatial ? 1.0f : 0.0f);
    };
    if (s.voice_ >= 0) apply(impl_->id(s.voice_), s.volume_, s.loop_);
    for (auto& o : s.oneShots_) {
        if (o.voice >= 0) apply(impl_->id(o.voice), s.volume_ * o.volumeScale, false);
    }
}

void AudioService::placeListener() {
    ALfloat pos[3] = {0, 0, 0};
    // Forward, then up. Used when there is no listener, these values match an unrotated one at the
    // origin after the z flip.
    ALfloat orient[6] = {0, 0, -1, 0, 1, 0};
    if (AudioListener* l = listener()) {
        SceneObject& o = l->object();
        toAl(o.position(), pos);
        toAl(o.forward(), orient);
        toAl(o.up(), orient + 3);
    }
    alListenerfv(AL_POSITION, pos);
    alListenerfv(AL_ORIENTATION, orient);
    alListener3f(AL_VELOCITY, 0, 0, 0);  // folded into each source, so every source has its own level
    alListenerf(AL_GAIN, masterVolume_);
}

void AudioService::render(World&) {
    if (impl_->context) {
        impl_->bind();
        placeListener();
        for (auto* s : sources_) pushParameters(*s);
    }
    // Positions are stored after the parameters were pushed; doing it earlier would make every
    // measured velocity zero.
    for (auto* s : sources_) {
        if (s->spatialBlend_ >= 0.5f) {
            s->lastPosition_ = s->object().position();
            s->hasLastPosition_ = true;
        }
    }
    if (AudioListener* l = listener()) {
        l->lastPosition_ = l->object().position();
        l->hasLastPosition_ = true;
    }
}

// ---------------------------------------------------------------- source

AudioSource::~AudioSource() {
    if (registered_ && service_) service_->removeSource(*this);
}

// Looks the service up on first need and caches it. A failed lookup is repeated on the next call,
// but the warning appears once per source.
AudioService* AudioSource::service() {
    if (!service_) {
        service_ = world().service<AudioService>();
        if (!service_ && !warnedNoService_) {
            Log::warning("Sound source on {} has no sound service; it stays silent", object().name);
            warnedNoService_ = true;
        }
    }
    return service_;
}

bool AudioSource::usable(const char* what) {
    if (!service()) return false;
    if (!enabled() || !object().activeInHierarchy()) {
        Log::warning("Cannot {} a disabled sound source on {}", what, object().name);
        return false;
    }
    return true;
}

void AudioSource::onEnable() {
    if (AudioService* s = service()) {
        s->addSource(*this);
        // Applies each time the source is enabled, since onDisable clears playing_.
        if (playOnAwake_ && clip_ && !playing_) play();
    }
}

void AudioSource::onDisable() {
    // A disabled source falls silent and forgets what it played.
    if (service_) service_->removeSource(*this);
    // The state is cleared only after removeSource, which needs the one-shot list to release
    // voices and writes positions into time_.
    playing_ = false;
    paused_ = false;
    time_ = 0;
    oneShots_.clear();
}

void AudioSource::onDestroy() { onDisable(); }

void AudioSource::setClip(AudioClipRef clip) {
    if (clip == clip_) return;
    if (playing_) {
        // Only the main clip is replaced, so one-shots continue. The reset of time_ has to follow,
        // because stopVoices stores the old position there.
        if (service_) service_->stopVoices(*this, false);
        playing_ = false;
    }
    time_ = 0;
    clip_ = std::move(clip);
}

// Restarts from the beginning if already playing, even when paused; otherwise starts at time_, so
// setTime(2) before play() begins two seconds in. It also ends a pause, which is why waiting
// one-shots are started at the end.
void AudioSource::play() {
    if (!usable("play")) return;
    if (!clip_) {
        Log::warning("Sound source on {} has no clip to play", object().name);
        return;
    }
    service_->addSource(*this);
    if (playing_) {
        service_->stopVoices(*this, false);
        time_ = 0;
    }
    float len = clip_->length();
    // A position at the very end, which setTime allows, wraps to the start instead of leaving
    // nothing to play.
    if (time_ >= len) time_ = loop_ && len > 0 ? std::fmod(time_, len) : 0;
    playing_ = len > 0;
    paused_ = false;
    service_->startMain(*this);
    for (size_t i = 0; i < oneShots_.size(); ++i) service_->startOneShot(*this, i);
}

void AudioSource::playOneShot(AudioClipRef clip, float volumeScale) {
    if (!usable("play")) return;
    if (!clip) {
        Log::warning("Sound source on {} was asked to play no clip", object().name);
        return;
    }
    if (!std::isfinite(volumeScale) || volumeScale < 0) {
        Log::warning("Sound on {}: volume factor {} taken as 1", object().name, volumeScale);
        volumeScale = 1;
    }
    // An empty clip would be finished before it started, so it is not queued.
    if (clip->length() <= 0) return;
    service_->addSource(*this);
    // Queued with voice -1, so if the source is paused or no voice is free, the shot waits in the
    // list for a later attempt.
    oneShots_.push_back({std::move(clip), volumeScale, 0.0f, -1});
    service_->startOneShot(*this, oneShots_.size() - 1);
}

void AudioSource::stop() {
    if (service_) service_->stopVoices(*this, true);
    playing_ = false;
    paused_ = false;
    time_ = 0;
    oneShots_.clear();
}

void AudioSource::pause() {
    // With nothing playing the call is ignored, so a later sound does not begin paused.
    if (paused_ || (!playing_ && oneShots_.empty())) return;
    paused_ = true;
    if (service_) service_->pauseMain(*this, true);
}

void AudioSource::unpause() {
    if (!paused_) return;
    // Must be cleared before pauseMain, since starting a voice is refused while it is set.
    paused_ = false;
    if (service_) service_->pauseMain(*this, false);
}

// Also true for sounds running without a voice, and while the whole service is paused.
bool AudioSource::isPlaying() const { return !paused_ && (playing_ || !oneShots_.empty()); }

void AudioSource::setTime(float seconds) {
    if (!std::isfinite(seconds)) {
        Log::warning("Sound source on {}: playback time {} ignored", object().name, seconds);
        return;
    }
    float len = clipLength(clip_);
    // The length is 0 without a clip, so the time becomes 0 as well.
    time_ = std::clamp(seconds, 0.0f, len);
    // Seeking to the end of a clip that does not loop counts as finishing it, and stop() ends the
    // one-shots too.
    if (playing_ && time_ >= len && !loop_) {
        stop();
        return;
    }
    if (playing_ && service_) service_->seekMain(*this);
}

namespace {
// Rejects NaN and infinities before the setters clamp. Accepted values reach voices already
// playing at the next render.
bool checkedValue(const SceneObject& o, const char* what, float v) {
    if (std::isfinite(v)) return true;
    Log::warning("Sound source on {}: {} {} ignored", o.name, what, v);
    return false;
}
}  // namespace

void AudioSource::setVolume(float volume) {
    if (checkedValue(object(), "volume", volume)) volume_ = std::clamp(volume, 0.0f, 1.0f);
}
void AudioSource::setPitch(float pitch) {
    // The lower limit keeps pitch positive, so the silent clock always moves forward.
    if (checkedValue(object(), "pitch", pitch)) pitch_ = std::clamp(pitch, 0.01f, 8.0f);
}
void AudioSource::setLoop(bool loop) { loop_ = loop; }
void AudioSource::setSpatialBlend(float blend) {
    if (checkedValue(object(), "spatial blend", blend)) spatialBlend_ = std::clamp(blend, 0.0f, 1.0f);
}
void AudioSource::setMinDistance(float metres) {
    if (checkedValue(object(), "minimum distance", metres)) minDistance_ = std::max(0.01f, metres);
    // Keeps minimum no greater than maximum: a minimum of 5 with a maximum of 3 raises the maximum
    // to 5.
    maxDistance_ = std::max(maxDistance_, minDistance_);
}
void AudioSource::setMaxDistance(float metres) {
    // Here the minimum wins instead: asking for 2 with a minimum of 5 gives 5.
    if (checkedValue(object(), "maximum distance", metres)) maxDistance_ = std::max(minDistance_, metres);
}
void AudioSource::setDopplerLevel(float level) {
    if (checkedValue(object(), "Doppler level", level)) dopplerLevel_ = std::clamp(level, 0.0f, 5.0f);
}

// ---------------------------------------------------------------- listener

AudioListener::~AudioListener() {
    if (service_) service_->removeListener(*this);
}

void AudioListener::onEnable() {
    if (auto* s = world().service<AudioService>()) {
        s->addListener(*this);
        // The position from before it was disabled is stale, and using it would give one frame of
        // huge Doppler velocity.
        hasLastPosition_ = false;
    } else {
        Log::warning("Sound listener on {} has no sound service", object().name);
    }
}

void AudioListener::onDisable() {
    if (service_) service_->removeListener(*this);
}

}  // namespace engine
