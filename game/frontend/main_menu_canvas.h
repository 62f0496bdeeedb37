#pragma once
// The main menu: the menu panel, the settings panel, and the two ways into play (the campaign
// behind a timed bar on the menu itself, the town simulation through an advertisement and the
// "Loading" scene).

#include "engine/core/object.h"
#include "engine/core/operations.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/core/scene_manager.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"

#include <memory>
#include <string>

namespace Kestrelway {

class MainMenuCanvas : public engine::Component {
public:
    void start() override;

    void Click_PlayGame();
    void Click_Start();
    void Loading();
    void Click_Settings();
    void Click_Close_Settings();
    void Click_Exit();

    static void registerOperations(engine::OperationTableBuilder<MainMenuCanvas>& ops);

    std::string SceneName_GamePlay;
    engine::Ref<engine::SceneObject> Panel_MainMenu;
    engine::Ref<engine::SceneObject> Panel_Settings;
    engine::Ref<engine::UiImage> image_Progress;
    engine::Ref<engine::SceneObject> Panel_Loading;
    engine::Ref<engine::Text> text_Progress;
    engine::Ref<engine::SceneObject> ButtonStart;

    // The bar's value and the background load (read by tests).
    float Progress() const { return progress; }
    const std::shared_ptr<engine::SceneLoadOperation>& AsyncLoad() const { return asyncLoad; }

private:
    engine::Routine StartToLoadTheGame();

    float progress = 0;
    std::shared_ptr<engine::SceneLoadOperation> asyncLoad;
};

}  // namespace Kestrelway
