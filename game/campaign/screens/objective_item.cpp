/*
 * Shows an objective's text and state through two box images and their opacity; CompactQuestList
 * reads the frame's opacity back to find the current objective.
 */
#include "game/campaign/screens/objective_item.h"

namespace Campaign {

namespace {

void setShown(const engine::Ref<engine::UiImage>& image, bool shown) {
    if (engine::UiImage* i = image.get()) i->object().setActive(shown);
}

void setAlpha(const engine::Ref<engine::UiImage>& image, float alpha) {
    if (engine::UiImage* i = image.get()) i->color.a = alpha;
}

}  // namespace

void ObjectiveItem::Setup(const std::string& desctription, ObjectiveState objectiveState) {
    if (engine::Text* t = info.get()) t->text = desctription;

    // For a value outside the three known states both tests are false, so neither box is shown,
    // while the opacities stay as they were.
    setShown(togleNormal, objectiveState == ObjectiveState::Inactive || objectiveState == ObjectiveState::Active);
    setShown(togleComplete, objectiveState == ObjectiveState::Completed);

    // Only the active state may put the frame above 0.75, the limit CompactQuestList tests
    // against.
    switch (objectiveState) {
        case ObjectiveState::Inactive:
            setAlpha(togleNormal, 0.5f);
            setAlpha(frame, 0.5f);
            break;
        case ObjectiveState::Active:
            setAlpha(togleNormal, 1.0f);
            setAlpha(frame, 1.0f);
            break;
        case ObjectiveState::Completed:
            setAlpha(togleComplete, 0.5f);
            setAlpha(frame, 0.5f);
            break;
        default:
            break;  // a stored state this build does not know: drawn as it was made
    }
}

}  // namespace Campaign
