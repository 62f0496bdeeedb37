#pragma once
// Town life's sound board: one main source and one named operation per sound. One-shots play on
// top of whatever the source plays; the tools' work sounds start only while the source is idle,
// so a press-and-hold gives one unbroken sound.

#include "engine/audio/audio_clip.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"

#include <vector>

namespace engine {
class AudioSource;
class World;
}  // namespace engine

namespace Kestrelway {

class AudioManager : public engine::Component {
public:
    static inline engine::Ref<AudioManager> Instance;

    static void registerOperations(engine::OperationTableBuilder<AudioManager>& ops);

    void awake() override;
    void start() override;

    // Every clip below, synthesized (the warning chime is town life's own).
    void LoadSynthesizedClips(engine::World& world);

    bool IsPlaying() const;

    void Play_audioClip_Coin();
    void Play_audioClip_Mana();
    void Play_audioClip_Eat();
    void Play_audioClip_Drink();
    void Play_audioClip_PaperCrease();
    void Play_Audio_Cleaning();
    void Play_Audio_Reparing();
    void Play_Audio_Building();
    void Stop_Audio_Cleaning();
    void Stop_Audio_Reparing();
    void Stop_Audio_Building();
    void Play_ObjectiveCompleted();
    void Play_ObjectiveAssigned();
    void Play_Audio_PressAndHoldMaintainDone();
    void Play_Jump();
    void Play_Audio_Cabinet_Open();
    void Play_Audio_Drawer_Open();
    void Play_Door_Wooden_Open();
    void Play_Door_Close();
    void Play_Door_UnLock();
    void Play_Door_TryOpen();
    void Play_Audio_Breathing();
    void Play_Note_Reading();
    void Play_Item_Close();
    void Play_Item_Grab();
    // The screen's warning panel comes with it.
    void Play_Warning();

    engine::Ref<engine::AudioSource> audioSource;
    engine::AudioClipRef Door_Wooden_Open;
    engine::AudioClipRef Door_Close;
    engine::AudioClipRef Door_TryOpen;
    engine::AudioClipRef Door_UnLock;
    engine::AudioClipRef Item_Grab;
    engine::AudioClipRef Audio_Breathing;
    engine::AudioClipRef Note_Reading;
    engine::AudioClipRef Item_Close;
    engine::AudioClipRef Audio_Jump;
    engine::AudioClipRef Audio_Cabinet_Open;
    engine::AudioClipRef Audio_Drawer_Open;
    engine::AudioClipRef audioClip_ObjectiveCompleted;
    engine::AudioClipRef audioClip_ObjectiveAssigned;
    engine::AudioClipRef audioClip_Cleaning;
    engine::AudioClipRef audioClip_Reparing;
    engine::AudioClipRef audioClip_Building;
    std::vector<engine::AudioClipRef> audioClip_PaperCrease;
    engine::AudioClipRef audioClip_Coin;
    engine::AudioClipRef audioClip_Eat;
    engine::AudioClipRef audioClip_Drink;
    engine::AudioClipRef audioClip_Mana;
    engine::AudioClipRef Audio_PressAndHoldMaintainDone;
    engine::AudioClipRef audioClip_Warning;

    // The warning chime, made here because no other sound of the game is like it.
    static engine::AudioClipRef MakeWarningChime(int sampleRate);

private:
    void oneShot(const engine::AudioClipRef& clip, float volume = 1.0f);
    void workSound(const engine::AudioClipRef& clip);
    void stopSource();
};

}  // namespace Kestrelway
