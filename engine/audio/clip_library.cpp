/*
 * Keeps finished clips by name, with a parallel map for their loop flags; add writes both under
 * one key. Each clip is stamped with the library's clamped rate, so samples must be generated at
 * sampleRate().
 */
#include "engine/audio/clip_library.h"

#include "engine/core/log.h"

#include <algorithm>

namespace engine {

ClipLibrary::ClipLibrary(int sampleRate) : sampleRate_(std::clamp(sampleRate, 8000, 96000)) {}

void ClipLibrary::add(std::string_view name, std::vector<float> samples, bool loop) {
    std::string key(name);
    // Replacing a name only swaps the map's reference; whoever holds the old clip keeps it alive.
    clips_[key] = AudioClip::fromFloat(key, sampleRate_, std::move(samples));
    loops_[key] = loop;
}

AudioClipRef ClipLibrary::get(std::string_view name) const {
    auto it = clips_.find(name);
    if (it == clips_.end()) {
        Log::warning("No sound clip named '{}'", name);
        return nullptr;
    }
    return it->second;
}

bool ClipLibrary::contains(std::string_view name) const { return clips_.find(name) != clips_.end(); }

std::vector<std::string> ClipLibrary::names() const {
    std::vector<std::string> out;
    for (const auto& [k, v] : clips_) out.push_back(k);
    return out;
}

bool ClipLibrary::isLoop(std::string_view name) const {
    auto it = loops_.find(name);
    return it != loops_.end() && it->second;
}

}  // namespace engine
