/*
 * Builds the quest screens in code: a canvas with the quest list, its toggle button and a node for
 * popups, and the templates for panels, objective lines and popups. Each template pairs a name
 * with a builder that creates the widgets and then hands them to the component that fills them in
 * later. BuildQuestScreens makes no panel or popup itself; it gives the templates and parent nodes
 * to the QuestUI it returns. Sizes and offsets depend on one another within a screen, so changing
 * one usually means checking its neighbours.
 */
#include "game/campaign/screens/quest_screen_look.h"

#include "engine/ui/widgets.h"
#include "game/common/modal_panel.h"
#include "game/campaign/screens/compact_quest_list.h"
#include "game/campaign/screens/complete_popup.h"
#include "game/campaign/screens/objective_item.h"
#include "game/campaign/screens/press_on_key.h"
#include "game/campaign/screens/quest_panel.h"
#include "game/campaign/screens/quest_popup.h"
#include "game/campaign/screens/quest_ui.h"
#include "game/campaign/screens/stack_layout.h"
#include "game/frontend/button_click_sound.h"
#include "game/frontend/fit_width.h"
#include "game/frontend/ui_look.h"

namespace Campaign {

namespace {

namespace look = game::frontend;
using engine::Color;
using engine::SceneObject;
using engine::Vec2;

// Shared by the list, its panels and lines, and the toggle button's position beside the list, so
// they change together.
constexpr float kListWidth = 540;
constexpr int kQuestCanvasOrder = 20;

// The result is dereferenced unchecked, so the component's object must already carry a UiElement.
engine::UiElement& elementOf(engine::Component& c) { return *c.object().getComponent<engine::UiElement>(); }

// Pinned to the top edge of its parent, stretched across it with `inset` each side.
void topBand(engine::UiElement& e, float inset, float top, float height) {
    // With the anchors at both ends of the top edge, the width is given relative to the parent: an
    // inset of 10 becomes -20, so a 900 wide card gets an 880 wide band. The pivot on the top edge
    // makes `top` the gap above the band, negated because y grows upwards.
    e.setAnchors({0, 1}, {1, 1});
    e.setPivot({0.5f, 1});
    e.setSizeDelta({-2 * inset, height});
    e.setAnchoredPosition({0, -top});
}

// A popup's shared frame: a dimmed full-screen shade that swallows taps, and the card on it.
engine::UiImage& popupFrame(SceneObject& o, Vec2 cardSize) {
    auto& root = o.addComponent<engine::UiElement>();
    root.stretchToParent();
    // Unlike the decorative images here, the shade keeps its raycastTarget setting, because it has
    // to catch the taps that land beside the card.
    engine::UiImage& shade = engine::ui::createImage(o, "Shade", {0, 0}, {}, Color{0.01f, 0.02f, 0.04f, 0.62f});
    elementOf(shade).stretchToParent();
    engine::UiImage& card = engine::ui::createPanel(o, "Card", cardSize);
    card.color = look::palette::kCard;
    auto& fit = card.object().addComponent<look::FitWidth>();
    // The requested width is an upper limit, so the card may end up narrower. The bands made by
    // topBand stretch with it instead of being given a width.
    fit.maxWidth = cardSize.x;
    fit.margin = 30;
    return card;
}

// Title text with a drop shadow: `shadow` holds the size, `front` sits on it a little up-left.
void shadowedTitle(SceneObject& parent, const char* name, float fontSize, engine::TextAnchor alignment,
                   engine::Text*& front, engine::Text*& shadow) {
    // The height is 1.3 times the font size, 70.2 for size 54, and only a starting value: callers
    // may stretch or resize the shadow afterwards.
    shadow = &engine::ui::createText(parent, std::string(name) + "Shadow", "", {100, fontSize * 1.3f}, fontSize,
                                     alignment);
    shadow->bold = true;
    shadow->color = Color{0, 0, 0, 0.55f};
    // The front text is a child of the shadow, so callers lay out the shadow alone and the front
    // follows. The two are separate texts, though, and each must be given the same words.
    front = &engine::ui::createText(shadow->object(), name, "", {100, 100}, fontSize, alignment);
    front->bold = true;
    // The insets shrink the front by 3 units each way, and the offset, set last, moves it 1.5 left
    // and 1.5 up so that the dark copy shows at the lower right.
    elementOf(*front).stretchToParent({0, 3, 3, 0});
    elementOf(*front).setAnchoredPosition({-1.5f, 1.5f});
}

}  // namespace

engine::ObjectTemplate MakeQuestPopupTemplate() {
    return {"QuestPopup", [](SceneObject& o) {
                engine::UiImage& card = popupFrame(o, {900, 620});
                SceneObject& c = card.object();
                engine::UiImage& band =
                    engine::ui::createImage(c, "Band", {0, 0}, engine::ui::skin().roundedLarge, look::palette::kAmber);
                // Decoration only, so it must not take pointer hits.
                band.raycastTarget = false;
                topBand(elementOf(band), 10, 10, 150);

                engine::Text& kicker = engine::ui::createText(band.object(), "Kicker", "NEW QUEST", {0, 34}, 24);
                kicker.bold = true;
                kicker.color = Color{0.18f, 0.09f, 0.02f, 0.85f};
                topBand(elementOf(kicker), 30, 16, 34);

                engine::Text* title1 = nullptr;
                engine::Text* title2 = nullptr;
                shadowedTitle(band.object(), "Title", 54, engine::TextAnchor::MiddleCenter, title1, title2);
                title2->wrap = false;
                // The kicker runs from 16 to 50 below the band's top and the title from 54 to 130,
                // which fits the band's height of 150. This replaces the height that shadowedTitle
                // chose.
                topBand(elementOf(*title2), 24, 54, 76);

                engine::Text& description =
                    engine::ui::createText(c, "Description", "", {0, 0}, 30, engine::TextAnchor::UpperCenter);
                description.color = engine::ui::skin().text;
                description.lineSpacing = 1.1f;
                auto& d = elementOf(description);
                // Anchored to all four sides, the text box is the card less 80 in width and 360 in
                // height: 820 by 260 on a 900 by 620 card. Moved down by 20 it spans 200 to 460
                // from the top, clear of the band, which ends at 160.
                d.setAnchors({0, 0}, {1, 1});
                d.setPivot({0.5f, 0.5f});
                d.setSizeDelta({-80, -360});
                d.setAnchoredPosition({0, -20});

                engine::Button& start = engine::ui::createButton(c, "StartButton", "START QUEST", {420, 100});
                start.object().getComponent<engine::UiImage>()->color = look::palette::kGreen;
                engine::ui::place(elementOf(start), {0.5f, 0}, {0, 36});

                auto& sound = look::AddClickSound(o);
                look::BindClick(start, &sound);

                o.addComponent<game::ModalPanel>();
                o.addComponent<PressOnKey>().button = &start;
                // QuestPopup::Setup skips texts that are unset and only warns about a missing
                // start button, so a reference forgotten here shows up as an empty text or a dead
                // button, not as a crash.
                auto& popup = o.addComponent<QuestPopup>();
                popup.title1 = title1;
                popup.title2 = title2;
                popup.description = &description;
                popup.startButton = &start;
            }};
}

engine::ObjectTemplate MakeQuestPanelTemplate() {
    return {"QuestPanel", [](SceneObject& o) {
                auto& e = o.addComponent<engine::UiElement>();
                // The height of 100 is a starting value; the stack below is set to fit its height
                // to the contents.
                e.setSizeDelta({kListWidth, 100});
                auto& background = o.addComponent<engine::UiImage>();
                background.sprite = engine::ui::skin().roundedLarge;
                background.color = Color{0.07f, 0.09f, 0.13f, 0.84f};
                background.raycastTarget = false;
                auto& stack = o.addComponent<StackLayout>();
                stack.fitHeight = true;
                stack.paddingTop = 14;
                stack.paddingBottom = 14;
                stack.paddingSide = 16;
                stack.spacing = 10;

                engine::Text* title1 = nullptr;
                engine::Text* title2 = nullptr;
                shadowedTitle(o, "Title", 22, engine::TextAnchor::UpperLeft, title1, title2);
                // shadowedTitle makes both texts bold, which is undone here for the list's
                // headings. CompactQuestList sets its short title bold by itself.
                title1->bold = false;
                title2->bold = false;
                // CompactQuestList copies the front's colour and font size when it makes the short
                // title, so later changes to them do not reach a short title that exists.
                title1->color = look::palette::kGold;
                // Both texts need the same line spacing, or the shadow would drift away from the
                // front on headings of several lines.
                title1->lineSpacing = title2->lineSpacing = 1.05f;
                // The fitter sits on the shadow's object because that is the element the panel
                // stacks, and CompactQuestList looks for it there to switch it off. The minimum of
                // 30 equals the compact title's height.
                title2->object().addComponent<look::FitTextHeight>().minHeight = 30;

                // Starts with no height and grows with its lines through its own stack, nested
                // inside the panel's stack.
                auto& content = engine::ui::createElement(o, "Content", {kListWidth, 0});
                auto& lines = content.object().addComponent<StackLayout>();
                lines.fitHeight = true;
                lines.spacing = 6;

                auto& panel = o.addComponent<QuestPanel>();
                panel.title1 = title1;
                panel.title2 = title2;
                // CompactQuestList looks only at the direct children of this node, so objective
                // lines must be placed right under it.
                panel.content = content.object().ref();
            }};
}

engine::ObjectTemplate MakeObjectiveTemplate() {
    return {"ObjectiveItem", [](SceneObject& o) {
                auto& e = o.addComponent<engine::UiElement>();
                e.setSizeDelta({kListWidth, 62});

                // The alpha in kRow does not last: ObjectiveItem::Setup overwrites it with 1.0 or
                // 0.5 for the known states, which also decides what the compact list shows.
                engine::UiImage& frame =
                    engine::ui::createImage(o, "Frame", {0, 0}, engine::ui::skin().roundedSmall, look::palette::kRow);
                elementOf(frame).stretchToParent();
                frame.raycastTarget = false;

                engine::UiImage& normal =
                    engine::ui::createImage(o, "TogleNormal", {36, 36}, look::EmptyBoxImage(), Color::white());
                engine::ui::place(elementOf(normal), {0, 0.5f}, {12, 0});
                normal.raycastTarget = false;
                engine::UiImage& complete =
                    engine::ui::createImage(o, "TogleComplete", {36, 36}, look::TickedBoxImage(), Color::white());
                // Both boxes sit on the same spot; ObjectiveItem::Setup shows at most one of them.
                engine::ui::place(elementOf(complete), {0, 0.5f}, {12, 0});
                complete.raycastTarget = false;

                engine::Text& info = engine::ui::createText(o, "Info", "", {0, 0}, 21, engine::TextAnchor::MiddleLeft);
                // The box takes 12 + 36 = 48 units from the left, so an inset of 62 leaves a gap
                // of 14 before the text.
                elementOf(info).stretchToParent({62, 10, 4, 4});

                auto& item = o.addComponent<ObjectiveItem>();
                item.info = &info;
                item.togleNormal = &normal;
                item.togleComplete = &complete;
                item.frame = &frame;
            }};
}

engine::ObjectTemplate MakeCompletePopupTemplate() {
    return {"CompletePopup", [](SceneObject& o) {
                engine::UiImage& card = popupFrame(o, {900, 540});
                SceneObject& c = card.object();
                engine::UiImage& band =
                    engine::ui::createImage(c, "Band", {0, 0}, engine::ui::skin().roundedLarge, look::palette::kGreen);
                band.raycastTarget = false;
                topBand(elementOf(band), 10, 10, 130);
                engine::Text* headline = nullptr;
                engine::Text* headlineShadow = nullptr;
                shadowedTitle(band.object(), "Headline", 58, engine::TextAnchor::MiddleCenter, headline,
                              headlineShadow);
                // The headline is fixed, so it is written to both texts here; CompletePopup::Setup
                // changes only the reward.
                headline->text = headlineShadow->text = "QUEST COMPLETE";
                headlineShadow->wrap = false;
                elementOf(*headlineShadow).stretchToParent({20, 20, 20, 20});

                engine::Text& label = engine::ui::createText(c, "RewardLabel", "REWARD", {400, 40}, 26);
                label.color = engine::ui::skin().textDim;
                label.bold = true;
                engine::ui::place(elementOf(label), {0.5f, 1}, {0, -168});

                engine::UiElement& amount = engine::ui::createElement(c, "Amount", {600, 120});
                // The label above spans 168 to 208 from the card's top, so the row starts 4 below
                // it and ends at 332. The buttons' top edge lies at 540 - 140 = 400.
                engine::ui::place(amount, {0.5f, 1}, {0, -212});
                // The coin, the gap and the text take 92 + 18 + 260 = 370 of the row's 600.
                auto& amountRow = amount.object().addComponent<RowLayout>();
                amountRow.spacing = 18;
                engine::UiImage& coin = engine::ui::createImage(amount.object(), "Coin", {92, 92}, look::CoinImage());
                coin.raycastTarget = false;
                engine::Text& reward =
                    engine::ui::createText(amount.object(), "Reward", "0", {260, 120}, 96, engine::TextAnchor::MiddleLeft);
                reward.bold = true;
                reward.wrap = false;
                reward.color = look::palette::kGold;

                engine::UiElement& row = engine::ui::createElement(c, "Buttons", {840, 100});
                engine::ui::place(row, {0.5f, 0}, {0, 40});
                // Three buttons and two gaps take 3 * 250 + 2 * 22 = 794 of the row's 840; a
                // fourth button of this size would not fit.
                row.object().addComponent<RowLayout>().spacing = 22;
                engine::Button& home = engine::ui::createButton(row.object(), "HomeButton", "HOME", {250, 100});
                home.object().getComponent<engine::UiImage>()->color = engine::ui::skin().buttonSecondary;
                engine::Button& restart = engine::ui::createButton(row.object(), "RestartButton", "RESTART", {250, 100});
                engine::Button& next = engine::ui::createButton(row.object(), "Button_Next", "NEXT LEVEL", {250, 100});
                next.object().getComponent<engine::UiImage>()->color = look::palette::kGreen;

                auto& sound = look::AddClickSound(o);
                for (engine::Button* b : {&home, &restart, &next}) look::BindClick(*b, &sound);

                o.addComponent<game::ModalPanel>();
                // Enter goes to the next button only. When CompletePopup::Setup hides it for lack
                // of a next level, PressOnKey finds it inactive and the key does nothing, so home
                // or restart must be clicked.
                o.addComponent<PressOnKey>().button = &next;
                auto& popup = o.addComponent<CompletePopup>();
                popup.reward = &reward;
                popup.home = &home;
                popup.restart = &restart;
                popup.next = &next;
            }};
}

// `listOffset` is measured from the canvas's top left corner, with negative y going down, and
// places both the list and its toggle button.
QuestUI& BuildQuestScreens(engine::World& world, engine::Vec2 listOffset) {
    engine::Canvas& canvas = engine::ui::createCanvas(world, "QuestCanvas", kQuestCanvasOrder);
    SceneObject& root = canvas.object();

    engine::UiElement& list = engine::ui::createElement(root, "QuestList", {kListWidth, 0});
    engine::ui::place(list, {0, 1}, listOffset);
    auto& fit = list.object().addComponent<look::FitWidth>();
    fit.maxWidth = kListWidth;
    fit.margin = 24;
    auto& stack = list.object().addComponent<StackLayout>();
    stack.fitHeight = true;
    stack.spacing = 12;
    // During play the list shows the objective to do now; its button (or Tab) opens it up.
    auto& compact = list.object().addComponent<CompactQuestList>();
    // The button is a child of the canvas, not of the list, where the stack would lay it out among
    // the quests. It stands 540 + 12 = 552 to the right of the list's left edge.
    engine::Button& more = engine::ui::createButton(root, "QuestListToggle", "+", {64, 64});
    more.object().getComponent<engine::UiImage>()->color = engine::ui::skin().buttonSecondary;
    engine::ui::place(elementOf(more), {0, 1}, listOffset + engine::Vec2{kListWidth + 12, 0});
    // The lambda holds a bare reference to `compact`, so it must not run once that component is
    // gone.
    more.onClick.addListener(compact, [&compact] { compact.Toggle(); });
    compact.toggleButton = &more;

    engine::UiElement& popups = engine::ui::createElement(root, "PopupRoot", {0, 0});
    // A popup stretches to its parent, so this node must itself fill the canvas for a popup's
    // shade to cover the screen.
    popups.stretchToParent();

    auto& ui = world.createObject("QuestUI").addComponent<QuestUI>();
    // These fields are filled after addComponent has returned, so QuestUI cannot use them in its
    // constructor.
    ui.questListPanel = list.object().ref();
    ui.rootUi = popups.object().ref();
    ui.questPanelTemplate = MakeQuestPanelTemplate();
    ui.objectiveTemplate = MakeObjectiveTemplate();
    ui.questPopupTemplate = MakeQuestPopupTemplate();
    ui.completePopupTemplate = MakeCompletePopupTemplate();
    return ui;
}

}  // namespace Campaign
