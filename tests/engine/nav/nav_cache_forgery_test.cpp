// Cache files that keep a valid checksum but lie inside: counts beyond the file, indices beyond their
// arrays. Each one is refused before Detour reads it, and the mesh is built again.

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <limits>

#include "engine/nav/nav_internal.h"
#include "nav_fixture.h"

using namespace navtest;

namespace {

namespace fs = std::filesystem;

struct Folder {
    fs::path path;
    // mkdtemp fills in the six X's inside the string itself, so the pattern must be writable. The
    // directory is new for each test case, so cases do not share cache files.
    Folder() {
        std::string pattern = (fs::temp_directory_path() / "kr_nav_forgery_XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// Both worlds of a case register this same scene, so the second load meets the cache file the
// first one wrote. The ground plate is 0.2 thick and centred at y = -0.1, which puts its top at 0,
// the height the walker is placed at.
void registerYard(World& world) {
    world.scenes().registerScene("Yard", [](World& w) {
        SceneObject& g = w.createObject("Ground");
        g.setPosition({0, -0.1f, 0});
        g.addComponent<NavSurface>().setBox({20, 0.2f, 20});
        SceneObject& b = w.createObject("Block");
        b.setPosition({2, 1, 0});
        b.addComponent<NavObstacle>().size = {3, 2, 3};
        // Placing an agent asks Detour for the nearest polygon and its height at once.
        SceneObject& a = w.createObject("Walker");
        a.setPosition({-5, 0, -5});
        a.addComponent<NavAgent>();
    });
}

std::vector<unsigned char> readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Truncation matters for the forgery that shortens the file: no old bytes remain behind the new
// end.
void writeBytes(const fs::path& file, const std::vector<unsigned char>& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Where the parts of the cache file are: a fixed header, then size-prefixed Detour tiles.
constexpr size_t kTileCountAt = 8 + 4 + 8 + 12 + 4 + 4 + 4 + 4 + 4;
constexpr size_t kFirstTileAt = kTileCountAt + 4 + 4;

// Goes through memcpy because an offset need not be aligned for T. Nothing checks the bounds: the
// caller must know that at + sizeof(T) lies inside the buffer.
template <class T>
T load(const std::vector<unsigned char>& b, size_t at) {
    T v;
    std::memcpy(&v, b.data() + at, sizeof v);
    return v;
}
template <class T>
void store(std::vector<unsigned char>& b, size_t at, const T& v) {
    std::memcpy(b.data() + at, &v, sizeof v);
}

// Offsets of the arrays of the first tile, laid out as Detour reads them.
struct TileMap {
    size_t header = kFirstTileAt, polys = 0, detailMeshes = 0, detailTris = 0, bvTree = 0;
    dtMeshHeader h{};
    explicit TileMap(const std::vector<unsigned char>& b) {
        h = load<dtMeshHeader>(b, header);
        // Rounds up to a multiple of four, as Detour pads its arrays: 5 becomes 8, and 8 stays 8.
        auto align = [](size_t v) { return (v + 3) & ~size_t(3); };
        polys = header + align(sizeof(dtMeshHeader)) + align(12 * size_t(h.vertCount));
        detailMeshes = polys + align(sizeof(dtPoly) * size_t(h.polyCount)) + align(sizeof(dtLink) * size_t(h.maxLinkCount));
        detailTris = detailMeshes + align(sizeof(dtPolyDetail) * size_t(h.detailMeshCount)) +
                     align(12 * size_t(h.detailVertCount));
        bvTree = detailTris + align(4 * size_t(h.detailTriCount));
    }
    size_t poly(int i) const { return polys + sizeof(dtPoly) * size_t(i); }
};

// Sums all but the last eight bytes and writes the result into those. It has to run after the
// edit: with a stale sum the file would be refused for that alone, and the check under test would
// not be reached.
void resealChecksum(std::vector<unsigned char>& b) {
    const uint64_t sum = nav::fnv1a(b.data(), b.size() - sizeof(uint64_t));
    store(b, b.size() - sizeof sum, sum);
}

struct Forgery {
    const char* name;
    const char* reason;  // what the warning names
    std::function<void(std::vector<unsigned char>&)> apply;
};

const Forgery kForgeries[] = {
    {"a 64-byte file announcing two billion tiles", "bad mesh limits",
     [](std::vector<unsigned char>& b) {
         b.resize(kTileCountAt + 4);
         // The file now ends with the count, at 56 bytes. The limit at offset 40 becomes
         // 2147483647, equal to the count stored next, so the count does not exceed its own limit.
         store<int32_t>(b, kTileCountAt - 12, std::numeric_limits<int32_t>::max());  // maxTiles
         store<uint32_t>(b, kTileCountAt, 0x7fffffffu);
         b.resize(b.size() + 8);  // room for the checksum: 64 bytes in all
     }},
    {"a tile count beyond the bytes left", "bad tile count",
     [](std::vector<unsigned char>& b) { store<uint32_t>(b, kTileCountAt, load<uint32_t>(b, kTileCountAt) + 3); }},
    {"a detail triangle corner out of range", "detail triangle corner out of range",
     [](std::vector<unsigned char>& b) {
         TileMap t(b);
         // A detail triangle is four bytes, three corner indices and a flag byte, so this is the
         // second corner of the first triangle.
         b[t.detailTris + 1] = 250;
     }},
    {"a detail mesh past the detail vertices", "detail mesh out of range",
     [](std::vector<unsigned char>& b) {
         TileMap t(b);
         auto pd = load<dtPolyDetail>(b, t.detailMeshes);
         pd.vertBase = static_cast<unsigned>(t.h.detailVertCount) + 1000;
         store(b, t.detailMeshes, pd);
     }},
    {"a polygon without detail triangles", "no boundary edge",
     [](std::vector<unsigned char>& b) {
         // Detour's closest point on such a polygon reads through a null pointer.
         TileMap t(b);
         auto pd = load<dtPolyDetail>(b, t.detailMeshes);
         pd.triCount = 0;
         store(b, t.detailMeshes, pd);
     }},
    {"a vertex a light year away", "vertex not finite or too far out",
     [](std::vector<unsigned char>& b) { store(b, TileMap(b).header + ((sizeof(dtMeshHeader) + 3) & ~size_t(3)), 1e30f); }},
    {"a polygon corner out of range", "polygon corner out of range",
     [](std::vector<unsigned char>& b) {
         TileMap t(b);
         auto poly = load<dtPoly>(b, t.poly(0));
         poly.verts[1] = 0xfff0;
         store(b, t.poly(0), poly);
     }},
    {"a neighbour that is not there", "polygon neighbour out of range",
     [](std::vector<unsigned char>& b) {
         TileMap t(b);
         auto poly = load<dtPoly>(b, t.poly(0));
         // Detour stores a neighbour as its index plus one and uses 0 for none. With 10 polygons
         // the largest valid value is 10, and this writes 17.
         poly.neis[0] = static_cast<unsigned short>(t.h.polyCount + 7);
         store(b, t.poly(0), poly);
     }},
    {"an outside edge to no side", "polygon edge to an unknown side",
     [](std::vector<unsigned char>& b) {
         TileMap t(b);
         auto poly = load<dtPoly>(b, t.poly(0));
         // The flag marks an edge on the tile border, and the low bits name the side. Detour
         // numbers the sides 0 to 7; this one is 64.
         poly.neis[0] = DT_EXT_LINK | 0x40;
         store(b, t.poly(0), poly);
     }},
    {"more polygon corners than a polygon has", "polygon with a bad corner count",
     [](std::vector<unsigned char>& b) {
         TileMap t(b);
         auto poly = load<dtPoly>(b, t.poly(0));
         // A Detour polygon has room for six corners, so a loop up to nine would run past both
         // verts and neis.
         poly.vertCount = 9;
         store(b, t.poly(0), poly);
     }},
    {"a polygon that is its own neighbour", "polygon its own neighbour",
     [](std::vector<unsigned char>& b) {
         // Detour's ray casts step from a polygon to its neighbour until the ray leaves: forever, here.
         TileMap t(b);
         auto poly = load<dtPoly>(b, t.poly(0));
         // With indices stored plus one, 1 means polygon 0, the one being edited.
         poly.neis[0] = 1;
         store(b, t.poly(0), poly);
     }},
    {"a polygon wound the other way", "polygon not convex or wound the wrong way",
     [](std::vector<unsigned char>& b) {
         TileMap t(b);
         auto poly = load<dtPoly>(b, t.poly(0));
         std::reverse(poly.verts, poly.verts + poly.vertCount);
         store(b, t.poly(0), poly);
     }},
    {"a tile moved off its grid place", "tile bounds do not match its place",
     [](std::vector<unsigned char>& b) {
         TileMap t(b);
         auto h = t.h;
         h.x += 3;
         store(b, t.header, h);
     }},
    {"a search tree leaf out of range", "search tree leaf out of range",
     [](std::vector<unsigned char>& b) {
         TileMap t(b);
         // A failure here leaves just the lambda; the test body goes on with unchanged bytes.
         ASSERT_GT(t.h.bvNodeCount, 0);
         auto node = load<dtBVNode>(b, t.bvTree);
         // A node with i at or above zero is a leaf and holds a polygon index; negative values are
         // skips. The sum stays positive, so the node reads as a leaf.
         node.i = t.h.polyCount + 100;
         store(b, t.bvTree, node);
     }},
    {"no room for links", "tile size disagrees",
     [](std::vector<unsigned char>& b) {
         TileMap t(b);
         auto h = t.h;
         // The link array takes up space in the tile. Without it the header describes a smaller
         // tile than the one stored.
         h.maxLinkCount = 0;
         store(b, t.header, h);
     }},
};

void PrintTo(const Forgery& f, std::ostream* os) { *os << f.name; }

class ForgedCache : public ::testing::TestWithParam<Forgery> {};

TEST_P(ForgedCache, IsRefusedBeforeDetourSeesItAndTheMeshIsBuiltAgain) {
    Folder dir;
    fs::path file;
    {
        NavWorld w(WorldOptions{.dataDir = dir.path});
        registerYard(w.world);
        ASSERT_TRUE(w.world.scenes().loadSceneNow("Yard"));
        file = w.nav.lastBuild().cacheFile;
        ASSERT_EQ(w.nav.lastBuild().source, NavMeshSource::Built);
    }
    std::vector<unsigned char> bytes = readBytes(file);
    // TileMap reads a whole header without checking, and the forgeries edit polygon 0, so the size
    // and the polygon count are both established first.
    ASSERT_GT(bytes.size(), kFirstTileAt + sizeof(dtMeshHeader));
    ASSERT_GT(TileMap(bytes).h.polyCount, 0);
    GetParam().apply(bytes);
    resealChecksum(bytes);
    writeBytes(file, bytes);

    // Constructing a NavWorld clears the log history, so the warnings checked below come from this
    // second load.
    NavWorld w(WorldOptions{.dataDir = dir.path});
    registerYard(w.world);
    ASSERT_TRUE(w.world.scenes().loadSceneNow("Yard"));
    EXPECT_EQ(w.nav.lastBuild().source, NavMeshSource::Built);
    EXPECT_TRUE(Log::contains("is unusable", LogLevel::Warning));
    EXPECT_TRUE(Log::contains(GetParam().reason, LogLevel::Warning)) << "the warning says what is wrong";
    EXPECT_TRUE(w.nav.hasNavigation());
    w.run(0.5f);
}

INSTANTIATE_TEST_SUITE_P(Forgeries, ForgedCache, ::testing::ValuesIn(kForgeries), [](const auto& p) {
    std::string name;
    // Test names may hold just letters, digits and underscores, so "a 64-byte file" becomes
    // "a_64_byte_file". Two forgeries must not end up with the same name. The cast keeps negative
    // char values away from isalnum.
    for (const char* c = p.param.name; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
});

}  // namespace
