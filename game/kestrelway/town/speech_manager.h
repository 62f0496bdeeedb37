#pragma once
// The one speech bubble of the town: shows who speaks and types the line out letter by letter,
// hides after 8 seconds or when the hero walks away from the speaker, and sends a townsperson
// left standing back to wandering.

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "game/kestrelway/town/hero_lookup.h"
#include "game/kestrelway/town/town_hooks.h"

#include <string>

namespace engine {
class Text;
}

namespace Kestrelway {

inline constexpr float kSpeechShownSeconds = 8.0f;
inline constexpr float kSecondsPerLetter = 0.02f;
inline constexpr float kWalkAwayDistance = 6.0f;

class SpeechManager : public engine::Component {
public:
    static inline engine::Ref<SpeechManager> instance;

    engine::Ref<engine::SceneObject> Panel_Speech;
    engine::Ref<engine::Text> Text_Speaker;
    engine::Ref<engine::Text> Text_SpeechText;
    TownHooksRef hooks;

    void awake() override;
    void update() override;

    void Show_Speach(const std::string& speech, const std::string& speaker, engine::SceneObject* speakerObject);
    engine::Routine ShowText(std::string speech);
    engine::Routine HidetheSpeech();

    bool IsShown() const;
    engine::SceneObject* LastSpeaker() const { return LastSpeakerObject.get(); }

private:
    void hide();

    engine::RoutineHandle lastRoutine{};
    engine::RoutineHandle hideSpeech{};
    float lastTimePressE = 0;
    float lastTimeCheckSpeaker = 0;
    engine::Ref<engine::SceneObject> LastSpeakerObject;
    HeroLookup hero_;
};

}  // namespace Kestrelway
