#pragma once
// Sound: AudioService mixes through OpenAL Soft; AudioSource components play clips at their
// object's position and an AudioListener (on the camera object) hears them.
//
// Every source keeps its own state (playing, paused, playback time, one-shots) so the game reads
// the same answers with or without a sound device. Without one the service runs silent and
// advances playback by each frame's real duration: sound plays in real time, so a time scale of 0
// does not stop it; pausing all sound is an explicit call (a pause menu does both).

#include "engine/audio/audio_clip.h"
#include "engine/core/object.h"
#include "engine/core/service.h"

#include <memory>
#include <span>
#include <vector>

namespace engine {

class AudioSource;
class AudioListener;

enum class AudioOutput {
    Automatic,  // the default device; silent when there is none (or only OpenAL's null output)
    Device,     // the default device even if it is the null output; silent if it cannot open
    Loopback,   // mixed only on request through renderLoopback (tests, offline rendering)
    Silent,     // no OpenAL at all
};

struct AudioSettings {
    AudioOutput output = AudioOutput::Automatic;
    int loopbackSampleRate = 44100;
    // Mixer voices shared by all sources (each playing clip and one-shot takes one). Sounds that
    // find none stay tracked and become audible when a voice frees up.
    int maxVoices = 128;
};

class AudioService : public Service {
public:
    explicit AudioService(AudioSettings settings = {});
    ~AudioService() override;
    AudioService(const AudioService&) = delete;
    AudioService& operator=(const AudioService&) = delete;

    int order() const override { return 100; }
    void beginFrame(World& world) override;
    void render(World& world) override;

    // What actually runs: Device, Loopback or Silent.
    AudioOutput output() const;
    bool audible() const { return output() != AudioOutput::Silent; }
    int sampleRate() const;

    // 0..1 over everything (the sound switch).
    void setMasterVolume(float volume);
    float masterVolume() const;
    // Freezes every source where it is; sources started while paused wait for the resume.
    void setPaused(bool paused);
    bool paused() const;

    // Loopback only: mixes interleaved stereo float frames (left, right) into `out` and returns
    // the number of frames written (0 for any other output).
    int renderLoopback(std::span<float> out);

    const std::vector<AudioSource*>& sources() const { return sources_; }
    AudioListener* listener() const;
    int voicesInUse() const;

    // Used by the components.
    void addSource(AudioSource& source);
    void removeSource(AudioSource& source);
    void addListener(AudioListener& listener);
    void removeListener(AudioListener& listener);

private:
    friend class AudioSource;
    struct Impl;

    void advance(AudioSource& s, float dt);
    void sync(AudioSource& s, float dt);
    void startMain(AudioSource& s);
    void startOneShot(AudioSource& s, size_t index);
    void stopVoices(AudioSource& s, bool includeOneShots);
    void pushParameters(AudioSource& s);
    void seekMain(AudioSource& s);
    void pauseMain(AudioSource& s, bool pause);
    void placeListener();

    std::unique_ptr<Impl> impl_;
    std::vector<AudioSource*> sources_;
    std::vector<AudioListener*> listeners_;
    float masterVolume_ = 1;
    float frameDt_ = 0;
    bool paused_ = false;
};

class AudioSource : public Component {
public:
    AudioSource() = default;
    explicit AudioSource(AudioClipRef clip) : clip_(std::move(clip)) {}
    ~AudioSource() override;

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    // Changing the clip stops it (one-shots play on).
    void setClip(AudioClipRef clip);
    const AudioClipRef& clip() const { return clip_; }

    // Plays the clip from the time set while stopped (0 otherwise); restarts it if it plays.
    void play();
    // Plays `clip` once on top of whatever this source plays, with volume x volumeScale.
    void playOneShot(AudioClipRef clip, float volumeScale = 1.0f);
    // Stops the clip and every one-shot.
    void stop();
    void pause();
    void unpause();
    // True while the clip or any one-shot plays (not while paused).
    bool isPlaying() const;
    bool isPaused() const { return paused_; }
    int oneShotsPlaying() const { return int(oneShots_.size()); }

    // Playback time of the clip in seconds. Set while stopped, it is where the next play starts.
    float time() const { return time_; }
    void setTime(float seconds);

    float volume() const { return volume_; }
    void setVolume(float volume);  // 0..1
    float pitch() const { return pitch_; }
    void setPitch(float pitch);  // 0.01..8; also speeds up the playback time
    bool loop() const { return loop_; }
    void setLoop(bool loop);
    // Starts playing whenever the component is enabled (also when first created).
    bool playOnAwake() const { return playOnAwake_; }
    void setPlayOnAwake(bool value) { playOnAwake_ = value; }
    // 0: heard the same everywhere (2D); 1: placed at the object (3D). Half or more counts as 3D.
    float spatialBlend() const { return spatialBlend_; }
    void setSpatialBlend(float blend);
    // Full volume up to minDistance, then falling as minDistance / distance, no further past
    // maxDistance.
    float minDistance() const { return minDistance_; }
    void setMinDistance(float metres);
    float maxDistance() const { return maxDistance_; }
    void setMaxDistance(float metres);
    // 0: no Doppler shift; 1: physical.
    float dopplerLevel() const { return dopplerLevel_; }
    void setDopplerLevel(float level);

private:
    friend class AudioService;
    struct OneShot {
        AudioClipRef clip;
        float volumeScale = 1;
        float time = 0;
        int voice = -1;
    };

    AudioService* service();
    bool usable(const char* what);

    AudioClipRef clip_;
    bool playing_ = false;  // the clip (not the one-shots) is under way, possibly paused
    bool paused_ = false;
    float time_ = 0;
    std::vector<OneShot> oneShots_;
    int voice_ = -1;
    float volume_ = 1;
    float pitch_ = 1;
    float spatialBlend_ = 0;
    float minDistance_ = 1;
    float maxDistance_ = 500;
    float dopplerLevel_ = 1;
    bool loop_ = false;
    bool playOnAwake_ = false;
    bool registered_ = false;
    bool warnedNoService_ = false;
    bool hasLastPosition_ = false;
    size_t index_ = 0;
    Vec3 lastPosition_{};
    AudioService* service_ = nullptr;
};

// Hears for the player; the service places OpenAL's listener at the most recently enabled one.
class AudioListener : public Component {
public:
    ~AudioListener() override;
    void onEnable() override;
    void onDisable() override;

private:
    friend class AudioService;
    AudioService* service_ = nullptr;
    Vec3 lastPosition_{};
    bool hasLastPosition_ = false;
};

}  // namespace engine
