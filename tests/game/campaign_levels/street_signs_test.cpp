// Every street an objective names has signs at its crossings, with its name written on them.

#include "engine/render/material.h"
#include "engine/render/renderers.h"
#include "game/campaign_levels/town_geometry.h"
#include "town_fixture.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <set>

namespace towntest {
namespace {

// Builds the town's geometry without running a scene and inspects the generated sign objects,
// found by the name "Sign " plus their text. The first test gathers street names out of the quest
// files' objective descriptions, then reads the pixels and vertex count of each such street's
// sign. The second goes from the layout's sign posts to the mesh vertices near them. Created
// objects are flushed before the lookups in both.
TEST(StreetSigns, TheStreetsTheObjectivesNameAreSignedWithTheirNames) {
    engine::Log::clearHistory();
    engine::World world;
    const TownLayout& town = CampaignTown();
    BuildTownGeometry(world, town);
    world.flushCreated();

    std::set<std::string> named;
    for (const LevelLayout& level : town.levels) {
        // The level's quest title doubles as the file name. A file that cannot be opened makes the
        // parser throw, which fails the test instead of skipping the level.
        std::ifstream in(std::string(KR_ASSETS_DIR) + "/Quests/" + level.questTitle + ".json");
        const nlohmann::json quest = nlohmann::json::parse(in);
        for (const auto& objective : quest.at("objectives")) {
            const std::string text = objective.at("description").get<std::string>();
            for (const Street& s : town.streets) {
                if (text.find(s.name) != std::string::npos) named.insert(s.name);
            }
        }
    }
    // Without this floor, descriptions that mention no street would leave the loop below with
    // nothing to check.
    ASSERT_GE(named.size(), 2u) << "the objectives name streets";
    for (const std::string& name : named) {
        SCOPED_TRACE(name);
        engine::SceneObject* sign = world.find("Sign " + name);
        ASSERT_NE(sign, nullptr);
        auto* renderer = sign->getComponent<engine::MeshRenderer>();
        ASSERT_NE(renderer, nullptr);
        ASSERT_FALSE(renderer->sharedMaterials().empty());
        const engine::Image* picture = renderer->sharedMaterials()[0]->mainTexture().get();
        ASSERT_NE(picture, nullptr);
        EXPECT_GT(picture->width, picture->height * 3) << "a line of text";
        // Letters: white pixels inside the rim, on the middle row.
        int white = 0;
        const int y = picture->height / 2;
        for (int x = 8; x < picture->width - 8; ++x) {
            // Rows are stored one after another at four bytes a pixel: in a picture 256 wide, x 8
            // on row 32 starts at (32 * 256 + 8) * 4 = 32800.
            const size_t i = (size_t(y) * size_t(picture->width) + size_t(x)) * 4;
            white += picture->rgba[i] > 200 && picture->rgba[i + 1] > 200 ? 1 : 0;
        }
        EXPECT_GT(white, 10) << "no letters on the sign";
        // One mesh holds all of a street's signs: four corners, two faces and two crossings make
        // at least 16 vertices.
        EXPECT_GE(renderer->mesh->positions.size(), 4u * 2 * 2) << "signed at two crossings or more, both faces";
    }
}

// The town's own signs (bus stops) stand on a sidewalk and hold their panel out over the kerb
// above the height of any car, next to their post.
TEST(StreetSigns, EachSignPostStandsOnASidewalkWithItsPanelHighOverTheKerb) {
    engine::Log::clearHistory();
    engine::World world;
    const TownLayout& town = CampaignTown();
    ASSERT_FALSE(town.signs.empty());
    BuildTownGeometry(world, town);
    world.flushCreated();
    for (const SignPost& sign : town.signs) {
        SCOPED_TRACE(sign.text + " at " + Describe(sign.at));
        bool onSidewalk = false;
        for (const Street& s : town.streets) {
            // Only the narrower side grows, by 3 on each edge, so a 100 by 12 street becomes 100
            // by 18. A post passes when it is inside one such strip and outside the unwidened
            // footprint of every street.
            Footprint paved = s.footprint();
            (paved.size.x < paved.size.y ? paved.size.x : paved.size.y) += 6;
            EXPECT_FALSE(s.footprint().contains(sign.at)) << "the post stands on " << s.name;
            onSidewalk = onSidewalk || paved.contains(sign.at);
        }
        EXPECT_TRUE(onSidewalk);
        engine::SceneObject* o = world.find("Sign " + sign.text);
        ASSERT_NE(o, nullptr);
        auto* renderer = o->getComponent<engine::MeshRenderer>();
        ASSERT_NE(renderer, nullptr);
        int near = 0;
        for (Vec3 p : renderer->mesh->positions) {
            // The mesh is found by text alone and may hold panels for other posts, so vertices
            // more than 4 away on the ground are left out. Those that remain must all be above
            // 2.4, so a post reaching the ground in this mesh would fail.
            if (FlatDistance(p, Ground(sign.at)) > 4) continue;
            ++near;
            EXPECT_GT(p.y, 2.4f) << "low enough to clip a car's roof";
        }
        EXPECT_GE(near, 8) << "a panel by the post, both faces";
    }
}

}  // namespace
}  // namespace towntest
