/*
 * Runs the town's on-screen layer: bars, counters, prompts, pause, map, notes, shop and game over.
 * Keys read in update, operations called by name and direct calls from game code lead to the same
 * show and hide methods. Opening a blocking panel stops the hero or the camera look, and closing
 * it hands control back unless the game is over. What Escape does follows the manager's
 * CurrentMode, so the methods that open or close a mode's panel must keep the two in step. Delayed
 * steps run as routines, and lateUpdate hands control over when a card covers the town.
 */
#include "game/kestrelway/screen/game_canvas.h"

#include "engine/anim/animation_player.h"
#include "game/common/clip_factory.h"
#include "game/common/modal_panel.h"
#include "engine/core/single_instance.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/render/render_service.h"
#include "engine/ui/text.h"
#include "game/kestrelway/advanced_game_manager.h"
#include "game/kestrelway/hero/audio_manager.h"
#include "game/kestrelway/hero/camera_script.h"
#include "game/kestrelway/hero/first_person_controller.h"
#include "game/kestrelway/hero/hero_player_script.h"

#include <cstdlib>
#include <string>

namespace Kestrelway {

namespace {

// A bar with nothing to be full of shows empty rather than dividing by zero.
void fill(const engine::Ref<engine::UiImage>& bar, float value, float total) {
    // Health 30 of 120 gives 0.25. The ratio is passed on without clamping, so 150 of 120 would
    // ask for 1.25.
    if (bar) bar->setFillAmount(total > 0 ? value / total : 0.0f);
}

// A panel that was never assigned is skipped, so a scene can leave one out without breaking its
// callers.
void show(const engine::Ref<engine::SceneObject>& o, bool shown) {
    if (o) o->setActive(shown);
}

// Looks at the object's own flag, not its parents', so a panel switched on under a hidden parent
// still counts as shown. An unassigned panel counts as not shown.
bool shown(const engine::Ref<engine::SceneObject>& o) { return o && o->activeSelf(); }

// Passing true asks for inactive text as well. Hide_Warning_Not relies on that, because it clears
// the text after the panel has been hidden.
engine::Text* textIn(const engine::Ref<engine::SceneObject>& o) {
    return o ? o->getComponentInChildren<engine::Text>(true) : nullptr;
}

// Looked up afresh on each call and may be null, so callers test the result before using it.
HeroPlayerScript* hero() { return HeroPlayerScript::Instance.get(); }

}  // namespace

// These strings are what callers use to reach the methods, so a method can be renamed but its
// string must stay, including the spelling of "ToogleMap".
void GameCanvas::registerOperations(engine::OperationTableBuilder<GameCanvas>& ops) {
    ops.add("Click_ButtonPause", &GameCanvas::Click_ButtonPause);
    ops.add("Click_Pause", &GameCanvas::Click_Pause);
    ops.add("Click_Continue", &GameCanvas::Click_Continue);
    ops.add("Click_Settings", &GameCanvas::Click_Settings);
    ops.add("Click_Close_Settings", &GameCanvas::Click_Close_Settings);
    ops.add("Click_Restart", &GameCanvas::Click_Restart);
    ops.add("Click_BacktoMenu", &GameCanvas::Click_BacktoMenu);
    ops.add("Click_Tab", &GameCanvas::Click_Tab);
    ops.add("Click_ShowNote", &GameCanvas::Click_ShowNote);
    ops.add("ToogleMap", &GameCanvas::ToogleMap);
    ops.add("Hide_Note", &GameCanvas::Hide_Note);
    ops.add("Hide_Inventory", &GameCanvas::Hide_Inventory);
    ops.add("Show_GameUI", &GameCanvas::Show_GameUI);
    ops.add("Hide_GameUI", &GameCanvas::Hide_GameUI);
    ops.add("Blink", &GameCanvas::Blink);
}

void GameCanvas::awake() { engine::setInstance(Instance, *this); }

ControllerType GameCanvas::controls() const { return AdvancedGameManager::CurrentControllerType(world()); }

// Chooses between holding the pointer for looking around and letting it move within the window.
// Visibility is a separate setting, which lateUpdate handles itself.
void GameCanvas::cursorCaptured(bool captured) {
    if (auto* input = world().service<engine::InputService>())
        input->setCursorState(captured ? engine::CursorState::Locked : engine::CursorState::Confined);
}

void GameCanvas::setLook(bool on) {
    if (CameraScript* look = CameraScript::Instance.get()) look->setEnabled(on);
}

void GameCanvas::setFog(bool on) {
    if (auto* render = world().service<engine::RenderService>()) render->settings().fog = on;
}

// ---------------------------------------------------------------- start-up

void GameCanvas::start() {
    UpdateStatus();
    UpdateHungerUI();
    UpdateThirstUI();
    // Both hints start hidden and appear only through Show_RepareHint and Show_GrabbingHint. An
    // unassigned text is turned into an empty reference, which show then skips.
    show(Text_RepairHint ? Text_RepairHint->object().ref() : engine::Ref<engine::SceneObject>{}, false);
    show(Text_GrabHint ? Text_GrabHint->object().ref() : engine::Ref<engine::SceneObject>{}, false);
    // A phone has no M key to advertise, so the map label drops it and the touch panels come on.
    const bool phone = controls() == ControllerType::Mobile;
    if (Text_Map) Text_Map->text = phone ? "Map" : "Map (M)";
    for (const auto& panel : Panels_Mobile) show(panel, phone);
    if (phone && Sprite_Touch) {
        if (Button_Build) Button_Build->sprite = Sprite_Touch;
        if (Button_Rotate) Button_Rotate->sprite = Sprite_Touch;
    }
    const AdvancedGameManager* manager = AdvancedGameManager::Instance.get();
    const bool thirst = manager && manager->ThirstActive;
    const bool hunger = manager && manager->HungrinessActive;
    show(Panel_Thirst, thirst);
    show(Panel_Hungriness, hunger);
    // The frame around both bars goes only when neither need is in play. With hunger alone active
    // it stays, and just the thirst panel is hidden.
    if (!thirst && !hunger) show(Panel_FoodDrink, false);
}

// ---------------------------------------------------------------- keyboard

void GameCanvas::update() {
    auto* input = world().service<engine::InputService>();
    // Keys typed into a text field (the profile name) are letters, not shortcuts.
    if (!input || input->textInputActive()) return;
    // A card over the town (the advertisement) answers the keys itself, also in the frame its
    // Escape took it down.
    if (cardHold_.holding() || game::ModalPanel::anyUp(world())) return;
    AdvancedGameManager* manager = AdvancedGameManager::Instance.get();
    // Without a manager the mode counts as Free, so Escape can still close the map or pause.
    const Mode mode = manager ? manager->CurrentMode : Mode::Free;
    // The branches form one chain, so a frame handles one shortcut at most, and Escape wins over
    // Tab, the interact key and M.
    if (input->getKeyDown(engine::KeyCode::Escape) && !isGameOver) {
        switch (mode) {
            case Mode::InInventoryLocating:
                // CancelLocating is a callback supplied from outside and may be empty, so it is
                // tested before the call.
                if (CancelLocating) CancelLocating();
                break;
            case Mode::InMechanicSelecting: toggleMechanicSelection(); break;
            case Mode::ReadingNote: Hide_Note(); break;
            case Mode::InSellerList: Hide_Panel_SellerShop(); break;
            case Mode::Free:
            default:
                // The map is tested before the pause, so with the map open the first Escape closes
                // it and the next one pauses.
                if (shown(MapPanel)) {
                    closeMap();
                } else if (isPaused) {
                    Click_Continue();
                } else {
                    Click_Pause();
                }
                break;
        }
    } else if (input->getKeyDown(engine::KeyCode::Tab) && !isGameOver) {
        toggleMechanicSelection();
    } else {
        const engine::KeyCode interact = manager ? manager->InteractingKey : engine::KeyCode::E;
        // The interact key closes an open note when it is released, not when it is pressed. A key
        // set to None is never asked about, and M is read only if no note was closed here.
        if (interact != engine::KeyCode::None && input->getKeyUp(interact) && shown(Panel_Note)) {
            Hide_Note();
        } else if (input->getKeyUp(engine::KeyCode::M)) {
            ToogleMap();
        }
    }
}

void GameCanvas::lateUpdate() {
    // Must run every frame, before holding() is read, because it returns Began or Ended as the
    // hold changes and the code below acts on those changes.
    const game::PlayHold::Change change = cardHold_.update(world());
    if (cardHold_.holding()) {
        // The hero and the look are stopped once, as the card appears. The cursor below is checked
        // on each frame of the hold, so it is freed again if something locks or hides it
        // meanwhile.
        if (change == game::PlayHold::Change::Began) {
            if (HeroPlayerScript* h = hero()) h->DeactivatePlayer();
            setLook(false);
        }
        if (controls() == ControllerType::PC) {
            if (auto* input = world().service<engine::InputService>()) {
                if (input->cursorState() == engine::CursorState::Locked) cursorCaptured(false);
                if (!input->cursorVisible()) input->setCursorVisible(true);
            }
        }
        return;
    }
    // From here on runs only in the frame the card went away.
    if (change != game::PlayHold::Change::Ended) return;
    // A pause from before the card must still hold after it, so time is stopped again whatever the
    // card left behind.
    if (isPaused) world().time().timeScale = 0;
    // Back to play only where the card found it: a panel or the pause that is up keeps its cursor.
    const AdvancedGameManager* manager = AdvancedGameManager::Instance.get();
    // A mode other than Free, such as the shop or a placement, has its own way back to play, so
    // the hero is not released here.
    const bool free = !manager || manager->CurrentMode == Mode::Free;
    if (isPaused || isGameOver || !free || shown(MapPanel) || shown(Panel_Note) || shown(Panel_Inventory)) return;
    if (controls() == ControllerType::PC) {
        cursorCaptured(true);
        if (auto* input = world().service<engine::InputService>()) input->setCursorVisible(false);
    }
    if (HeroPlayerScript* h = hero()) h->ActivatePlayerInputs();
    setLook(true);
}

void GameCanvas::toggleMechanicSelection() {
    if (ToggleMechanicSelection) ToggleMechanicSelection();
}

// ---------------------------------------------------------------- bars and counters

void GameCanvas::UpdateHealth() {
    if (const HeroPlayerScript* h = hero()) fill(Image_Health, h->Health, h->TotalHealth);
}
void GameCanvas::UpdateStamina() {
    if (const HeroPlayerScript* h = hero()) fill(Image_Stamina, h->Stamina, h->TotalStamina);
}
void GameCanvas::UpdateHungerUI() {
    if (const HeroPlayerScript* h = hero()) fill(Image_Hungriness, h->Fullness, h->TotalFullness);
}
void GameCanvas::UpdateThirstUI() {
    if (const HeroPlayerScript* h = hero()) fill(Image_Thirst, h->Hydration, h->TotalHydration);
}

void GameCanvas::UpdateStatus() {
    AdvancedGameManager* manager = AdvancedGameManager::Instance.get();
    if (!manager) return;
    // The manager refreshes playerValues first, so the counters print current figures and not
    // those of the last call.
    manager->UpdatePlayerValues();
    if (Text_Money) Text_Money->text = std::to_string(manager->playerValues.Money);
    if (Text_Experience) Text_Experience->text = std::to_string(manager->playerValues.Experience);
}

void GameCanvas::Show_SpendGet(int32_t amount) {
    if (amount > 0 && Text_SpendGetNotification) {
        Text_SpendGetNotification->color = engine::Color{0, 1, 0, 1};
        Text_SpendGetNotification->text = "+" + std::to_string(amount);
        show(Panel_SpendGetNotification, true);
    } else if (amount < 0 && Text_SpendGetNotification) {
        Text_SpendGetNotification->color = engine::Color{1, 0, 0, 1};
        // The sign is written by hand, so the number must be positive: -50 becomes "-" and "50".
        // Widening to 64 bits first matters for the lowest 32-bit value, -2147483648, whose
        // positive form does not fit in 32 bits.
        Text_SpendGetNotification->text = "-" + std::to_string(std::llabs(int64_t(amount)));
        show(Panel_SpendGetNotification, true);
    }
    if (Panel_SpendGetNotification) {
        if (auto* player = Panel_SpendGetNotification->getComponent<engine::AnimationPlayer>()) {
            // Replayed from the start, however far the last pop-up had faded.
            player->stop();
            player->play();
        }
    }
}

// ---------------------------------------------------------------- prompt

void GameCanvas::Show_Warning(const LookAtItem& item, const std::string& message) {
    std::string text;
    // With no message the prompt is built from the item. One named "Oven" with health 40 and the
    // interact key E gives "Oven | Health: 40", then a second line with "(E) " and the action's
    // name. An item whose interaction is None keeps an empty second line.
    if (message.empty()) {
        text = item.Name;
        if (item.equipmentHealth) text += " | Health: " + std::to_string(*item.equipmentHealth);
        text += "\n";
        if (item.interactionType != InteractionType::None) {
            if (controls() == ControllerType::Mobile) {
                text += NameOf(item.interactionType);
            } else {
                const AdvancedGameManager* manager = AdvancedGameManager::Instance.get();
                const engine::KeyCode key = manager ? manager->InteractingKey : engine::KeyCode::None;
                text += "(" + std::string(engine::keyName(key)) + ") " + std::string(NameOf(item.interactionType));
            }
        }
    } else {
        // A given message replaces the whole prompt, name and key included.
        text = message;
    }
    // On a phone this button is the interact key, so it comes up together with the prompt.
    if (controls() == ControllerType::Mobile) show(Button_Interact, true);
    if (Text_Info) Text_Info->text = std::move(text);
}

void GameCanvas::Hide_Warning() {
    if (Text_Info) Text_Info->text.clear();
    if (controls() == ControllerType::Mobile) {
        HeroPlayerScript* h = hero();
        // With a box in hand the button stays: it is how the box is put down.
        if (!h || !h->isHoldingBox) {
            show(Button_Interact, false);
            // The button can be hidden while a finger is still on it, so the held flag is dropped
            // here and not left waiting for a release.
            if (h) h->isButtonInteractHeld = false;
        }
    }
}

void GameCanvas::Show_WarningShort(const std::string& message) {
    if (Text_Info) Text_Info->text = message;
}

void GameCanvas::ShowHint(const std::string& text) { pendingHint_ = startRoutine(ShowHintNow(text)); }

// The text is taken by value because the routine outlives the call that started it. A reference
// could point at a string that is gone after the first wait.
engine::Routine GameCanvas::ShowHintNow(std::string text) {
    co_await engine::WaitSeconds{0.25f};
    Show_WarningShort(text);
    // The hint stays for three seconds, then goes through Hide_Warning, which also puts the
    // phone's interact button away unless a box is held.
    co_await engine::WaitSeconds{3.0f};
    Hide_Warning();
}

// ---------------------------------------------------------------- hints

void GameCanvas::Show_GrabbingHint() {
    if (!Text_GrabHint) return;
    if (controls() == ControllerType::Mobile) {
        Text_GrabHint->text = "GRAB";
    } else {
        // The key is read from the manager each time the hint is shown, so a changed binding
        // appears the next time.
        const AdvancedGameManager* manager = AdvancedGameManager::Instance.get();
        Text_GrabHint->text = std::string(engine::keyName(manager ? manager->GrabbingKey : engine::KeyCode::None)) +
                              " TO GRAB";
    }
    Text_GrabHint->object().setActive(true);
}

void GameCanvas::Hide_GrabbingHint() {
    if (Text_GrabHint) Text_GrabHint->object().setActive(false);
}

// Works like Show_GrabbingHint, with RepairingKey in place of GrabbingKey.
void GameCanvas::Show_RepareHint() {
    if (!Text_RepairHint) return;
    if (controls() == ControllerType::Mobile) {
        Text_RepairHint->text = "REPAIR";
    } else {
        const AdvancedGameManager* manager = AdvancedGameManager::Instance.get();
        Text_RepairHint->text =
            std::string(engine::keyName(manager ? manager->RepairingKey : engine::KeyCode::None)) + " TO REPAIR";
    }
    Text_RepairHint->object().setActive(true);
}

void GameCanvas::Hide_RepareHint() {
    if (Text_RepairHint) Text_RepairHint->object().setActive(false);
}

// ---------------------------------------------------------------- warning panel

void GameCanvas::ShowWarningPanel(const std::string& text, bool isPositive) {
    if (!Panel_WarningPanel) return;
    // Hidden and shown again, so its appearance starts over.
    Panel_WarningPanel->setActive(false);
    Panel_WarningPanel->setActive(true);
    if (engine::Text* t = textIn(Panel_WarningPanel)) t->text = text;
    if (auto* image = Panel_WarningPanel->getComponent<engine::UiImage>())
        image->color = isPositive ? color_positive : color_negative;
    // This is the close timer of the previous message. If it kept running, a message shown 1.5
    // seconds into the last one's two would vanish after half a second.
    if (i) stopRoutine(i);
    i = startRoutine(CloseWarningNot());
    if (AudioManager* sounds = AudioManager::Instance.get()) {
        if (isPositive) sounds->Play_Item_Grab();
        else sounds->Play_Warning();
    }
}

// Despite its name, textID is displayed exactly as given; no lookup takes place.
void GameCanvas::Show_Warning_Not(const std::string& textID, bool isPositive) { ShowWarningPanel(textID, isPositive); }

engine::Routine GameCanvas::CloseWarningNot() {
    co_await engine::WaitSeconds{2.0f};
    // The handle is cleared before hiding, so the next ShowWarningPanel does not try to stop a
    // routine that has already run its course.
    i = {};
    Hide_Warning_Not();
}

void GameCanvas::Hide_Warning_Not() {
    show(Panel_WarningPanel, false);
    if (engine::Text* t = textIn(Panel_WarningPanel)) t->text.clear();
}

// ---------------------------------------------------------------- effects

void GameCanvas::Show_Blood_Effect() {
    if (!Image_Sprite_Blood) return;
    engine::SceneObject& blood = Image_Sprite_Blood->object();
    blood.setActive(true);
    if (auto* player = blood.getComponent<engine::AnimationPlayer>()) {
        // Stopped first so that a hit during the effect plays it again from the start.
        player->stop();
        player->play(game::ClipFactory::kBloodEffect);
    }
    startRoutine(HideEffect());
}

engine::Routine GameCanvas::HideEffect() {
    co_await engine::WaitSeconds{1.0f};
    if (Image_Sprite_Blood) Image_Sprite_Blood->object().setActive(false);
}

void GameCanvas::Blink() {
    if (!image_Blinking) return;
    if (auto* player = image_Blinking->object().getComponent<engine::AnimationPlayer>()) player->play();
}

// ---------------------------------------------------------------- pause and settings

void GameCanvas::Click_ButtonPause() {
    if (isPaused) Click_Continue();
    else Click_Pause();
}

void GameCanvas::Click_Pause() {
    // The cursor is freed on every kind of control, while Click_Continue captures it again only on
    // PC.
    cursorCaptured(false);
    if (HeroPlayerScript* h = hero()) h->DeactivatePlayer();
    setLook(false);
    // Time and isPaused are set together: the first stops the town, the second is what Click_Tab,
    // closeMap and InteractionAllowed check.
    world().time().timeScale = 0;
    isPaused = true;
    show(Panel_Pause, true);
    show(Panel_GameUI, false);
}

void GameCanvas::Click_Continue() {
    isPaused = false;
    show(Panel_Pause, false);
    // Escape can end the pause straight from the settings, so that panel is closed here along with
    // the pause menu.
    show(Panel_Settings, false);
    if (isGameOver) return;  // the game stays stopped behind its game-over panel
    if (controls() == ControllerType::PC) cursorCaptured(true);
    if (HeroPlayerScript* h = hero()) {
        h->ActivatePlayerInputs();
        h->ActivatePlayer();
    }
    setLook(true);
    world().time().timeScale = 1;
    show(Panel_GameUI, true);
}

// Swaps one panel for the other inside the pause. Time and isPaused are left alone, so the town
// stays stopped.
void GameCanvas::Click_Settings() {
    show(Panel_Settings, true);
    show(Panel_Pause, false);
}

void GameCanvas::Click_Close_Settings() {
    show(Panel_Settings, false);
    show(Panel_Pause, true);
}

// Loads the active scene again by its build index, so the same button works in whichever scene is
// running.
void GameCanvas::Click_Restart() { world().scenes().loadScene(world().scenes().activeScene().buildIndex); }

// Quits the world; no scene is loaded here.
void GameCanvas::Click_BacktoMenu() { world().quit(); }

void GameCanvas::Click_Tab() {
    if (isPaused) return;
    const float now = float(world().time().time);
    // Clicks within a quarter second of the last accepted one are dropped. After one at 10.0, a
    // click at 10.2 does nothing and one at 10.3 counts. A refused click leaves lastTabClick
    // alone, so it does not lengthen the wait.
    if (!(now > lastTabClick + 0.25f) || isGameOver) return;
    const AdvancedGameManager* manager = AdvancedGameManager::Instance.get();
    const Mode mode = manager ? manager->CurrentMode : Mode::Free;
    // Only free play and the selection itself may toggle it, so a tap cannot open it over a note,
    // the shop or a placement.
    if (mode != Mode::Free && mode != Mode::InMechanicSelecting) return;
    // The selection also needs the main camera to exist and be active in the scene.
    if (!manager || !manager->CameraMain || !manager->CameraMain->activeInHierarchy()) return;
    lastTabClick = now;
    toggleMechanicSelection();
}

void GameCanvas::Click_ShowNote() {
    show(Panel_GameUI, false);
    if (HeroPlayerScript* h = hero()) h->DeactivatePlayer();
}

// ---------------------------------------------------------------- map

void GameCanvas::openMap() {
    show(MapPanel, true);
    if (controls() == ControllerType::PC) cursorCaptured(false);
    show(MapPanelCamera, true);
    // Listeners hear of the map only after its panel and camera are on. The callback may be empty.
    if (MapShown) MapShown(true);
    // Fog is a setting of the whole renderer, not of the map camera, so closeMap has to switch it
    // back on.
    setFog(false);
    if (HeroPlayerScript* h = hero()) h->DeactivatePlayer();
    setLook(false);
}

void GameCanvas::closeMap() {
    show(MapPanel, false);
    show(MapPanelCamera, false);
    if (MapShown) MapShown(false);
    // The panel, camera, listeners and fog are put back before the early return below, so they are
    // restored even when the hero stays stopped.
    setFog(true);
    // Closing the map frees no one once the game is over, nor behind the pause menu.
    if (isGameOver || isPaused) return;
    if (controls() == ControllerType::PC) cursorCaptured(true);
    if (HeroPlayerScript* h = hero()) h->ActivatePlayer();
    setLook(true);
}

void GameCanvas::ToogleMap() {
    if (shown(MapPanel)) closeMap();
    else openMap();
}

// ---------------------------------------------------------------- notes

void GameCanvas::Show_Note(const std::string& text) {
    // A second note within the delay replaces the first, so only the latest text appears.
    if (pendingNote_) stopRoutine(pendingNote_);
    pendingNote_ = startRoutine(ShowNoteNow(text));
}

engine::Routine GameCanvas::ShowNoteNow(std::string text) {
    co_await engine::WaitSeconds{0.25f};
    // Past the wait there is nothing left to call off, so the handle is cleared and Hide_Note goes
    // straight to closing the panel.
    pendingNote_ = {};
    show(Panel_GameUI, false);
    if (HeroPlayerScript* h = hero()) h->DeactivatePlayer();
    show(Panel_Note, true);
    if (engine::Text* t = textIn(Panel_Note_Text)) t->text = text;
    if (AudioManager* sounds = AudioManager::Instance.get()) sounds->Play_Note_Reading();
}

void GameCanvas::Hide_Note() {
    if (AdvancedGameManager* manager = AdvancedGameManager::Instance.get()) manager->CurrentMode = Mode::Free;
    // A note still on its way in is called off, so it cannot appear with no way to close it.
    if (pendingNote_) {
        stopRoutine(pendingNote_);
        pendingNote_ = {};
    }
    show(Panel_GameUI, true);
    if (HeroPlayerScript* h = hero()) h->ActivatePlayerInputs();
    // The note is told by operation name, so the canvas needs no knowledge of its type. This must
    // come before CurrentNote is cleared below.
    if (engine::Component* note = CurrentNote.get()) note->callOperation("Unread");
    show(Panel_Note, false);
    if (engine::Text* t = textIn(Panel_Note_Text)) t->text.clear();
    CurrentNote = {};
    if (AudioManager* sounds = AudioManager::Instance.get()) sounds->Play_Item_Close();
}

// ---------------------------------------------------------------- shop and inventory

void GameCanvas::Show_Panel_SellerShop() {
    AdvancedGameManager* manager = AdvancedGameManager::Instance.get();
    // A placement under way is called off first, its copy back in the inventory.
    if (manager && manager->CurrentMode == Mode::InInventoryLocating && CancelLocating) CancelLocating();
    show(Panel_Inventory, true);
    // Set after the cancelled placement, so the shop's mode is the one that remains and Escape
    // leads to Hide_Panel_SellerShop.
    if (manager) manager->CurrentMode = Mode::InSellerList;
    if (FirstPersonController* walk = FirstPersonController::Instance.get()) walk->setEnabled(false);
    if (LoadAllObjects) LoadAllObjects();
    // Blocks Click_Tab and InteractionAllowed while shopping. Unlike Click_Pause it leaves
    // timeScale alone, so the town goes on moving behind the list.
    isPaused = true;
    if (controls() == ControllerType::PC) cursorCaptured(false);
    setLook(false);
}

void GameCanvas::Hide_Panel_SellerShop() {
    show(Panel_Inventory, false);
    if (AdvancedGameManager* manager = AdvancedGameManager::Instance.get()) manager->CurrentMode = Mode::Free;
    isPaused = false;
    // The panel, mode and pause flag are reset first, but once the game is over the hero, look and
    // cursor are not given back.
    if (isGameOver) return;
    HeroPlayerScript* h = hero();
    // Walking was switched off separately when the shop opened, so it is switched back on
    // separately, and only for a living hero.
    if (FirstPersonController* walk = FirstPersonController::Instance.get(); walk && h && !h->IsDead())
        walk->setEnabled(true);
    if (h) h->ActivatePlayer();
    setLook(true);
    if (controls() == ControllerType::PC) cursorCaptured(true);
}

// Uses the same panel as the shop but fills it through LoadMyInventory. Mode, cursor and hero are
// left as they are, so the caller must deal with them.
void GameCanvas::Show_Inventory() {
    show(Panel_Inventory, true);
    if (LoadMyInventory) LoadMyInventory();
}

void GameCanvas::Hide_Inventory() { show(Panel_Inventory, false); }
void GameCanvas::Show_GameUI() { show(Panel_GameUI, true); }
void GameCanvas::Hide_GameUI() { show(Panel_GameUI, false); }

// ---------------------------------------------------------------- game over

void GameCanvas::Show_GameOverPanel() {
    setLook(false);
    // Set at once and not when the panel appears, so Escape, Tab and interaction are already off
    // during the four seconds before it.
    isGameOver = true;
    startRoutine(WaitAndShowGameOver(4));
}

engine::Routine GameCanvas::WaitAndShowGameOver(int time) {
    cursorCaptured(false);
    setLook(false);
    co_await engine::WaitSeconds{float(time)};
    // Time stops only after the wait, so the town keeps moving until the panel comes up.
    world().time().timeScale = 0;
    show(Panel_GameUI, false);
    show(Panel_GameOver, true);
}

// Panels are tested one by one because the flags do not cover them all: the map, a note and
// Show_Inventory leave isPaused alone. The timeScale test also catches time stopped by other code.
bool GameCanvas::InteractionAllowed() const {
    return !isPaused && !isGameOver && !shown(MapPanel) && !shown(Panel_Note) && !shown(Panel_Inventory) &&
           !shown(Panel_Settings) && !shown(Panel_Pause) && world().time().timeScale > 0 &&
           !game::ModalPanel::anyUp(world());
}

}  // namespace Kestrelway
