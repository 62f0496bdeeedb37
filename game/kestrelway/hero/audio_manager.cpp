/*
 * Plays the game's sounds through one shared audio source. LoadSynthesizedClips fills the clip
 * fields, most from the asset library and the warning from MakeWarningChime. Single events go
 * through oneShot, while the cleaning, repairing and building sounds go through workSound, which
 * waits until the source is idle, and end through stopSource.
 */
#include "game/kestrelway/hero/audio_manager.h"

#include "engine/audio/audio.h"
#include "engine/audio/clip_library.h"
#include "engine/audio/synth.h"
#include "engine/core/random.h"
#include "engine/core/single_instance.h"
#include "engine/core/world.h"
#include "game/common/game_assets.h"

namespace Kestrelway {

void AudioManager::registerOperations(engine::OperationTableBuilder<AudioManager>& ops) {
    ops.add("Stop_Audio_Cleaning", &AudioManager::Stop_Audio_Cleaning);
    ops.add("Stop_Audio_Reparing", &AudioManager::Stop_Audio_Reparing);
    ops.add("Stop_Audio_Building", &AudioManager::Stop_Audio_Building);
    ops.add("Play_ObjectiveCompleted", &AudioManager::Play_ObjectiveCompleted);
    ops.add("Play_ObjectiveAssigned", &AudioManager::Play_ObjectiveAssigned);
    ops.add("Play_audioClip_Coin", &AudioManager::Play_audioClip_Coin);
    ops.add("Play_Item_Grab", &AudioManager::Play_Item_Grab);
}

void AudioManager::awake() { engine::setInstance(Instance, *this); }

void AudioManager::start() {
    // A source on this object replaces one assigned earlier; without one, the assigned source
    // stays.
    if (auto* own = object().getComponent<engine::AudioSource>()) audioSource = own;
    // Each sound must be heard after the one before, so the board never loops its clip.
    if (audioSource) audioSource->setLoop(false);
}

// Has to run before the sounds are wanted, since oneShot passes over an empty clip in silence.
void AudioManager::LoadSynthesizedClips(engine::World& world) {
    game::GameAssets& assets = game::GameAssets::of(world);
    namespace c = game::clips;
    Door_Wooden_Open = assets.clip(c::kDoorOpen);
    Door_Close = assets.clip(c::kDoorClose);
    Door_TryOpen = assets.clip(c::kDoorRattle);
    Door_UnLock = assets.clip(c::kDoorUnlock);
    Item_Grab = assets.clip(c::kItemGrab);
    Audio_Breathing = assets.clip(c::kBreathing);
    Note_Reading = assets.clip(c::kNoteReading);
    Item_Close = assets.clip(c::kItemClose);
    Audio_Jump = assets.clip(c::kJump);
    Audio_Cabinet_Open = assets.clip(c::kCabinetOpen);
    Audio_Drawer_Open = assets.clip(c::kDrawerOpen);
    audioClip_ObjectiveCompleted = assets.clip(c::kTaskCompleted);
    audioClip_ObjectiveAssigned = assets.clip(c::kTaskAssigned);
    audioClip_Cleaning = assets.clip(c::kToolCleaning);
    audioClip_Reparing = assets.clip(c::kToolRepairing);
    audioClip_Building = assets.clip(c::kToolBuilding);
    audioClip_PaperCrease = {assets.clip(c::kPaperCrease1), assets.clip(c::kPaperCrease2),
                             assets.clip(c::kPaperCrease3)};
    audioClip_Coin = assets.clip(c::kCoin);
    audioClip_Eat = assets.clip(c::kEat);
    audioClip_Drink = assets.clip(c::kDrink);
    audioClip_Mana = assets.clip(c::kExperience);
    Audio_PressAndHoldMaintainDone = assets.clip(c::kMaintainDone);
    // Built at the clip library's own sample rate, so the chime matches the clips around it.
    audioClip_Warning = MakeWarningChime(assets.clips().sampleRate());
}

engine::AudioClipRef AudioManager::MakeWarningChime(int rate) {
    namespace s = engine::synth;
    // Two soft falling notes with a wooden knock under them: "not like that".
    s::Buffer b = s::makeBuffer(rate, 0.55f);
    // The partials lie at 1, 2 and 3 times 740 and grow weaker, so they are heard as one note and
    // not as a chord.
    s::addPartials(b, rate, 0.0f, {{740, 0.5f, 0.12f}, {1480, 0.15f, 0.06f}, {2220, 0.05f, 0.04f}});
    // Starts 0.16 seconds in, at about three quarters of the first note's frequency, which makes
    // the fall.
    s::addPartials(b, rate, 0.16f, {{554, 0.55f, 0.16f}, {1108, 0.16f, 0.08f}, {1662, 0.05f, 0.05f}});
    // The fixed seed makes the knock's noise come out the same every time the chime is built.
    s::Rng rng(0x5eed1);
    s::addNoiseBurst(b, rate, 0.0f, 0.2f, 0.001f, 0.02f, s::Biquad(s::Biquad::Type::BandPass, rate, 900, 1.2f), rng);
    // The level is set after everything is mixed, because the notes and the knock add up. The fade
    // comes last, so the finished clip starts and ends without a click.
    s::normalize(b, 0.7f);
    s::fadeEdges(b, rate, 0.002f, 0.05f);
    return engine::AudioClip::fromFloat("warning", rate, std::move(b));
}

bool AudioManager::IsPlaying() const { return audioSource && audioSource->isPlaying(); }

void AudioManager::oneShot(const engine::AudioClipRef& clip, float volume) {
    if (audioSource && clip) audioSource->playOneShot(clip, volume);
}

// Can be called over and over while the work goes on: a busy source is left alone, and the first
// call after the clip has ended starts it again. The clip is changed only on an idle source, so
// one work sound does not cut off another.
void AudioManager::workSound(const engine::AudioClipRef& clip) {
    engine::AudioSource* source = audioSource.get();
    if (!source || source->isPlaying()) return;
    source->setClip(clip);
    source->play();
}

// The three Stop functions all end here, and as the work sounds share one source, each of them
// stops whichever is playing.
void AudioManager::stopSource() {
    if (audioSource) audioSource->stop();
}

// These four pass half volume; the other sounds take the default of oneShot.
void AudioManager::Play_audioClip_Coin() { oneShot(audioClip_Coin, 0.5f); }
void AudioManager::Play_audioClip_Mana() { oneShot(audioClip_Mana, 0.5f); }
void AudioManager::Play_audioClip_Eat() { oneShot(audioClip_Eat, 0.5f); }
void AudioManager::Play_audioClip_Drink() { oneShot(audioClip_Drink, 0.5f); }
void AudioManager::Play_audioClip_PaperCrease() {
    // An empty list would leave no valid index to draw.
    if (audioClip_PaperCrease.empty()) return;
    // Relies on range leaving out its upper end: with three clips the index is 0, 1 or 2.
    oneShot(audioClip_PaperCrease[size_t(engine::Random::range(0, int(audioClip_PaperCrease.size())))]);
}
void AudioManager::Play_Audio_Cleaning() { workSound(audioClip_Cleaning); }
void AudioManager::Play_Audio_Reparing() { workSound(audioClip_Reparing); }
void AudioManager::Play_Audio_Building() { workSound(audioClip_Building); }
void AudioManager::Stop_Audio_Cleaning() { stopSource(); }
void AudioManager::Stop_Audio_Reparing() { stopSource(); }
void AudioManager::Stop_Audio_Building() { stopSource(); }
void AudioManager::Play_ObjectiveCompleted() { oneShot(audioClip_ObjectiveCompleted); }
void AudioManager::Play_ObjectiveAssigned() { oneShot(audioClip_ObjectiveAssigned); }
void AudioManager::Play_Audio_PressAndHoldMaintainDone() { oneShot(Audio_PressAndHoldMaintainDone); }
void AudioManager::Play_Jump() {
    // The source is shared, so a pitch set on it elsewhere would carry over into the jump; it
    // stays at 1 afterwards.
    if (audioSource) audioSource->setPitch(1);
    oneShot(Audio_Jump);
}
void AudioManager::Play_Audio_Cabinet_Open() { oneShot(Audio_Cabinet_Open); }
void AudioManager::Play_Audio_Drawer_Open() { oneShot(Audio_Drawer_Open); }
void AudioManager::Play_Door_Wooden_Open() { oneShot(Door_Wooden_Open); }
void AudioManager::Play_Door_Close() { oneShot(Door_Close); }
void AudioManager::Play_Door_UnLock() { oneShot(Door_UnLock); }
void AudioManager::Play_Door_TryOpen() { oneShot(Door_TryOpen); }
void AudioManager::Play_Audio_Breathing() { oneShot(Audio_Breathing); }
void AudioManager::Play_Note_Reading() { oneShot(Note_Reading); }
void AudioManager::Play_Item_Close() { oneShot(Item_Close); }
void AudioManager::Play_Item_Grab() { oneShot(Item_Grab); }
void AudioManager::Play_Warning() { oneShot(audioClip_Warning); }

}  // namespace Kestrelway
