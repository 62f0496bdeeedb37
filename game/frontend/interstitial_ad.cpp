/*
 * Puts up a full-screen card for one of the game's modes and takes it down again. ShowAd builds
 * the card under this object, keeps references to it and its close button, and starts a routine
 * that counts down before enabling that button. The button and Escape both lead to Close, which
 * refuses until then. The service must be initialised first, and only one card is up at a time.
 */
#include "game/frontend/interstitial_ad.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/render/textures.h"
#include "engine/ui/widgets.h"
#include "game/frontend/ads_initializer.h"
#include "game/common/modal_panel.h"
#include "game/frontend/fit_width.h"

#include <cmath>

namespace Campaign {

namespace {

// Over every other canvas, the quest and pause popups included.
constexpr int kCardSortOrder = 1000;

// The two text pointers own nothing; copyFor fills them with string literals, which last for the
// whole run.
struct CardCopy {
    const char* mode;
    const char* tagline;
    engine::Color accent;
    engine::textures::Icon icon;
};

// The card sells whichever mode the player is not in.
CardCopy copyFor(const std::string& activeScene) {
    // Only this exact scene name gets the town card. Every other scene, the main menu included,
    // gets the campaign card.
    if (activeScene == "Campaign") {
        return {"TOWN LIFE",
                "Walk the town on foot, fix up the house, work the odd jobs and spend what you earn.",
                engine::Color::rgb8(70, 180, 120), engine::textures::Icon::Diamond};
    }
    return {"CAMPAIGN", "Take the armoured hatchback through three levels of street fighting. Get paid for every quest.",
            engine::Color::rgb8(232, 128, 48), engine::textures::Icon::Star};
}

}  // namespace

// The button's interactable flag is the only record that the wait is over. With no card there is
// no button, and the answer is false.
bool InterstitialAd::canClose() const {
    engine::Button* button = close_.get();
    return button && button->interactable();
}

void InterstitialAd::ShowAd() {
    // Both refusals come before anything is created, so a dropped request leaves only a log line.
    if (!initializer || !initializer->initialized()) {
        engine::Log::warning("Interstitial asked for before the advertising service was initialised; nothing shown");
        return;
    }
    if (isShowing()) {
        engine::Log::info("An interstitial is already on screen; the new request is dropped");
        return;
    }
    engine::World& w = world();
    const engine::ui::Skin& skin = engine::ui::skin();
    CardCopy copy = copyFor(w.scenes().activeScene().name);

    engine::Canvas& canvas = engine::ui::createCanvas(w, "Interstitial", kCardSortOrder);
    canvas.object().setParent(&object(), false);  // rides along with the hook across loads
    canvas.object().addComponent<game::ModalPanel>().holdsPlay = true;

    engine::UiImage& shade =
        engine::ui::createImage(canvas.object(), "Shade", {0, 0}, {}, engine::Color{0.02f, 0.03f, 0.05f, 0.9f});
    shade.object().getComponent<engine::UiElement>()->stretchToParent();

    engine::UiImage& card = engine::ui::createPanel(canvas.object(), "Card", {900, 700});
    card.color = engine::Color::rgb8(30, 36, 48);
    card.object().addComponent<game::frontend::FitWidth>().maxWidth = 900;

    engine::UiImage& band = engine::ui::createImage(card.object(), "Band", {0, 240}, skin.roundedLarge, copy.accent);
    auto* bandRect = band.object().getComponent<engine::UiElement>();
    bandRect->setAnchors({0, 1}, {1, 1});
    bandRect->setPivot({0.5f, 1});
    // The anchors span the card, so -24 leaves 12 free on each side, the same as the gap above: a
    // 900 card gets a band of 876.
    bandRect->setSizeDelta({-24, 240});
    bandRect->setAnchoredPosition({0, -12});
    band.raycastTarget = false;

    engine::UiImage& badge =
        engine::ui::createImage(band.object(), "Emblem", {170, 170}, engine::textures::icon(copy.icon, 128),
                                engine::Color{1, 1, 1, 0.9f});
    engine::ui::place(*badge.object().getComponent<engine::UiElement>(), {0.5f, 0.5f}, {0, 0});
    badge.raycastTarget = false;

    engine::Text& tag = engine::ui::createText(card.object(), "AdTag", "AD", {70, 36}, 22);
    tag.bold = true;
    tag.color = engine::Color{1, 1, 1, 0.7f};
    engine::ui::place(*tag.object().getComponent<engine::UiElement>(), {0, 1}, {26, -22});

    engine::Text& mode = engine::ui::createText(card.object(), "Mode", copy.mode, {820, 90}, 72);
    mode.bold = true;
    mode.wrap = false;
    auto* modeRect = mode.object().getComponent<engine::UiElement>();
    modeRect->setAnchors({0, 1}, {1, 1});
    modeRect->setPivot({0.5f, 1});
    modeRect->setSizeDelta({-40, 90});
    // The band ends at 12 + 240 = 252 below the card's top; the mode name covers 270 to 360 and
    // the tagline 370 to 500.
    modeRect->setAnchoredPosition({0, -270});

    engine::Text& line = engine::ui::createText(card.object(), "Tagline", copy.tagline, {800, 130}, 32);
    line.color = skin.textDim;
    auto* lineRect = line.object().getComponent<engine::UiElement>();
    lineRect->setAnchors({0, 1}, {1, 1});
    lineRect->setPivot({0.5f, 1});
    lineRect->setSizeDelta({-80, 130});
    lineRect->setAnchoredPosition({0, -370});

    engine::Button& close = engine::ui::createButton(card.object(), "Close", "CLOSE", {360, 90});
    engine::ui::place(*close.object().getComponent<engine::UiElement>(), {0.5f, 0}, {0, 40});
    // This also holds back Escape, since Close checks the same flag.
    close.setInteractable(false);
    close.onClick.addListener(*this, [this] { Close(); });

    w.flushCreated();
    card_ = canvas.object().ref();
    close_ = engine::Ref<engine::Button>(&close);
    mode_ = copy.mode;
    ++shown_;
    // Started after close_ is set, because the routine takes its copy of that reference.
    startRoutine(WakeCloseButton());
    engine::Log::info("Interstitial shown: {}", mode_);
}

// Real time: the card often covers a paused game (time scale 0), which must not trap it.
engine::Routine InterstitialAd::WakeCloseButton() {
    // A copy of its own keeps this countdown on its own button: Close resets close_, and a later
    // ShowAd points it at a new one.
    engine::Ref<engine::Button> button = close_;
    // The label counts whole steps while the waits add up to the exact delay: a delay of 2.5 would
    // give three steps of about 0.83 seconds, labelled 3, 2 and 1.
    for (int left = static_cast<int>(std::ceil(kCloseDelay)); left > 0; --left) {
        if (engine::Button* b = button.get()) {
            if (engine::Text* label = b->label()) label->text = "CLOSE IN " + std::to_string(left);
        }
        co_await engine::WaitRealSeconds{kCloseDelay / std::ceil(kCloseDelay)};
    }
    if (engine::Button* b = button.get()) {
        b->setInteractable(true);
        if (engine::Text* label = b->label()) label->text = "CLOSE";
    }
}

void InterstitialAd::update() {
    if (!isShowing()) return;
    auto* input = world().service<engine::InputService>();
    if (input && input->getKeyDown(engine::KeyCode::Escape)) Close();
}

void InterstitialAd::Close() {
    if (!canClose()) return;
    if (engine::SceneObject* card = card_.get()) world().destroy(*card);
    // With the references cleared canClose is false, so a second Close in the same frame, from
    // Escape and the button together, returns at once.
    card_.reset();
    close_.reset();
    mode_.clear();
}

}  // namespace Campaign
