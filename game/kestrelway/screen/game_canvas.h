#pragma once
// Town life's screen controller. The heads-up display: health, stamina, hunger and thirst bars,
// money and experience with the spend/get pop-up, the look-at prompt, grab and repair hints, the
// self-closing warning panel, timed hints and the blood flash. The panels and flow: start-up per
// control scheme, the keyboard shortcuts, pause and settings, restart and quit, the map, notes,
// the seller's shop and the inventory, and the game-over panel 4 s after death.

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "game/common/modal_panel.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/ui/graphic.h"
#include "game/kestrelway/hero/kestrelway_types.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class Text;
}

namespace Kestrelway {

// Texts the household shows through this screen, exactly as the player reads them.
namespace messages {
inline constexpr const char* kNeeded = " Needed!";  // after the needed tool's name
inline constexpr const char* kInsufficentMoney = "Insufficent Money!";
inline constexpr const char* kInsufficentExperience = "Insufficent Experience!";
inline constexpr const char* kAddedToInventory = "Added to Inventory!";
inline constexpr const char* kLockedNeedKey = "It is locked. Need the right Key!";
inline constexpr const char* kNoBedBeforeSunset = "You can't go to bed before sunset!";
inline constexpr const char* kLockedFindKey = "Locked! Find the key.";
}  // namespace messages

// What the look-at prompt needs of the item in view.
struct LookAtItem {
    std::string Name;
    InteractionType interactionType = InteractionType::None;
    std::optional<int32_t> equipmentHealth;  // placed equipment shows its condition
};

class GameCanvas : public engine::Component {
public:
    static inline engine::Ref<GameCanvas> Instance;

    // What the household plugs in as it arrives (the tool panel, the inventory and shop lists).
    static inline std::function<void()> ToggleMechanicSelection;
    static inline std::function<void()> CancelLocating;
    static inline std::function<void()> LoadAllObjects;
    static inline std::function<void()> LoadMyInventory;

    static void registerOperations(engine::OperationTableBuilder<GameCanvas>& ops);

    void awake() override;
    void start() override;
    void update() override;
    // A card that holds play (the advertisement brought over from the menu) stops the town under
    // it: game time, the hero and the look stand still and the cursor is free to press the card;
    // all of it comes back as it was once the card goes.
    void lateUpdate() override;

    // ---- bars and counters
    void UpdateHealth();
    void UpdateStamina();
    void UpdateHungerUI();
    void UpdateThirstUI();
    void UpdateStatus();
    void Show_SpendGet(int32_t amount);
    // ---- prompt and short messages
    void Show_Warning(const LookAtItem& item, const std::string& message);
    void Hide_Warning();
    void Show_WarningShort(const std::string& message);
    void ShowHint(const std::string& text);
    engine::Routine ShowHintNow(std::string text);
    // ---- hints
    void Show_GrabbingHint();
    void Hide_GrabbingHint();
    void Show_RepareHint();
    void Hide_RepareHint();
    // ---- warning panel
    void ShowWarningPanel(const std::string& text, bool isPositive);
    void Show_Warning_Not(const std::string& textID, bool isPositive);
    engine::Routine CloseWarningNot();
    void Hide_Warning_Not();
    // ---- effects
    void Show_Blood_Effect();
    engine::Routine HideEffect();
    void Blink();

    // ---- panels and flow
    void Click_ButtonPause();
    void Click_Pause();
    void Click_Continue();
    void Click_Settings();
    void Click_Close_Settings();
    void Click_Restart();
    void Click_BacktoMenu();
    void Click_Tab();
    void Click_ShowNote();
    void ToogleMap();
    void Show_Note(const std::string& text);
    engine::Routine ShowNoteNow(std::string text);
    void Hide_Note();
    void Show_Panel_SellerShop();
    void Hide_Panel_SellerShop();
    void Show_Inventory();
    void Hide_Inventory();
    void Show_GameUI();
    void Hide_GameUI();
    void Show_GameOverPanel();
    engine::Routine WaitAndShowGameOver(int time);

    bool IsGameOver() const { return isGameOver; }
    // The hero's own interaction runs only while the player is walking: no pause, panel, note,
    // map or game over in the way.
    bool InteractionAllowed() const;

    // ---- display
    engine::Ref<engine::UiImage> Image_Health, Image_Stamina, Image_Hungriness, Image_Thirst;
    engine::Ref<engine::SceneObject> Panel_Hungriness, Panel_Thirst;
    engine::Ref<engine::Text> Text_Money, Text_Experience;
    engine::Ref<engine::SceneObject> Panel_SpendGetNotification;
    engine::Ref<engine::Text> Text_SpendGetNotification;
    engine::Ref<engine::Text> Text_Info;
    engine::Ref<engine::SceneObject> Button_Interact;
    engine::Ref<engine::Text> Text_GrabHint, Text_RepairHint;
    engine::Ref<engine::SceneObject> Crosshair;
    engine::Ref<engine::SceneObject> Panel_WarningPanel;
    engine::Color color_positive = engine::Color::rgb8(46, 150, 84, 235);
    engine::Color color_negative = engine::Color::rgb8(196, 56, 52, 235);
    engine::Ref<engine::UiImage> Image_Sprite_Blood;
    engine::Ref<engine::UiImage> image_Blinking;
    // ---- panels
    engine::Ref<engine::SceneObject> Panel_GameUI, Panel_Pause, Panel_Settings, Panel_Inventory, Panel_Note;
    engine::Ref<engine::SceneObject> Panel_Note_Text;
    engine::Ref<engine::Component> CurrentNote;  // told "Unread" when its panel closes
    engine::Ref<engine::SceneObject> LastClickedArea;
    engine::Ref<engine::SceneObject> Panel_GameOver;
    bool isPaused = false;
    engine::Ref<engine::SceneObject> Panel_FoodDrink, Container_FoodDrink, Item_FoodDrink;
    std::vector<engine::Ref<engine::SceneObject>> Panels_Mobile;
    engine::Ref<engine::Text> Text_Map;
    engine::Ref<engine::SceneObject> MapPanel, MapPanelCamera;
    // Told when the large map opens (true) and closes, for a map drawn by someone else.
    std::function<void(bool)> MapShown;
    engine::Ref<engine::UiImage> Button_Build, Button_Rotate;
    engine::Sprite Sprite_Touch;

private:
    ControllerType controls() const;
    void cursorCaptured(bool captured);
    void setLook(bool on);
    void setFog(bool on);
    void closeMap();
    void openMap();
    void toggleMechanicSelection();

    bool isGameOver = false;
    game::PlayHold cardHold_;
    float lastTabClick = 0;
    engine::RoutineHandle i;
    engine::RoutineHandle pendingNote_;
    engine::RoutineHandle pendingHint_;
};

}  // namespace Kestrelway
