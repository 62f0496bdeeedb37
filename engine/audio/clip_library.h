#pragma once
// Sound clips made at start (see synth.h) and looked up by name. The game fills a library with
// its own recipes; scene builders take clips from it and hand them to sources and sound boards.

#include "engine/audio/audio_clip.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class ClipLibrary {
public:
    // An empty library whose clips are made at `sampleRate` (22050 keeps memory small on phones).
    explicit ClipLibrary(int sampleRate = 22050);

    // Adds (or replaces) the clip `name`; `loop` marks a clip made to repeat without a seam.
    void add(std::string_view name, std::vector<float> samples, bool loop = false);

    // Null (and a warning naming it) for an unknown name.
    AudioClipRef get(std::string_view name) const;
    bool contains(std::string_view name) const;
    std::vector<std::string> names() const;
    // Clips added as loops.
    bool isLoop(std::string_view name) const;
    int sampleRate() const { return sampleRate_; }
    size_t size() const { return clips_.size(); }

private:
    int sampleRate_;
    std::map<std::string, AudioClipRef, std::less<>> clips_;
    std::map<std::string, bool, std::less<>> loops_;
};

}  // namespace engine
