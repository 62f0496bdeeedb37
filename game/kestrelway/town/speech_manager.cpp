/*
 * Runs the town's speech bubble with two routines, one typing the line and one hiding the panel,
 * while update watches the time and the hero's distance. Show_Speach restarts both routines, so a
 * new line replaces one still being typed.
 */
#include "game/kestrelway/town/speech_manager.h"

#include "engine/core/single_instance.h"
#include "engine/core/world.h"
#include "engine/ui/text.h"
#include "game/kestrelway/town/civilian_controller.h"

#include <cmath>

namespace Kestrelway {

namespace {

// Byte length of the first `letters` letters of a UTF-8 line (a letter is never cut in half).
size_t prefixBytes(const std::string& s, size_t letters) {
    size_t i = 0;
    while (i < s.size() && letters > 0) {
        // Takes the lead byte, then the continuation bytes that belong to it: in "éa" one letter
        // is 2 bytes and two letters are 3.
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
        --letters;
    }
    return i;
}

// Counts the bytes that are not continuation bytes, the same rule prefixBytes follows, so asking
// it for this many letters gives the whole line.
size_t letterCount(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80 ? 1 : 0;
    return n;
}

}  // namespace

void SpeechManager::awake() { engine::setInstance(instance, *this); }

bool SpeechManager::IsShown() const {
    engine::SceneObject* panel = Panel_Speech.get();
    return panel && panel->activeSelf();
}

void SpeechManager::hide() {
    if (engine::SceneObject* panel = Panel_Speech.get()) panel->setActive(false);
}

void SpeechManager::Show_Speach(const std::string& speech, const std::string& speaker,
                                engine::SceneObject* speakerObject) {
    LastSpeakerObject = speakerObject ? speakerObject->ref() : engine::Ref<engine::SceneObject>{};
    if (engine::Text* t = Text_Speaker.get()) t->text = speaker;
    if (engine::Text* t = Text_SpeechText.get()) t->text.clear();
    // Left running, the old routine would go on writing its own line into the same text.
    if (lastRoutine) stopRoutine(lastRoutine);
    lastRoutine = startRoutine(ShowText(speech));
    if (engine::SceneObject* panel = Panel_Speech.get()) panel->setActive(true);
    if (hideSpeech) stopRoutine(hideSpeech);
    // Without this, update could measure the new line against an old time and hide it at once.
    lastTimePressE = static_cast<float>(world().time().time);
    hideSpeech = startRoutine(HidetheSpeech());
}

// The line is taken by value because the routine goes on after the caller's string may be gone.
engine::Routine SpeechManager::ShowText(std::string speech) {
    // Letters come at a steady 50 a second whatever the frame rate: each frame shows as many
    // as the time since the start allows, so a slow frame never slows the typing down.
    const size_t total = letterCount(speech);
    const double begun = world().time().time;
    size_t shown = 0;
    while (shown < total) {
        co_await engine::NextFrame{};
        const double elapsed = world().time().time - begun;
        // After 0.1 seconds five letters are due; the small addition keeps a quotient just under 5
        // from being floored to 4.
        const size_t due = std::min(total, static_cast<size_t>(std::floor(elapsed / kSecondsPerLetter + 1e-4)));
        if (due == shown) continue;
        shown = due;
        if (engine::Text* t = Text_SpeechText.get()) t->text = speech.substr(0, prefixBytes(speech, shown));
    }
}

engine::Routine SpeechManager::HidetheSpeech() {
    co_await engine::WaitSeconds{kSpeechShownSeconds};
    hide();
}

void SpeechManager::update() {
    const float now = static_cast<float>(world().time().time);
    const bool shown = IsShown();
    if (!shown && HooksOr(hooks).InteractKeyReleased()) lastTimePressE = now;
    if (shown && now - lastTimePressE > kSpeechShownSeconds) hide();

    engine::SceneObject* speaker = LastSpeakerObject.get();
    // Looks at most twice a second, and asks IsShown again because the timeout above may just have
    // hidden the panel.
    if (now - lastTimeCheckSpeaker > 0.5f && IsShown() && speaker) {
        lastTimeCheckSpeaker = now;
        engine::SceneObject* hero = hero_.find(world());
        if (hero && engine::Vec3::distance(hero->position(), speaker->position()) > kWalkAwayDistance) {
            hide();
            if (auto* civilian = speaker->getComponent<CivilianController>()) civilian->GoSomewhere();
            LastSpeakerObject.reset();
        }
    }
}

}  // namespace Kestrelway
