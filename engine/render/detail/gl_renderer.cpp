/*
 * Draws a frame of the world with OpenGL ES 3: the shadow map, the cameras in depth order,
 * optional full-screen passes, then the screen overlay. renderFrame drives this, and State holds
 * the GL objects, caches and scratch buffers that the steps share. Opaque static geometry is
 * merged into chunks and rebuilt on a change; other renderers are gathered afresh each frame and
 * drawn instanced, with transparent parts and effects sorted far to near. The order matters:
 * chunks and dynamic items must be ready before the shadows, and the shadows before the cameras
 * that read them.
 */
#include "engine/render/detail/gl_renderer.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/detail/shaders.h"
#include "engine/render/effects.h"
#include "engine/render/light.h"
#include "engine/render/matrix.h"
#include "engine/render/render_service.h"
#include "engine/render/renderers.h"
#include "engine/render/textures.h"
#include "engine/render/tone.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <map>
#include <tuple>
#include <unordered_map>

namespace engine::detail {

namespace {

// Lamps beyond this count are left out, those nearest the camera being kept. The uniform arrays in
// setLitFrameUniforms are sized by it and sent whole.
constexpr int kMaxPointLights = 8;
// Side of the ground square whose static renderers may merge into one chunk. A renderer goes in
// whole by its object's position, so a chunk's geometry can reach beyond its square.
constexpr float kStaticCellSize = 128.0f;
// Within a merged chunk, triangles are grouped on a finer grid so the frustum can leave out what
// it does not see without another draw (see StaticChunk::cells).
constexpr float kCullCellSize = 32.0f;
constexpr int kTrianglesPerFlush = 12000;
constexpr int kInstanceFloats = 28;  // model 16, colour 4, emission + receives-shadow 4, uv scale/offset 4

// Uploaded as raw memory: twelve floats, 48 bytes, read by setupMeshVao through offsetof. A new
// field needs an attribute there and a value in `mesh` and appendSubmesh, which fill the struct by
// position.
struct MeshVertex {
    float pos[3];
    float normal[3];
    float uv[2];
    float color[4];
};

struct EffectVertex {
    float pos[3];
    float color[4];
    float uv[2];
};

struct ScreenVertexGpu {
    float pos[2];
    float uv[2];
    float color[4];
};

// Returns 0 after logging the compiler's message and deleting the shader, so a caller has only the
// name to test.
GLuint compile(GLenum type, const char* src, const char* label) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        Log::error("Renderer: shader '{}' failed to compile: {}", label, log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Both stages are compiled before either is tested, so one run logs the errors of both. On failure
// whatever was made is deleted and 0 returned.
GLuint link(const char* vs, const char* fs, const char* label) {
    GLuint v = compile(GL_VERTEX_SHADER, vs, label);
    GLuint f = compile(GL_FRAGMENT_SHADER, fs, label);
    if (!v || !f) {
        if (v) glDeleteShader(v);
        if (f) glDeleteShader(f);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // Deleting here only marks the shaders: being attached, they live on until the program itself
    // is deleted.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        Log::error("Renderer: program '{}' failed to link: {}", label, log);
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

void putColor(float* out, Color c) {
    out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = c.a;
}

// Points with dot(n, p) + d >= 0 are on the inner side.
struct Plane {
    Vec3 n;
    float d;
};

struct Frustum {
    Plane planes[6];
    // Takes the planes from the rows of a view-projection matrix. A point is inside when -w <= x
    // <= w in clip space, and likewise for y and z, so row 3 plus row 0 is the left plane and row
    // 3 minus row 0 the right one. The normals point inwards.
    static Frustum from(const Mat4& m) {
        Frustum f;
        auto row = [&](int r) { return Vec4(m.at(r, 0), m.at(r, 1), m.at(r, 2), m.at(r, 3)); };
        Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
        Vec4 ps[6] = {{r3.x + r0.x, r3.y + r0.y, r3.z + r0.z, r3.w + r0.w}, {r3.x - r0.x, r3.y - r0.y, r3.z - r0.z, r3.w - r0.w},
                      {r3.x + r1.x, r3.y + r1.y, r3.z + r1.z, r3.w + r1.w}, {r3.x - r1.x, r3.y - r1.y, r3.z - r1.z, r3.w - r1.w},
                      {r3.x + r2.x, r3.y + r2.y, r3.z + r2.z, r3.w + r2.w}, {r3.x - r2.x, r3.y - r2.y, r3.z - r2.z, r3.w - r2.w}};
        for (int i = 0; i < 6; ++i) {
            // Dividing by the normal's length turns plane distances into world units, which the
            // radius tests need. A plane without a normal is left unscaled instead of being
            // divided by zero.
            float l = ps[i].xyz().length();
            if (l < 1e-12f) l = 1;
            f.planes[i] = {ps[i].xyz() / l, ps[i].w / l};
        }
        return f;
    }
    // A sphere is out as soon as one plane has its centre further than r behind it. Near the edges
    // and corners of the volume a sphere can pass without touching it; that costs a draw but loses
    // nothing.
    bool sphereVisible(Vec3 c, float r) const {
        for (const auto& p : planes) {
            if (Vec3::dot(p.n, c) + p.d < -r) return false;
        }
        return true;
    }
    bool boxVisible(const Bounds& b, Vec3 sweep = {}) const {
        for (const auto& p : planes) {
            // The box corner furthest along the plane's normal: if even that one is behind, the
            // whole box is. Of a sweep, just the part along the normal can bring the box inside,
            // and a negative part counts as 0 because the box's starting place still belongs to
            // the path.
            Vec3 far{p.n.x >= 0 ? b.max.x : b.min.x, p.n.y >= 0 ? b.max.y : b.min.y, p.n.z >= 0 ? b.max.z : b.min.z};
            if (Vec3::dot(p.n, far) + p.d + std::max(0.0f, Vec3::dot(p.n, sweep)) < 0) return false;
        }
        return true;
    }
    // A sphere moved along `sweep`: out only when some plane has it outside all the way along.
    // For a convex volume that may keep a few that miss it, never drop one that reaches in.
    bool sweptSphereVisible(Vec3 c, float r, Vec3 sweep) const {
        for (const auto& p : planes) {
            if (Vec3::dot(p.n, c) + p.d + std::max(0.0f, Vec3::dot(p.n, sweep)) < -r) return false;
        }
        return true;
    }
};

// What the sun's shadow can fall on: the main camera's view out to the shadow distance. A
// caster counts when the path its shadow takes, down the sun's direction to the lowest ground,
// passes through that view.
struct ShadowReach {
    Frustum view;
    Vec3 sun;        // unit, the way the light travels
    float floorY;    // nothing that takes a shadow lies lower
    float longest;   // a path's length where the sun is too low to reach the floor soon
    // How far a shadow can travel from a caster whose top is at topY: with the sun's y at -0.5, a
    // top 10 above the floor gives 20 units. Light close to horizontal would stretch this without
    // limit, so it is held to `longest`.
    Vec3 sweep(float topY) const {
        float len = sun.y < -0.05f ? (topY - floorY) / -sun.y : longest;
        return sun * std::clamp(len, 0.0f, longest);
    }
    // The path is measured from the top of the sphere, the point furthest above the floor, so the
    // length is enough for its lower parts too.
    bool reaches(Vec3 c, float r) const { return view.sweptSphereVisible(c, r, sweep(c.y + r)); }
    bool reaches(const Bounds& b) const { return view.boxVisible(b, sweep(b.max.y)); }
};

// The cache is keyed by the picture's address and refers to it weakly, so caching keeps no picture
// alive. A freed address can be taken by a new picture, which is why `texture` checks the weak
// pointer as well as the version.
struct TextureEntry {
    std::weak_ptr<const Image> image;
    GLuint tex = 0;
    uint64_t version = 0;
};

// The screen overlay's small pictures (glyph pages, rounded cards, icons, plain colour) packed
// into one texture, so a whole user interface is drawn in a handful of calls. Each picture
// keeps a border of its own edge texels, so filtering at its edges reads what clamping to the
// edge of its own texture would.
struct OverlayAtlas {
    static constexpr int kSize = 2048;
    static constexpr int kPad = 2;
    static constexpr int kLargest = 1024;  // bigger pictures keep their own texture
    // x and y are the corner of the picture itself; its border lies kPad texels further out on
    // each side.
    struct Slot {
        std::weak_ptr<const Image> image;
        int x = 0, y = 0, w = 0, h = 0;
        uint64_t version = 0;
    };
    GLuint tex = 0;
    bool linear = true;
    std::unordered_map<const Image*, Slot> slots;
    int shelfX = 0, shelfY = 0, shelfH = 0;

    // Forgets the slots but keeps the texture, whose old pixels are written over as new pictures
    // are placed.
    void reset() {
        slots.clear();
        shelfX = shelfY = shelfH = 0;
    }
    // Fills rows from left to right, each as high as its tallest picture. A 100 by 40 picture
    // takes 104 by 44 with its border, so in an empty atlas it lands at (2, 2) and the next one in
    // the row at x = 106. False means there is no room; starting over is left to packAtlas.
    bool place(int w, int h, int& x, int& y) {
        const int pw = w + 2 * kPad, ph = h + 2 * kPad;
        if (pw > kSize || ph > kSize) return false;
        if (shelfX + pw > kSize) {
            shelfY += shelfH;
            shelfX = 0;
            shelfH = 0;
        }
        if (shelfY + ph > kSize) return false;
        x = shelfX + kPad;
        y = shelfY + kPad;
        shelfX += pw;
        shelfH = std::max(shelfH, ph);
        return true;
    }
};

// GPU copy of a mesh, refreshed by `mesh` when the version moves. Draw groups and transparent
// items keep pointers to entries during a pass. An unordered_map does not move its elements on
// insertion, so those pointers survive new meshes, but erasing an entry would leave its pointers
// dangling.
struct MeshEntry {
    std::weak_ptr<Mesh> mesh;
    GLuint vao = 0, vbo = 0, ibo = 0;
    uint64_t version = 0;
};

// A run of indices in the owning chunk with the box around its vertices. The runs follow one
// another in the index list without gaps.
struct CullCell {
    Bounds bounds;
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
};

// Merged geometry in world space, so it is drawn with an identity model matrix. Colour chunks and
// shadow chunks use the same type; the shadow ones leave the material null.
struct StaticChunk {
    // The material that opened the chunk. Those merged in later agree with it in picture,
    // emission, texture scale and offset, unlit and double-sided; their colours are in the
    // vertices.
    MaterialRef material;
    bool doubleSided = false;  // shadow chunks: casters seen from both sides
    LayerMask layerBit = 1;
    bool receiveShadows = true;
    Bounds bounds;
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> indices;  // kept after upload when the chunk has cells
    GLuint vao = 0, vbo = 0, ibo = 0;
    // The full count, for a chunk without cells or with all of them in view. shownCount is its
    // counterpart for the partial buffer.
    GLsizei indexCount = 0;
    // A chunk spanning the ground (a whole town merged by material) has its triangles sorted by
    // cell. When the frustum sees only some cells, their indices are copied into a second index
    // buffer and drawn in the same one call: a software rasterizer sets up every triangle it is
    // sent, seen or not, and that work grows with the triangles, not the draws.
    std::vector<CullCell> cells;
    GLuint visibleVao = 0, visibleIbo = 0;
    std::vector<uint32_t> shownCells;  // the cells the second index buffer holds
    GLsizei shownCount = 0;
};

// What a static renderer looked like when the chunks were built. updateStatic gathers a new list
// each frame and compares it with the stored one, order included. The stored renderer pointers may
// be out of date by then, so they are compared there but not followed.
struct StaticRecord {
    MeshRenderer* renderer;
    uint64_t pose;
    uint64_t content;
    uint64_t meshVersion;
    // The merged looks hold each material's colour and emission as they were: a change rebuilds.
    uint64_t materialVersions;
    bool operator==(const StaticRecord&) const = default;
};

// One renderer's pose this frame, shared by every camera and the shadow pass.
struct DynamicItem {
    MeshRenderer* renderer;
    Mat4 model;
    Vec3 center;
    // Radius of the sphere that the cameras and the shadow pass cull by, in world units.
    float radius;
    LayerMask layerBit;
    bool mirrored;  // negative scale: the winding is inside out
};

// What one instanced shadow draw must have in common. Double-sided and mirrored are part of it
// because they change the cull and winding state, which cannot differ between the instances of a
// draw.
struct ShadowGroupKey {
    MeshEntry* mesh;
    int submesh;
    bool doubleSided;
    bool mirrored;
    bool operator<(const ShadowGroupKey& o) const {
        return std::tie(mesh, submesh, doubleSided, mirrored) < std::tie(o.mesh, o.submesh, o.doubleSided, o.mirrored);
    }
};

// The colour pass also needs the same picture and unlit flag, which are set once per draw. Colour,
// emission and texture transform are left out because they travel with each instance. The groups
// are ordered by pointer values, so their order carries no meaning.
struct GroupKey {
    MeshEntry* mesh;
    int submesh;
    const Image* texture;
    bool unlit;
    bool doubleSided;
    bool mirrored;
    bool operator<(const GroupKey& o) const {
        return std::tie(mesh, submesh, texture, unlit, doubleSided, mirrored) <
               std::tie(o.mesh, o.submesh, o.texture, o.unlit, o.doubleSided, o.mirrored);
    }
};

struct Group {
    GroupKey key;
    // The shared reference to the picture that the key names by address. bindLitTexture takes it,
    // and null means a surface without a picture.
    ImageRef texture;
    GLuint firstIndex;
    GLsizei indexCount;
    // kInstanceFloats values per instance, laid end to end.
    std::vector<float> instances;
};

// Something drawn in the transparent pass, far to near.
struct TransparentItem {
    // Depth along the camera's forward axis, not straight-line distance; negative for something
    // placed behind the camera.
    float distance;
    // Breaks ties at equal distance, lower drawn first. Sprites pass their sortingOrder, the other
    // kinds 0.
    int order;
    enum Kind { MeshPart, Effect } kind;
    // MeshPart
    const DynamicItem* item = nullptr;
    MaterialRef material;
    MeshEntry* mesh = nullptr;
    SubMesh submesh;
    // Effect: a range of the frame's effect vertices
    ImageRef texture;
    BlendMode blend = BlendMode::Transparent;
    GLuint firstIndex = 0;
    GLsizei indexCount = 0;
};

// The constructor fills this struct by position, so the order of the fields here and of the
// lookups there must be changed together. The fields are all GLint, so a mix-up would compile.
struct LitUniforms {
    GLint viewProj, shadowMatrix, tex, shadowMap, shadowMode, shadowTexel, shadowReach, shadowRect, sunDir, sunColor,
        ambient, pointCount, pointPos, pointColor, cameraPos, unlit, textured, additive, fogMode, fogColor, fogParams,
        sceneExposure, alphaIsGlow;
};

// A colour target sampled by a later pass.
struct PassTarget {
    GLuint fbo = 0, tex = 0;
    int w = 0, h = 0;
};

}  // namespace

// The GL object names and cached scene data behind GlRenderer. Names start at 0, meaning not
// created yet, which the helpers that create things on demand test for. The names are plain
// numbers without owners, so a new one also needs deleting in the destructor.
struct GlRenderer::State {
    bool ok = false;
    GLuint litProgram = 0, shadowProgram = 0, effectProgram = 0, skyProgram = 0, screenProgram = 0, bloomProgram = 0,
           postProgram = 0;
    LitUniforms lit{};
    // -1 is what GL returns for a uniform that a program does not have, and setting that location
    // is silently ignored.
    GLint shadowLightVP = -1;
    GLint effViewProj = -1, effTex = -1, effCameraPos = -1, effAdditive = -1, effFogMode = -1, effFogColor = -1,
          effFogParams = -1, effSceneExposure = -1;
    GLint skyInvVP = -1, skyTint = -1, skyHorizon = -1, skyGround = -1, skyToSun = -1, skySunColor = -1,
          skySunSize = -1, skyExposure = -1, skyRotation = -1, skyNight = -1, skyStars = -1, skySceneExposure = -1,
          skyGlowMask = -1;
    GLint bloomSrc = -1, bloomTexel = -1, bloomExtract = -1;
    GLint postScene = -1, postSceneTexel = -1, postSmooth = -1, postBloom[2] = {-1, -1}, postBloomStrength = -1;
    GLint scrScreen = -1, scrTex = -1;

    // For draws that read no vertex buffer: the sky and the full-screen passes.
    GLuint emptyVao = 0;
    GLuint instanceVbo = 0;
    GLuint effectVao = 0, effectVbo = 0, effectIbo = 0;
    GLuint screenVao = 0, screenVbo = 0, screenIbo = 0;

    // A frame whose last step is a full-screen pass (scaled or post-processed) is drawn straight
    // into the window's buffer: copying it there from a target of its own costs a software
    // renderer as much as a pass. Frames drawn in one go, or kept for a capture after the swap,
    // use this target and are copied at the end.
    GLuint frameFbo = 0, frameColor = 0, frameDepth = 0;
    int frameFboW = 0, frameFboH = 0;
    int frameW = 0, frameH = 0;
    bool windowBufferUsable = false;  // the window's own framebuffer is complete
    GLuint frameTarget = 0;           // where this frame goes and the last one is: 0 or frameFbo
    // Scaled or post-processed frames draw the scene here first (a texture, so passes can read it).
    GLuint sceneFbo = 0, sceneColor = 0, sceneDepth = 0;
    int sceneW = 0, sceneH = 0;
    PassTarget bloom[2];  // a quarter and a sixteenth of the scene
    // This frame's opaque pass writes how much each pixel glows into alpha (for the bloom).
    bool glowMask = false;
    // The settings' exposure with negative values raised to 0, taken once at the start of
    // renderFrame so the sky, lit surfaces, fog and effects of a frame agree.
    float exposure = 1;
    GLuint shadowFbo = 0, shadowTex = 0;
    int shadowSize = 0;
    // Set after the first frame; until then capture gives an empty picture and readPixel a clear
    // colour.
    bool framePresent = false;

    std::unordered_map<const Image*, TextureEntry> textures;
    OverlayAtlas atlases[2];  // linear, nearest
    // Bordered copy of the picture being uploaded, a member so that its memory is reused.
    std::vector<uint8_t> atlasScratch;
    std::unordered_map<const Mesh*, MeshEntry> meshes;
    std::vector<StaticChunk> chunks;
    std::vector<StaticChunk> shadowChunks;
    std::vector<StaticRecord> staticRecords;
    // Takes the place of a null picture. drawOverlays recognises plain colour by comparing
    // addresses with it, so it has to stay the same object.
    ImageRef whiteImage = textures::white();
    ImageRef dotImage = textures::icon(textures::Icon::SoftDot, 64);
    RenderStats stats;
    int64_t frames = 0;
    // An error that comes back in each frame is logged once.
    bool loggedGlError = false;

    // Per frame
    std::vector<DynamicItem> dynamicItems;
    std::vector<EffectVertex> effectVertices;
    std::vector<uint32_t> effectIndices;
    // Swap partner of effectIndices while the ranges are put in drawing order.
    std::vector<uint32_t> effectIndicesInOrder;
    // Reused every pass so that drawing allocates nothing once the buffers have grown.
    std::vector<float> instanceUpload;
    std::vector<TransparentItem> transparentItems;
    // `nearest` is the distance from the eye to the chunk's bounding sphere, 0 when the eye is
    // inside it.
    struct ChunkDraw {
        float nearest;
        float radius;
        StaticChunk* chunk;
    };
    std::vector<ChunkDraw> chunkOrder;
    std::vector<uint32_t> visibleCells;
    std::vector<std::pair<float, uint32_t>> cellOrder;
    std::vector<uint32_t> visibleIndices;
    // Not reset between cameras or frames, so small passes add up until a flush is due.
    int sentSinceFlush = 0;
    // From world space to shadow-map coordinates, 0..1 on each axis. It belongs to the map as last
    // drawn and stays with it when a frame reuses the map.
    Mat4 shadowMatrix;
    // Shadows fall within this distance of where the main camera stood when the map was drawn.
    Vec3 shadowEye;
    float shadowFar = 0;
    Vec4 shadowRect{0, 0, 1, 1};  // the part of the map drawn, in its 0..1 coordinates
    // 0 for none, 1 for hard and 2 for soft shadows, handed to the lit shader as it is.
    int shadowMode = 0;
    int shadowAge = 0;  // frames since the shadow map was drawn
    bool shadowValid = false;

    // ------------------------------------------------------------ resources

    GLuint texture(const ImageRef& img) {
        const Image* key = img ? img.get() : whiteImage.get();
        // Null becomes the white picture here, so callers can pass on a missing one as it is.
        if (!img) return texture(whiteImage);
        auto& e = textures[key];
        // An entry whose picture has died can still sit under this address. Its texture name is
        // kept and filled with the new picture.
        bool stale = e.image.expired() || e.image.lock().get() != key;
        if (e.tex && !stale && e.version == img->version) return e.tex;
        if (!e.tex) glGenTextures(1, &e.tex);
        e.image = img;
        e.version = img->version;
        glBindTexture(GL_TEXTURE_2D, e.tex);
        // With fewer bytes than the size asks for, GL would read past the end of the vector. The
        // product is formed in size_t so that a large picture does not overflow int.
        bool valid = img->width > 0 && img->height > 0 &&
                     img->rgba.size() >= static_cast<size_t>(img->width) * static_cast<size_t>(img->height) * 4;
        if (!valid) {
            Log::warning("Renderer: picture '{}' has no valid pixels; drawn white", img->name);
            const uint8_t white[4] = {255, 255, 255, 255};
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
        } else {
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img->width, img->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         img->rgba.data());
        }
        // Mip levels are made for pictures that both repeat and filter. The others use the
        // magnifying filter for shrinking too, because a mipmap filter on a texture without levels
        // would make it incomplete.
        bool mips = valid && img->repeat && img->linearFilter;
        if (mips) glGenerateMipmap(GL_TEXTURE_2D);
        GLint mag = img->linearFilter ? GL_LINEAR : GL_NEAREST;
        GLint min = mips ? GL_LINEAR_MIPMAP_LINEAR : mag;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
        GLint wrap = img->repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        return e.tex;
    }

    // Attributes 0 to 2 and 10 come from the mesh. 3 to 9 are left for per-instance data, with a
    // divisor of 1 so that they advance once per instance. The index buffer binding is recorded in
    // the vertex array, so it has to be made while that array is bound.
    void setupMeshVao(GLuint vao, GLuint vbo, GLuint ibo) {
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, pos)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
        glEnableVertexAttribArray(10);
        glVertexAttribPointer(10, 4, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, color)));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
        for (GLuint a = 3; a < 10; ++a) glVertexAttribDivisor(a, 1);
        glBindVertexArray(0);
    }

    // Returns the current GPU copy, uploading when the mesh is new, has another version or sits at
    // an address that a dead mesh used. A null mesh gives null, and the callers skip it.
    MeshEntry* mesh(const MeshRef& m) {
        if (!m) return nullptr;
        auto& e = meshes[m.get()];
        bool stale = e.mesh.expired() || e.mesh.lock().get() != m.get();
        if (e.vao && !stale && e.version == m->version()) return &e;
        if (!e.vao) {
            glGenVertexArrays(1, &e.vao);
            glGenBuffers(1, &e.vbo);
            glGenBuffers(1, &e.ibo);
            setupMeshVao(e.vao, e.vbo, e.ibo);
        }
        e.mesh = m;
        e.version = m->version();
        std::vector<MeshVertex> verts(m->positions.size());
        for (size_t i = 0; i < verts.size(); ++i) {
            Vec3 p = m->positions[i];
            // Attribute arrays may be shorter than the positions: a missing normal points up, a
            // missing uv is zero and a missing colour white.
            Vec3 n = i < m->normals.size() ? m->normals[i] : Vec3::up();
            Vec2 uv = i < m->uvs.size() ? m->uvs[i] : Vec2{};
            Color c = i < m->colors.size() ? m->colors[i] : Color::white();
            verts[i] = {{p.x, p.y, p.z}, {n.x, n.y, n.z}, {uv.x, uv.y}, {c.r, c.g, c.b, c.a}};
        }
        // Indices past the vertex array would read outside the buffer on the GPU.
        std::vector<uint32_t> idx;
        idx.reserve(m->indices.size());
        for (uint32_t i : m->indices) idx.push_back(i < verts.size() ? i : 0);
        // With a vertex array still bound, the element buffer bindings below would be recorded in
        // it and change what it draws.
        glBindVertexArray(0);
        glBindBuffer(GL_ARRAY_BUFFER, e.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(MeshVertex)), verts.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, e.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)), idx.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        return &e;
    }

    // Colour and depth are renderbuffers, which cannot be sampled; the frame target does not need
    // that, being drawn to, blitted and read back. Calling again with existing names gives them
    // new storage, which is how a resize works.
    static void makeTarget(GLuint& fbo, GLuint& color, GLuint& depth, int w, int h) {
        if (!fbo) {
            glGenFramebuffers(1, &fbo);
            glGenRenderbuffers(1, &color);
            glGenRenderbuffers(1, &depth);
        }
        glBindRenderbuffer(GL_RENDERBUFFER, color);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            Log::error("Renderer: render target {}x{} is incomplete", w, h);
        }
    }

    // Filtered, unrepeated sampling for the bound texture: the pass targets and the shadow map.
    static void sampleLinearClamped() {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }

    // Null data allocates the texture without filling it. With an existing name the storage is
    // replaced, so a resize keeps the name.
    static void makeColorTexture(GLuint& tex, int w, int h) {
        if (!tex) glGenTextures(1, &tex);
        glBindTexture(GL_TEXTURE_2D, tex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        sampleLinearClamped();
    }

    // The scene target: a colour texture and a depth buffer.
    void makeSceneTarget(int w, int h) {
        if (!sceneFbo) {
            glGenFramebuffers(1, &sceneFbo);
            glGenRenderbuffers(1, &sceneDepth);
        }
        makeColorTexture(sceneColor, w, h);
        glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneColor, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            Log::error("Renderer: scene target {}x{} is incomplete", w, h);
        }
        sceneW = w;
        sceneH = h;
    }

    static void makePassTarget(PassTarget& t, int w, int h) {
        // The bloom steps call this in each frame, so an unchanged size returns at once.
        if (t.fbo && t.w == w && t.h == h) return;
        if (!t.fbo) glGenFramebuffers(1, &t.fbo);
        makeColorTexture(t.tex, w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.tex, 0);
        t.w = w;
        t.h = h;
    }

    // Size 0 just frees the map, which is how the destructor uses it.
    void ensureShadowMap(int size) {
        if (size == shadowSize) return;
        if (shadowTex) glDeleteTextures(1, &shadowTex);
        if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
        shadowTex = shadowFbo = 0;
        // Recorded before the attempt, so a size that the driver refuses is not tried again in
        // each frame: the next call returns early, and renderShadows finds no framebuffer and goes
        // without.
        shadowSize = size;
        if (size <= 0) return;
        glGenTextures(1, &shadowTex);
        glBindTexture(GL_TEXTURE_2D, shadowTex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
        sampleLinearClamped();
        // A lookup now returns the result of comparing a reference depth with the stored one:
        // passed when the reference is less or equal, that is, not behind the nearest caster.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glGenFramebuffers(1, &shadowFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
        GLenum none = GL_NONE;
        // The framebuffer has depth alone, so GL is told that there is no colour buffer to write
        // or to read.
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            Log::warning("Renderer: shadow map {} unavailable; drawing without shadows", size);
            glDeleteTextures(1, &shadowTex);
            glDeleteFramebuffers(1, &shadowFbo);
            shadowTex = shadowFbo = 0;
        }
    }

    // ------------------------------------------------------------ drawing helpers

    void countDraw(int& bucket, GLsizei indexCount, GLsizei instances) {
        ++stats.drawCalls;
        ++bucket;
        // Two instances of 36 indices count as 24 triangles.
        stats.triangles += indexCount / 3 * instances;
    }

    // Instance attributes from the frame's instance buffer at `floatOffset`.
    static void bindInstances(size_t floatOffset) {
        // OpenGL ES 3.0 cannot start a draw at a given instance, so each group points the
        // attributes at its own first float instead. glVertexAttribPointer records the buffer
        // bound to GL_ARRAY_BUFFER and stores it in the bound vertex array: bind the mesh's array
        // and the instance buffer before calling this.
        const GLsizei stride = kInstanceFloats * sizeof(float);
        for (GLuint a = 0; a < 7; ++a) {
            glEnableVertexAttribArray(3 + a);
            glVertexAttribPointer(3 + a, 4, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<void*>((floatOffset + a * 4) * sizeof(float)));
        }
    }
    // One object's attributes as constants (static chunks, sorted transparent parts).
    static void setConstantInstance(const float* data) {
        // A disabled attribute array makes the shader read the constant value set here. The switch
        // is part of the bound vertex array, so that has to be bound first; bindInstances turns
        // the arrays on again when the same mesh is next drawn instanced.
        for (GLuint a = 0; a < 7; ++a) {
            glDisableVertexAttribArray(3 + a);
            glVertexAttrib4fv(3 + a, data + a * 4);
        }
    }

    static void instanceData(float* out, const Mat4& model, const Material& m, bool receiveShadows) {
        // This layout has to match the seven groups of four floats that bindInstances and
        // setConstantInstance hand to attributes 3 to 9.
        std::memcpy(out, model.m, sizeof model.m);
        putColor(out + 16, m.color());
        Color e = m.effectiveEmission();
        out[20] = e.r, out[21] = e.g, out[22] = e.b, out[23] = receiveShadows ? 1.0f : 0.0f;
        out[24] = m.textureScale().x, out[25] = m.textureScale().y;
        out[26] = m.textureOffset().x, out[27] = m.textureOffset().y;
    }

    static void setBlend(BlendMode b) {
        switch (b) {
            case BlendMode::Opaque: glDisable(GL_BLEND); break;
            case BlendMode::Transparent:
                glEnable(GL_BLEND);
                // Alpha has factors of its own so that the target gathers coverage: 0.5 drawn over
                // 0.5 gives 0.75.
                glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
                break;
            case BlendMode::Additive:
                glEnable(GL_BLEND);
                // Adds colour in proportion to opacity and leaves the target's alpha as it was.
                glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
                break;
        }
    }

    // Blending in the scene. With the glow mask on, alpha carries glow rather than coverage: a
    // surface in front hides the glow behind it by its opacity and adds `glow` of its own.
    void setSceneBlend(BlendMode b, float glow) {
        if (!glowMask || b == BlendMode::Opaque) {
            setBlend(b);
            return;
        }
        glEnable(GL_BLEND);
        glBlendColor(0, 0, 0, mathf::clamp01(glow));
        if (b == BlendMode::Transparent) {
            // Alpha becomes opacity times glow plus what shows through: opacity 0.5 and glow 0.4
            // over an alpha of 1 give 0.2 + 0.5 = 0.7. The glow arrives as the blend constant
            // because the shader's alpha is already taken by the opacity.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_CONSTANT_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        } else {
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_CONSTANT_ALPHA, GL_ONE);
        }
    }

    // How much a material glows, as the lit shader rates its emission.
    static float glowOf(const Material& m) {
        // The weights on the next line are the Rec. 709 ones for luminance, which apply to linear
        // colour, hence the conversion. A luminance of 0.4 rates 0.6, and from two thirds upwards
        // the glow is full.
        Color e = tone::srgbToLinear(m.effectiveEmission());
        return mathf::clamp01((0.2126f * e.r + 0.7152f * e.g + 0.0722f * e.b) * 1.5f);
    }

    // ------------------------------------------------------------ static batching

    static void deleteChunks(std::vector<StaticChunk>& list) {
        for (auto& c : list) {
            glDeleteVertexArrays(1, &c.vao);
            glDeleteBuffers(1, &c.vbo);
            glDeleteBuffers(1, &c.ibo);
            if (c.visibleVao) glDeleteVertexArrays(1, &c.visibleVao);
            if (c.visibleIbo) glDeleteBuffers(1, &c.visibleIbo);
        }
        list.clear();
    }

    // Sorts the chunk's triangles by the cell their centre falls in, and its vertices by first
    // use, so each cell is one run of indices over a compact run of vertices.
    static void sortIntoCells(StaticChunk& ch) {
        const size_t tris = ch.indices.size() / 3;
        ch.cells.clear();
        // An empty cell list tells bindVisible to draw the chunk as a whole.
        if (tris < 2) return;
        std::vector<std::pair<uint64_t, uint32_t>> keyed(tris);
        for (size_t t = 0; t < tris; ++t) {
            float x = 0, z = 0;
            for (int k = 0; k < 3; ++k) {
                const MeshVertex& v = ch.vertices[ch.indices[t * 3 + k]];
                x += v.pos[0];
                z += v.pos[2];
            }
            // A triangle centred at x = 40 falls in cell 1 and one at x = -5 in cell -1. A plain
            // cast would round towards zero and make the cell around the origin twice as wide.
            const auto cx = static_cast<int32_t>(std::floor(x / 3 / kCullCellSize));
            const auto cz = static_cast<int32_t>(std::floor(z / 3 / kCullCellSize));
            // Both cell numbers packed into one key. Negative numbers wrap to large unsigned ones,
            // which does no harm: the key has to bring equal cells together, not to order them by
            // place.
            keyed[t] = {(uint64_t(uint32_t(cx)) << 32) | uint32_t(cz), static_cast<uint32_t>(t)};
        }
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        if (keyed.front().first == keyed.back().first) return;  // one cell: the chunk's own bounds do

        std::vector<uint32_t> indices;
        indices.reserve(ch.indices.size());
        std::vector<MeshVertex> vertices;
        vertices.reserve(ch.vertices.size());
        // Old vertex number to new one, with UINT32_MAX for a vertex not placed yet. A vertex used
        // by two cells is placed with the first and shared by the second, so the chunk does not
        // gain vertices.
        std::vector<uint32_t> remap(ch.vertices.size(), UINT32_MAX);
        for (size_t i = 0; i < keyed.size(); ++i) {
            if (i == 0 || keyed[i].first != keyed[i - 1].first) {
                ch.cells.push_back({});
                ch.cells.back().firstIndex = static_cast<uint32_t>(indices.size());
            }
            CullCell& cell = ch.cells.back();
            for (int k = 0; k < 3; ++k) {
                const uint32_t src = ch.indices[size_t(keyed[i].second) * 3 + k];
                if (remap[src] == UINT32_MAX) {
                    remap[src] = static_cast<uint32_t>(vertices.size());
                    vertices.push_back(ch.vertices[src]);
                }
                const Vec3 p{ch.vertices[src].pos[0], ch.vertices[src].pos[1], ch.vertices[src].pos[2]};
                // The box starts at the cell's first point, so it encloses the cell's vertices and
                // nothing left over from its default value.
                if (cell.indexCount == 0 && k == 0) cell.bounds.min = cell.bounds.max = p;
                cell.bounds.encapsulate(p);
                indices.push_back(remap[src]);
            }
            cell.indexCount += 3;
        }
        ch.indices = std::move(indices);
        ch.vertices = std::move(vertices);
    }

    // Binds the chunk's vertex array for what the frustum sees of it and returns the indices to
    // draw: all of them, those of the cells in view (nearest first when `eye` is given, so the
    // depth test spares the shading behind), or none.
    template <class Visible>
    GLsizei bindVisible(StaticChunk& ch, const Visible& visible, const Vec3* eye) {
        if (ch.cells.empty()) {
            glBindVertexArray(ch.vao);
            return ch.indexCount;
        }
        visibleCells.clear();
        for (uint32_t i = 0; i < ch.cells.size(); ++i) {
            if (visible(ch.cells[i].bounds)) visibleCells.push_back(i);
        }
        // No vertex array has been bound on this path, so a caller must skip its draw when it gets
        // 0.
        if (visibleCells.empty()) return 0;
        // With all cells in view the full buffer serves, and the partial one keeps its contents
        // for when the view narrows again.
        if (visibleCells.size() == ch.cells.size()) {
            glBindVertexArray(ch.vao);
            return ch.indexCount;
        }
        glBindVertexArray(ch.visibleVao);
        // The same cells as last time keep their buffer: a view turns through many frames
        // before another cell comes in or goes out.
        if (visibleCells != ch.shownCells) {
            ch.shownCells = visibleCells;
            cellOrder.clear();
            for (uint32_t i : visibleCells) {
                const Bounds& b = ch.cells[i].bounds;
                float d = 0;
                if (eye) {
                    // The point of the cell's box closest to the eye. With the eye inside the box
                    // it is the eye itself, so that cell gets distance 0 and goes first.
                    const Vec3 nearest{std::clamp(eye->x, b.min.x, b.max.x), std::clamp(eye->y, b.min.y, b.max.y),
                                       std::clamp(eye->z, b.min.z, b.max.z)};
                    d = Vec3::distance(nearest, *eye);
                }
                cellOrder.push_back({d, i});
            }
            if (eye) std::stable_sort(cellOrder.begin(), cellOrder.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            visibleIndices.clear();
            for (const auto& [d, i] : cellOrder) {
                const CullCell& c = ch.cells[i];
                visibleIndices.insert(visibleIndices.end(), ch.indices.begin() + c.firstIndex,
                                      ch.indices.begin() + c.firstIndex + c.indexCount);
            }
            // This fills visibleIbo: the element buffer binding belongs to the vertex array, and
            // visibleVao was bound above.
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(visibleIndices.size() * sizeof(uint32_t)),
                         visibleIndices.data(), GL_DYNAMIC_DRAW);
            ch.shownCount = static_cast<GLsizei>(visibleIndices.size());
        }
        return ch.shownCount;
    }

    void uploadChunks(std::vector<StaticChunk>& list) {
        for (auto& ch : list) {
            // Has to come before the uploads: it reorders vertices and indices and decides whether
            // the chunk has cells.
            sortIntoCells(ch);
            glGenVertexArrays(1, &ch.vao);
            glGenBuffers(1, &ch.vbo);
            glGenBuffers(1, &ch.ibo);
            setupMeshVao(ch.vao, ch.vbo, ch.ibo);
            glBindVertexArray(0);
            glBindBuffer(GL_ARRAY_BUFFER, ch.vbo);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(ch.vertices.size() * sizeof(MeshVertex)), ch.vertices.data(), GL_STATIC_DRAW);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ch.ibo);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(ch.indices.size() * sizeof(uint32_t)), ch.indices.data(), GL_STATIC_DRAW);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
            ch.indexCount = static_cast<GLsizei>(ch.indices.size());
            ch.vertices = {};
            if (ch.cells.empty()) {
                ch.indices = {};
            } else {
                glGenVertexArrays(1, &ch.visibleVao);
                glGenBuffers(1, &ch.visibleIbo);
                // The same vertices with a second index buffer, still empty; bindVisible fills it
                // the first time some but not all of the cells are in view.
                setupMeshVao(ch.visibleVao, ch.vbo, ch.visibleIbo);
            }
        }
    }

    // Appends one submesh of `m` under `model` to the chunk, with only the vertices it uses.
    static void appendSubmesh(StaticChunk& ch, const Mesh& m, SubMesh sm, const Mat4& model, const Mat4& normalMatrix,
                              bool mirrored, Color tint = Color::white()) {
        std::unordered_map<uint32_t, uint32_t> remap;
        size_t start = ch.indices.size();
        // Two limits: the end of the submesh, and the end of the index list in case the submesh's
        // range reaches past it.
        for (uint32_t i = sm.firstIndex; i < sm.firstIndex + sm.indexCount && i < m.indices.size(); ++i) {
            uint32_t src = m.indices[i];
            // The same replacement as in `mesh`. Vertex 0 exists here because rebuildStatic passes
            // over meshes without positions.
            if (src >= m.positions.size()) src = 0;
            // Offers the next free vertex number. A source vertex met before keeps the number it
            // has and is not added again. The map lives for one call, so separate submeshes do not
            // share vertices.
            auto [vit, added] = remap.try_emplace(src, static_cast<uint32_t>(ch.vertices.size()));
            if (added) {
                Vec3 p = model.transformPoint(m.positions[src]);
                Vec3 n = normalMatrix.transformDirection(src < m.normals.size() ? m.normals[src] : Vec3::up()).normalized();
                Vec2 uv = src < m.uvs.size() ? m.uvs[src] : Vec2{};
                Color c = (src < m.colors.size() ? m.colors[src] : Color::white()) * tint;
                ch.vertices.push_back({{p.x, p.y, p.z}, {n.x, n.y, n.z}, {uv.x, uv.y}, {c.r, c.g, c.b, c.a}});
                if (ch.vertices.size() == 1) ch.bounds.min = ch.bounds.max = p;
                ch.bounds.encapsulate(p);
            }
            ch.indices.push_back(vit->second);
        }
        // A mirroring scale turns the winding inside out.
        if (mirrored) {
            // Begins at this submesh's first index, so triangles appended earlier keep their
            // winding.
            for (size_t i = start; i + 2 < ch.indices.size(); i += 3) std::swap(ch.indices[i + 1], ch.indices[i + 2]);
        }
    }

    // Static renderers become a few big meshes: per look and cell for the colour pass, and per
    // cell only for the shadow pass, where materials do not matter. Materials that differ only
    // in colour share a look: the colour goes into the vertices (it multiplies them anyway), so
    // a scene painted in many plain colours still merges into a few draws.
    void rebuildStatic(RenderService& service) {
        // Everything is thrown away and merged again, so one changed renderer costs as much as the
        // whole static scene. The shared pointers in the old chunks are released here as well.
        deleteChunks(chunks);
        deleteChunks(shadowChunks);
        // What a single draw of a chunk holds constant: submeshes that differ in one of these
        // cannot be merged. A new setting that the chunk loop in renderCamera takes from the
        // chunk's material belongs in this key too.
        struct Key {
            const Image* texture;
            std::array<float, 7> sampling;  // emission, texture scale and offset
            bool unlit, doubleSided;
            int layer, cx, cz;
            bool receive;
            bool operator<(const Key& o) const {
                return std::tie(texture, sampling, unlit, doubleSided, layer, cx, cz, receive) <
                       std::tie(o.texture, o.sampling, o.unlit, o.doubleSided, o.layer, o.cx, o.cz, o.receive);
            }
        };
        std::map<Key, size_t> index;
        // Cell and double-sidedness alone, so shadow chunks join what the colour pass has to keep
        // apart by picture, layer or shadow receiving.
        std::map<std::tuple<int, int, bool>, size_t> shadowIndex;
        for (const StaticRecord& rec : staticRecords) {
            MeshRenderer* r = rec.renderer;
            const MeshRef& m = r->mesh;
            if (!m || m->positions.empty()) continue;
            SceneObject& o = r->object();
            Mat4 model = Mat4::trs(o.position(), o.rotation(), o.lossyScale());
            // The inverse transpose keeps normals perpendicular to their surface under an uneven
            // scale. It changes their length, so appendSubmesh normalises them.
            Mat4 normalMatrix = model.inverse().transposed();
            bool mirrored = model.determinant3x3() < 0;
            Vec3 c = o.position();
            // Cells are centred on the origin, where scenes put what the player sees first: a
            // scene built round it is not cut into four.
            int cx = static_cast<int>(std::floor(c.x / kStaticCellSize + 0.5f));
            // Cell 0 covers -64 up to 64: z = 60 gives floor(0.97) = 0 and z = 70 gives
            // floor(1.05) = 1.
            int cz = static_cast<int>(std::floor(c.z / kStaticCellSize + 0.5f));
            for (int s = 0; s < m->submeshCount(); ++s) {
                const MaterialRef& mat = materialFor(service, *r, s);
                if (mat->transparent()) continue;  // drawn sorted with the dynamic ones
                const Color e = mat->effectiveEmission();
                const Vec2 ts = mat->textureScale(), to = mat->textureOffset();
                Key k{mat->mainTexture().get(), {e.r, e.g, e.b, ts.x, ts.y, to.x, to.y}, mat->unlit, mat->doubleSided,
                      o.layer(), cx, cz, r->receiveShadows};
                // The offered value is the index that a new chunk will have, which holds because
                // the chunk is appended right below before anything else can be.
                auto [it, fresh] = index.try_emplace(k, chunks.size());
                if (fresh) {
                    chunks.emplace_back();
                    chunks.back().material = mat;
                    chunks.back().layerBit = Layers::bit(o.layer());
                    chunks.back().receiveShadows = r->receiveShadows;
                }
                appendSubmesh(chunks[it->second], *m, m->submesh(s), model, normalMatrix, mirrored, mat->color());
                if (r->castShadows) {
                    auto [sit, sfresh] = shadowIndex.try_emplace({cx, cz, mat->doubleSided}, shadowChunks.size());
                    if (sfresh) {
                        shadowChunks.emplace_back();
                        shadowChunks.back().doubleSided = mat->doubleSided;
                    }
                    // The shadow pass has chunks of its own, so a casting submesh is stored twice.
                    // No tint is given, as the map holds depth and not colour.
                    appendSubmesh(shadowChunks[sit->second], *m, m->submesh(s), model, normalMatrix, mirrored);
                }
            }
        }
        uploadChunks(chunks);
        uploadChunks(shadowChunks);
    }

    void updateStatic(RenderService& service) {
        std::vector<StaticRecord> now;
        for (auto* r : service.renderers()) {
            if (!r->isStatic || !r->isActiveAndEnabled()) continue;
            // The versions are added up, with an empty slot counting 0. Putting another material
            // into a slot moves the renderer's contentVersion instead.
            uint64_t materials = 0;
            for (const MaterialRef& m : r->sharedMaterials()) materials += m ? m->version() : 0;
            now.push_back({r, r->object().poseVersion(), r->contentVersion(), r->mesh ? r->mesh->version() : 0, materials});
        }
        // Called on a line of its own so that it runs whatever the comparison below would say.
        bool dirty = service.consumeStaticDirty();
        if (dirty || now != staticRecords) {
            staticRecords = std::move(now);
            rebuildStatic(service);
        }
    }

    // ------------------------------------------------------------ frame

    void gatherDynamic(RenderService& service) {
        dynamicItems.clear();
        for (auto* r : service.renderers()) {
            if (!r->isActiveAndEnabled() || !r->mesh) continue;
            bool anyTransparent = false;
            if (r->isStatic) {
                // A static renderer with a transparent material is listed for those parts, which
                // need sorting for each camera. Its opaque parts are in the chunks, and the passes
                // leave them out by testing isStatic.
                for (auto& m : r->sharedMaterials()) anyTransparent |= m && m->transparent();
                if (!anyTransparent) continue;
            }
            SceneObject& o = r->object();
            Vec3 s = o.lossyScale();
            DynamicItem d;
            d.renderer = r;
            d.model = Mat4::trs(o.position(), o.rotation(), s);
            const Bounds& b = r->mesh->bounds();
            d.center = d.model.transformPoint(b.center());
            // The largest scale by absolute value, so the sphere still encloses the mesh under an
            // uneven or negative scale: extents of length 3 at scale (1, -2, 1) give a radius of
            // 6.
            float maxScale = std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
            d.radius = b.extents().length() * maxScale;
            d.layerBit = Layers::bit(o.layer());
            d.mirrored = d.model.determinant3x3() < 0;
            dynamicItems.push_back(d);
        }
    }

    // A reference into the renderer's list (or the service's default): no shared-pointer copy
    // per submesh per pass.
    const MaterialRef& materialFor(RenderService& service, MeshRenderer& r, int submesh) {
        const auto& mats = r.sharedMaterials();
        if (mats.empty()) return service.defaultMaterial();
        // A submesh without a material of its own uses the last in the list: with two materials,
        // submesh 3 takes material 1. A null slot falls back to the default on the next line.
        const MaterialRef& m = mats[static_cast<size_t>(std::min<int>(submesh, static_cast<int>(mats.size()) - 1))];
        return m ? m : service.defaultMaterial();
    }

    // Draws the sun's depth map around the main camera's view, or keeps the last one, and leaves
    // shadowMode, shadowMatrix, shadowRect and the shadow distance for setLitFrameUniforms. It
    // culls and measures against this frame's chunks and dynamicItems, so both must be current.
    // The early returns for missing shadows leave shadowMode at 0 and mark the map unusable.
    void renderShadows(RenderService& service, Light& sun, Camera* mainCam, const QualityLevel& q) {
        shadowMode = 0;
        if (!mainCam || q.shadowMapSize <= 0 || !sun.shadows || sun.intensity <= 0) {
            shadowValid = false;
            return;
        }
        // Compared before ensureShadowMap overwrites shadowSize; a map of another size has no
        // contents worth keeping.
        const bool resized = q.shadowMapSize != shadowSize;
        ensureShadowMap(q.shadowMapSize);
        if (!shadowFbo) {
            shadowValid = false;
            return;
        }
        // A level may keep the map (with the matrix it was drawn with) for a few frames: what
        // stands still is shadowed exactly, what moves trails by a frame or two.
        if (shadowValid && !resized && ++shadowAge < std::max(q.shadowRefreshFrames, 1)) {
            shadowMode = q.softShadows ? 2 : 1;
            return;
        }
        // The age counts from this drawing. With shadowRefreshFrames at 3 the map is kept at ages
        // 1 and 2 and drawn again at 3; with 1 it is drawn in each frame.
        shadowAge = 0;
        shadowValid = true;

        // A sphere around the part of the main camera's view the shadows cover.
        float dist = std::min(q.shadowDistance, mainCam->farClipPlane);
        Vec3 corners[8];
        int k = 0;
        // The near corners and then those at the shadow distance: the eight points of the view
        // that shadows have to cover.
        for (float z : {mainCam->nearClipPlane, dist}) {
            for (float vy : {0.0f, 1.0f}) {
                for (float vx : {0.0f, 1.0f}) corners[k++] = mainCam->viewportToWorldPoint({vx, vy, z});
            }
        }
        Vec3 center{};
        for (auto& c : corners) center += c;
        center /= 8.0f;
        // The radius depends on the shape of the view and, rounding aside, not on where it looks.
        // That keeps the texel size below steady while the camera turns, which the snapping relies
        // on.
        float radius = 0;
        for (auto& c : corners) radius = std::max(radius, Vec3::distance(c, center));
        radius = std::max(radius, 1.0f);

        Vec3 dir = sun.object().forward().normalized();
        // A direction of no length cannot be turned into a rotation; the light then falls straight
        // down.
        if (dir.lengthSquared() < 0.5f) dir = Vec3::down();
        // The up vector must not run along the view direction, so light that is close to vertical
        // uses forward instead.
        Quat rot = Quat::lookRotation(dir, std::fabs(dir.y) > 0.99f ? Vec3::forward() : Vec3::up());
        // Snap the centre to whole shadow texels so the edges do not crawl as the camera moves.
        float texel = 2 * radius / static_cast<float>(shadowSize);
        // In the light's own axes x and y run along the map. With radius 51.2 and 1024 texels a
        // texel is 0.1 wide, and an x of 3.27 snaps down to 3.2.
        Vec3 lc = rot.inverse() * center;
        lc.x = std::floor(lc.x / texel) * texel;
        lc.y = std::floor(lc.y / texel) * texel;
        center = rot * lc;
        const float backoff = 150.0f;
        // Stands 150 further back than the sphere needs, so that casters between the view and the
        // sun are drawn as well. With radius 50 the eye is 200 before the centre and the far plane
        // at 250, which is the far side of the sphere.
        Vec3 eye = center - dir * (radius + backoff);
        Mat4 lightVP = Mat4::orthographic(radius, 1, 0.5f, 2 * radius + backoff) * Mat4::view(eye, rot);
        Mat4 bias;
        // Takes clip coordinates from -1..1 to 0..1 on all three axes, the range of texture
        // coordinates and stored depth.
        bias.at(0, 0) = bias.at(1, 1) = bias.at(2, 2) = 0.5f;
        bias.at(0, 3) = bias.at(1, 3) = bias.at(2, 3) = 0.5f;
        shadowMatrix = bias * lightVP;
        Frustum fr = Frustum::from(lightVP);
        shadowEye = mainCam->object().position();
        shadowFar = dist;

        // A map drawn every frame takes only the casters whose shadow can fall in view; one kept
        // for a few frames takes all, since the view turns while it is kept.
        const bool trim = q.shadowRefreshFrames <= 1;
        ShadowReach reach;
        int x0 = 0, y0 = 0, x1 = shadowSize, y1 = shadowSize;
        if (trim) {
            // Not the camera's own projection: the far plane is pulled in to the shadow distance.
            // The lower limits are those of Camera::projectionMatrix, so the two agree on the near
            // side.
            const float n = std::max(mainCam->nearClipPlane, 1e-4f);
            const float f = std::max(dist, n + 1e-3f);
            const Mat4 proj = mainCam->orthographic ? Mat4::orthographic(mainCam->orthographicSize, mainCam->aspect(), n, f)
                                                    : Mat4::perspective(mainCam->fieldOfView, mainCam->aspect(), n, f);
            reach.view = Frustum::from(proj * mainCam->viewMatrix());
            reach.sun = dir;
            reach.longest = 2 * radius + backoff;
            // Two bounds on where a shadow can still be seen: the lowest corner of the view and
            // the lowest thing in the scene. The higher one is taken, which shortens the sweeps:
            // corners down at -40 over ground at -2 make the floor -2.
            float lowestSeen = corners[0].y, lowestThing = std::numeric_limits<float>::max();
            for (const Vec3& c : corners) lowestSeen = std::min(lowestSeen, c.y);
            for (const auto& ch : chunks) {
                if (ch.indexCount > 0) lowestThing = std::min(lowestThing, ch.bounds.min.y);
            }
            for (const auto& d : dynamicItems) lowestThing = std::min(lowestThing, d.center.y - d.radius);
            reach.floorY = std::max(lowestSeen, lowestThing);

            // Only the part of the map under the view is read, so only that part is cleared and
            // drawn: a corner or two of the square lies beyond the view's sides. Two texels spare
            // for the soft lookup's offsets.
            Vec2 lo{1, 1}, hi{0, 0};
            for (const Vec3& c : corners) {
                const Vec3 uv = shadowMatrix.transformPoint(c);
                lo = {std::min(lo.x, uv.x), std::min(lo.y, uv.y)};
                hi = {std::max(hi.x, uv.x), std::max(hi.y, uv.y)};
            }
            const float size = static_cast<float>(shadowSize);
            // A lowest u of 0.25 on a map of 1024 texels gives 256 - 2 = 254.
            x0 = std::clamp(static_cast<int>(std::floor(lo.x * size)) - 2, 0, shadowSize);
            y0 = std::clamp(static_cast<int>(std::floor(lo.y * size)) - 2, 0, shadowSize);
            // Using x0 as the lower limit keeps the width at 0 or more; glScissor reports an error
            // for a negative one.
            x1 = std::clamp(static_cast<int>(std::ceil(hi.x * size)) + 2, x0, shadowSize);
            y1 = std::clamp(static_cast<int>(std::ceil(hi.y * size)) + 2, y0, shadowSize);
        }
        const float texelUv = 1.0f / static_cast<float>(shadowSize);
        // The same rectangle in 0..1 coordinates, so that the lit shader knows which part of the
        // map was drawn.
        shadowRect = {static_cast<float>(x0) * texelUv, static_cast<float>(y0) * texelUv, static_cast<float>(x1) * texelUv,
                      static_cast<float>(y1) * texelUv};

        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        // The viewport stays the whole map, as the light's matrix expects. The scissor then limits
        // the work to the chosen part, and it has to be on before the clear: glClear obeys the
        // scissor but not the viewport.
        glViewport(0, 0, shadowSize, shadowSize);
        glEnable(GL_SCISSOR_TEST);
        glScissor(x0, y0, x1 - x0, y1 - y0);
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        // Only the faces turned to the sun: for a closed shape the nearest surface the map keeps
        // is one of them anyway, and the faces turned away, as many again, would be set up and
        // filled for nothing. Double-sided surfaces cast from either side.
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        // Clockwise triangles count as front faces in all passes. A mirrored object switches to
        // GL_CCW for its own draw and has to switch back.
        glFrontFace(GL_CW);
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Pushes the stored depth away from the light, more so on steep surfaces, so that a lit
        // surface does not shadow itself through rounding.
        glPolygonOffset(1.5f, 3.0f);
        glUseProgram(shadowProgram);
        glUniformMatrix4fv(shadowLightVP, 1, GL_FALSE, lightVP.m);

        // An identity model matrix, since chunks are in world space. The twelve floats not listed
        // are zero.
        static const float identity[kInstanceFloats] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        for (auto& ch : shadowChunks) {
            if (ch.indexCount == 0) continue;
            // From coarse to fine: the whole chunk against the light's volume, then the reach of
            // its shadow, then cell by cell in bindVisible. That call gets no eye, so its cells
            // are not sorted by distance.
            if (!fr.sphereVisible(ch.bounds.center(), ch.bounds.extents().length())) continue;
            if (trim && !reach.reaches(ch.bounds)) continue;
            const GLsizei count =
                bindVisible(ch, [&](const Bounds& b) { return fr.boxVisible(b) && (!trim || reach.reaches(b)); }, nullptr);
            if (count == 0) continue;
            setConstantInstance(identity);
            if (ch.doubleSided) glDisable(GL_CULL_FACE);
            glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, nullptr);
            if (ch.doubleSided) glEnable(GL_CULL_FACE);
            countDraw(stats.shadowDrawCalls, count, 1);
        }
        // Instanced casters grouped by mesh and submesh, and by which faces they show: other than
        // that, materials do not matter here.
        std::map<ShadowGroupKey, std::vector<float>> groups;
        for (auto& d : dynamicItems) {
            // Static renderers are skipped whole: their opaque parts cast through shadowChunks,
            // and transparent parts cast no shadow, here or there.
            if (d.renderer->isStatic || !d.renderer->castShadows || !fr.sphereVisible(d.center, d.radius)) continue;
            if (trim && !reach.reaches(d.center, d.radius)) continue;
            MeshEntry* me = mesh(d.renderer->mesh);
            if (!me) continue;
            for (int s = 0; s < d.renderer->mesh->submeshCount(); ++s) {
                const Material& mat = *materialFor(service, *d.renderer, s);
                if (mat.transparent()) continue;
                auto& v = groups[{me, s, mat.doubleSided, d.mirrored}];
                v.insert(v.end(), d.model.m, d.model.m + 16);
                // Only the matrix is filled in; twelve zeros pad the instance to the 28 floats
                // that bindInstances steps by.
                v.resize(v.size() + (kInstanceFloats - 16), 0.0f);
            }
        }
        drawInstanceGroups(groups, service, stats.shadowDrawCalls);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_POLYGON_OFFSET_FILL);
        glEnable(GL_CULL_FACE);
        shadowMode = q.softShadows ? 2 : 1;
    }

    // Lays the instances of all groups in one buffer, uploads it once and draws each group from
    // its offset. Both loops walk the map in the same order, which is what makes the offsets fit.
    void drawInstanceGroups(std::map<ShadowGroupKey, std::vector<float>>& groups, RenderService&, int& bucket) {
        std::vector<float>& all = instanceUpload;
        all.clear();
        for (auto& [k, v] : groups) all.insert(all.end(), v.begin(), v.end());
        if (all.empty()) return;
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(all.size() * sizeof(float)), all.data(), GL_STREAM_DRAW);
        size_t offset = 0;
        for (auto& [k, v] : groups) {
            MeshEntry* me = k.mesh;
            auto m = me->mesh.lock();
            GLsizei count = static_cast<GLsizei>(v.size() / kInstanceFloats);
            if (m) {
                SubMesh sm = m->submesh(k.submesh);
                glBindVertexArray(me->vao);
                glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
                bindInstances(offset);
                if (k.doubleSided) glDisable(GL_CULL_FACE);
                if (k.mirrored) glFrontFace(GL_CCW);
                // With an index buffer bound, the pointer argument is a byte offset into it: first
                // index 300 becomes 1200.
                glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(sm.indexCount), GL_UNSIGNED_INT,
                                        reinterpret_cast<void*>(sm.firstIndex * sizeof(uint32_t)), count);
                if (k.mirrored) glFrontFace(GL_CW);
                if (k.doubleSided) glEnable(GL_CULL_FACE);
                countDraw(bucket, static_cast<GLsizei>(sm.indexCount), count);
            }
            // Also moves past a group whose mesh has gone; otherwise the later groups would read
            // the wrong instances.
            offset += v.size();
        }
    }

    // A surface without a picture skips sampling: it would only read white.
    void bindLitTexture(const ImageRef& img) {
        glBindTexture(GL_TEXTURE_2D, texture(img));
        glUniform1i(lit.textured, img ? 1 : 0);
    }

    // Sets what the lit program needs for one camera. glUniform writes to the program in use, so
    // litProgram must be current. It also resets `additive` and `alphaIsGlow`, which the
    // transparent pass of the camera before may have changed.
    void setLitFrameUniforms(RenderService& service, const Camera& cam, const Mat4& viewProj, const Frustum& fr,
                             float additive) {
        glUniformMatrix4fv(lit.viewProj, 1, GL_FALSE, viewProj.m);
        glUniformMatrix4fv(lit.shadowMatrix, 1, GL_FALSE, shadowMatrix.m);
        glUniform1i(lit.tex, 0);
        glUniform1i(lit.shadowMap, 1);
        glUniform1i(lit.shadowMode, shadowMode);
        glUniform2f(lit.shadowTexel, shadowSize > 0 ? 1.0f / static_cast<float>(shadowSize) : 0.0f,
                    shadowSize > 0 ? 1.0f / static_cast<float>(shadowSize) : 0.0f);
        glUniform4f(lit.shadowReach, shadowEye.x, shadowEye.y, shadowEye.z, shadowFar);
        glUniform4f(lit.shadowRect, shadowRect.x, shadowRect.y, shadowRect.z, shadowRect.w);
        Light* sun = service.sun();
        // Without a sun the shader still gets a direction of unit length, and the black colour
        // below takes away its light.
        Vec3 dir = sun ? sun->object().forward().normalized() : Vec3::down();
        const RenderSettings& settings = service.settings();
        const float gain = std::max(settings.lightGain, 0.0f);
        Color sc = sun ? tone::srgbToLinear(sun->color) * (std::max(sun->intensity, 0.0f) * gain) : Color::black();
        glUniform3f(lit.sunDir, dir.x, dir.y, dir.z);
        glUniform3f(lit.sunColor, sc.r, sc.g, sc.b);
        Color a = tone::srgbToLinear(settings.ambient());
        glUniform3f(lit.ambient, a.r, a.g, a.b);
        glUniform1f(lit.sceneExposure, exposure);
        glUniform1i(lit.alphaIsGlow, glowMask ? 1 : 0);
        // The lamps nearest the camera whose reach it sees: each lamp sent costs every pixel
        // of the scene a round of the lighting loop, lit by it or not.
        Vec3 eye = cam.object().position();
        std::vector<std::pair<float, Light*>> lamps;
        for (auto* l : service.lights()) {
            if (l->type != LightType::Point || !l->isActiveAndEnabled() || l->intensity <= 0 || l->range <= 0) continue;
            if (!fr.sphereVisible(l->object().position(), l->range)) continue;
            // Ranked by the distance to the edge of the lamp's reach: a lamp 10 away with range 8
            // scores 2 and goes before one 5 away with range 1, which scores 4. For an eye inside
            // the reach the score is negative.
            float d = Vec3::distance(l->object().position(), eye) - l->range;
            lamps.push_back({d, l});
        }
        std::sort(lamps.begin(), lamps.end(), [](auto& x, auto& y) { return x.first < y.first; });
        int n = std::min<int>(static_cast<int>(lamps.size()), kMaxPointLights);
        // Zeroed because the arrays are sent at full length however few lamps there are.
        float pos[kMaxPointLights * 4] = {}, col[kMaxPointLights * 3] = {};
        for (int i = 0; i < n; ++i) {
            Light* l = lamps[static_cast<size_t>(i)].second;
            Vec3 p = l->object().position();
            pos[i * 4] = p.x, pos[i * 4 + 1] = p.y, pos[i * 4 + 2] = p.z, pos[i * 4 + 3] = l->range;
            Color c = tone::srgbToLinear(l->color) * (l->intensity * gain);
            col[i * 3] = c.r, col[i * 3 + 1] = c.g, col[i * 3 + 2] = c.b;
        }
        glUniform1i(lit.pointCount, n);
        glUniform4fv(lit.pointPos, kMaxPointLights, pos);
        glUniform3fv(lit.pointColor, kMaxPointLights, col);
        glUniform3f(lit.cameraPos, eye.x, eye.y, eye.z);
        glUniform1f(lit.additive, additive);
        setFog(service.settings(), cam.drawFog, lit.fogMode, lit.fogColor, lit.fogParams);
    }

    // Serves the lit and the effect program: the caller makes the program current and passes that
    // program's locations. Mode 0 is no fog, 1 linear, 2 exponential and 3 the remaining setting.
    // A camera with drawFog off gets 0 whatever the settings say.
    void setFog(const RenderSettings& s, bool cameraFog, GLint mode, GLint color, GLint params) const {
        int m = 0;
        if (s.fog && cameraFog) m = s.fogMode == FogMode::Linear ? 1 : (s.fogMode == FogMode::Exponential ? 2 : 3);
        glUniform1i(mode, m);
        // Fog blends in screen values: its colour as the screen shows it, like the sky's.
        Color fc = tone::displayOfPicked(s.fogColor, exposure);
        glUniform3f(color, fc.r, fc.g, fc.b);
        glUniform3f(params, std::max(s.fogDensity, 0.0f), s.fogStartDistance, s.fogEndDistance);
    }

    // Runs after the opaque draws so that the depth test can reject sky behind them. Without a
    // skybox the colour already in the target stays. The sky program is left in use and culling
    // off; renderCamera sets both again for the transparent pass.
    void drawSky(RenderService& service, const Mat4& viewProj) {
        const MaterialRef& sky = service.settings().skybox;
        if (!sky) return;
        glUseProgram(skyProgram);
        Mat4 inv = viewProj.inverse();
        glUniformMatrix4fv(skyInvVP, 1, GL_FALSE, inv.m);
        auto col = [&](GLint loc, const char* name) {
            Color c = sky->getColor(name);
            glUniform3f(loc, c.r, c.g, c.b);
        };
        col(skyTint, "_SkyTint");
        col(skyHorizon, "_HorizonColor");
        col(skyGround, "_GroundColor");
        Light* sun = service.sun();
        Vec3 toSun = sun ? -sun->object().forward().normalized() : Vec3{0, 1, 0};
        // A strong sun is held to 1.5 in the sky, while the lit shader gets its full intensity.
        Color sc = sun ? sun->color * std::clamp(sun->intensity, 0.0f, 1.5f) : Color::black();
        glUniform3f(skyToSun, toSun.x, toSun.y, toSun.z);
        glUniform3f(skySunColor, sc.r, sc.g, sc.b);
        glUniform1f(skySunSize, sky->getFloat("_SunSize", 0.04f));
        glUniform1f(skyExposure, sky->getFloat("_Exposure", 1));
        glUniform1f(skyRotation, sky->getFloat("_Rotation", 0) * kDegToRad);
        col(skyNight, "_NightColor");
        glUniform1f(skyStars, sky->getFloat("_Stars", 0));
        glUniform1f(skySceneExposure, exposure);
        glUniform1i(skyGlowMask, glowMask ? 1 : 0);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        // The depth buffer stays as the scene left it, since the transparent surfaces drawn next
        // are tested against it.
        glDepthMask(GL_FALSE);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glBindVertexArray(emptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        countDraw(stats.sceneDrawCalls, 3, 1);
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
    }

    // Quads facing the camera for one effect; appended to the frame's effect geometry.
    void addQuad(Vec3 c, Vec3 right, Vec3 up, Color color, Vec2 uv0, Vec2 uv1) {
        uint32_t base = static_cast<uint32_t>(effectVertices.size());
        // `right` and `up` are half-edges, so the quad is twice as wide and high. The corners run
        // round from the lower left, and the two triangles share the diagonal between corners 0
        // and 2.
        Vec3 p[4] = {c - right - up, c + right - up, c + right + up, c - right + up};
        Vec2 uv[4] = {uv0, {uv1.x, uv0.y}, uv1, {uv0.x, uv1.y}};
        for (int i = 0; i < 4; ++i) {
            EffectVertex v{{p[i].x, p[i].y, p[i].z}, {color.r, color.g, color.b, color.a}, {uv[i].x, uv[i].y}};
            effectVertices.push_back(v);
        }
        effectIndices.insert(effectIndices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }

    // Appends sprites, particles and trails to the shared effect geometry, with one
    // TransparentItem for each that produced triangles. Billboards, particles and camera-facing
    // trails turn towards the given camera, so the geometry is built again for each one.
    void buildEffects(RenderService& service, const Camera& cam, LayerMask mask, std::vector<TransparentItem>& out) {
        Vec3 eye = cam.object().position();
        Vec3 fwd = cam.object().forward();
        Vec3 camRight = cam.object().right(), camUp = cam.object().up();
        auto begin = [&]() { return static_cast<GLuint>(effectIndices.size()); };
        auto finish = [&](GLuint first, Vec3 where, ImageRef tex, BlendMode blend, int order) {
            // The indices added since `begin`. Something that added none gets no item, so the
            // sorted list has no empty draws.
            GLsizei count = static_cast<GLsizei>(effectIndices.size()) - static_cast<GLsizei>(first);
            if (count <= 0) return;
            TransparentItem t{Vec3::dot(where - eye, fwd), order, TransparentItem::Effect};
            t.texture = std::move(tex);
            t.blend = blend;
            t.firstIndex = first;
            t.indexCount = count;
            out.push_back(std::move(t));
        };
        for (auto* s : service.sprites()) {
            if (!s->isActiveAndEnabled() || !(mask & Layers::bit(s->object().layer()))) continue;
            SceneObject& o = s->object();
            Vec3 sc = o.lossyScale();
            Vec3 r = s->billboard ? camRight * (s->size.x * 0.5f * sc.x) : o.right() * (s->size.x * 0.5f * sc.x);
            Vec3 u = s->billboard ? camUp * (s->size.y * 0.5f * sc.y) : o.up() * (s->size.y * 0.5f * sc.y);
            // A flip swaps the coordinates at the two ends: with flipX, u runs from 1 to 0. The
            // quad's corners keep their order.
            Vec2 uv0{s->flipX ? 1.0f : 0.0f, s->flipY ? 1.0f : 0.0f}, uv1{s->flipX ? 0.0f : 1.0f, s->flipY ? 0.0f : 1.0f};
            GLuint first = begin();
            addQuad(o.position(), r, u, s->color, uv0, uv1);
            finish(first, o.position(), s->sprite, s->blend, s->sortingOrder);
        }
        for (auto* e : service.effects()) {
            if (!e->isActiveAndEnabled() || e->particleCount() == 0 || !(mask & Layers::bit(e->object().layer()))) continue;
            SceneObject& o = e->object();
            // Local particles move with their object, so positions and velocities go through its
            // matrix. The others are in world space already.
            bool local = e->space == SimulationSpace::Local;
            Mat4 model = local ? Mat4::trs(o.position(), o.rotation(), o.lossyScale()) : Mat4::identity();
            GLuint first = begin();
            for (const Particle& p : e->particles()) {
                float share = p.age / p.lifetime;
                float size = p.size * mathf::lerpUnclamped(1.0f, e->endSize, share);
                Vec3 pos = local ? model.transformPoint(p.position) : p.position;
                Vec3 velocity = local ? model.transformDirection(p.velocity) : p.velocity;
                ParticleQuad q = ParticleQuadAxes(velocity, size, p.rotation, e->lengthScale, camRight, camUp, pos - eye);
                addQuad(pos, q.right, q.up, e->colorAt(share), {0, 0}, {1, 1});
            }
            // The effect is one item, placed in the sorting by its object's position and not
            // particle by particle. A missing texture gives the soft dot.
            finish(first, o.position(), e->texture ? e->texture : dotImage, e->blend, 0);
        }
        for (auto* t : service.trails()) {
            if (!t->isActiveAndEnabled() || !(mask & Layers::bit(t->object().layer()))) continue;
            // A copy, so the extra end point below does not enter the trail's own list.
            std::vector<TrailPoint> pts = t->points();
            double now = t->world().time().time;
            if (t->emitting && !pts.empty()) {
                SceneObject& o = t->object();
                // Recorded points are laid some distance apart; the extra one joins the ribbon to
                // where the object is now. It is left out when the object has hardly moved, as two
                // equal points have no direction between them.
                if (Vec3::distance(pts.back().position, o.position()) > 1e-4f) pts.push_back({o.position(), o.right(), o.up(), now});
            }
            if (pts.size() < 2) continue;
            GLuint first = begin();
            float life = std::max(t->time, 1e-3f);
            uint32_t base = static_cast<uint32_t>(effectVertices.size());
            for (size_t i = 0; i < pts.size(); ++i) {
                const TrailPoint& p = pts[i];
                float age = mathf::clamp01(static_cast<float>(now - p.time) / life);
                float w = mathf::lerpUnclamped(t->startWidth, t->endWidth, age) * 0.5f;
                Color c = Color::lerp(t->startColor, t->endColor, age);
                Vec3 side;
                if (t->alignment == TrailAlignment::Flat) {
                    side = p.side;
                } else {
                    // Towards the next point, or from the previous one at the end of the trail. At
                    // least two points are left by now, so i - 1 exists there.
                    Vec3 along = (i + 1 < pts.size() ? pts[i + 1].position - p.position : p.position - pts[i - 1].position);
                    // Perpendicular to both the ribbon and the line of sight, which turns the
                    // ribbon's flat side to the camera.
                    side = Vec3::cross(along, p.position - eye).normalized();
                }
                Vec3 a = p.position - side * w, b = p.position + side * w;
                float v = static_cast<float>(i) / static_cast<float>(pts.size() - 1);
                effectVertices.push_back({{a.x, a.y, a.z}, {c.r, c.g, c.b, c.a}, {0, v}});
                effectVertices.push_back({{b.x, b.y, b.z}, {c.r, c.g, c.b, c.a}, {1, v}});
            }
            for (uint32_t i = 0; i + 1 < pts.size(); ++i) {
                // Two vertices per point and two triangles per segment: three points make 6
                // vertices and 12 indices.
                uint32_t q = base + i * 2;
                effectIndices.insert(effectIndices.end(), {q, q + 1, q + 3, q, q + 3, q + 2});
            }
            finish(first, t->object().position(), t->texture, t->blend, 0);
        }
    }

    // Draws one camera into the bound target: clear, opaque instances, static chunks, sky, then
    // the sorted transparent pass. The target may be smaller than the display, so the pixel
    // rectangle comes from targetW and targetH and not from Camera's pixel methods. The scissor
    // test is left on for renderFrame to turn off.
    void renderCamera(RenderService& service, Camera& cam, int targetW, int targetH) {
        ++stats.camerasDrawn;
        const ViewportRect& r = cam.rect;
        int x0 = mathf::roundToInt(mathf::clamp01(r.x) * static_cast<float>(targetW));
        int y0 = mathf::roundToInt(mathf::clamp01(r.y) * static_cast<float>(targetH));
        // The far edge is rounded from the sum and not from the width, so cameras side by side
        // meet without a gap: on a target 101 pixels wide, two halves both round 50.5 for their
        // common edge.
        int x1 = mathf::roundToInt(mathf::clamp01(r.x + r.width) * static_cast<float>(targetW));
        int y1 = mathf::roundToInt(mathf::clamp01(r.y + r.height) * static_cast<float>(targetH));
        if (x1 <= x0 || y1 <= y0) return;
        glViewport(x0, y0, x1 - x0, y1 - y0);
        glEnable(GL_SCISSOR_TEST);
        glScissor(x0, y0, x1 - x0, y1 - y0);
        glDepthMask(GL_TRUE);
        Mat4 viewProj = cam.viewProjectionMatrix();
        switch (cam.clearFlags) {
            case CameraClear::Sky: glClear(GL_DEPTH_BUFFER_BIT); break;  // the sky follows the opaque scene
            case CameraClear::SolidColor:
                // A plain background shows exactly as picked (menus clear to their colour).
                glClearColor(cam.backgroundColor.r, cam.backgroundColor.g, cam.backgroundColor.b, glowMask ? 0.0f : 1.0f);
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                break;
            case CameraClear::DepthOnly: glClear(GL_DEPTH_BUFFER_BIT); break;
            case CameraClear::Nothing: break;
        }
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CW);
        glDisable(GL_BLEND);

        Frustum fr = Frustum::from(viewProj);
        LayerMask mask = cam.cullingMask;
        Vec3 eye = cam.object().position();
        Vec3 fwd = cam.object().forward();

        glUseProgram(litProgram);
        setLitFrameUniforms(service, cam, viewProj, fr, 0);
        // Unit 1 holds the shadow map. Unit 0 has to be active again afterwards, because the
        // picture binds that follow go to whichever unit is active.
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, shadowMode ? shadowTex : 0);
        glActiveTexture(GL_TEXTURE0);

        // Opaque dynamic renderers, instanced per mesh, submesh and texture; colours travel per instance.
        // Drawn before the static scenery: what moves is mostly near the camera (the car, the cast).
        std::map<GroupKey, Group> groups;
        std::vector<TransparentItem>& transparent = transparentItems;
        transparent.clear();
        for (auto& d : dynamicItems) {
            if (!(mask & d.layerBit) || !fr.sphereVisible(d.center, d.radius)) continue;
            MeshRenderer& rnd = *d.renderer;
            MeshEntry* me = mesh(rnd.mesh);
            if (!me) continue;
            for (int s = 0; s < rnd.mesh->submeshCount(); ++s) {
                const MaterialRef& m = materialFor(service, rnd, s);
                if (m->transparent()) {
                    // Measured at the centre of the whole renderer, so its transparent submeshes
                    // tie and the stable sort keeps them in submesh order.
                    TransparentItem t{Vec3::dot(d.center - eye, fwd), 0, TransparentItem::MeshPart};
                    // Points into dynamicItems, which must not grow or shrink before the item is
                    // drawn; gatherDynamic is the step that refills it.
                    t.item = &d;
                    t.material = m;
                    t.mesh = me;
                    t.submesh = rnd.mesh->submesh(s);
                    transparent.push_back(std::move(t));
                    continue;
                }
                // The opaque parts of static renderers are drawn from the chunks, so drawing them
                // here as well would do them twice.
                if (rnd.isStatic) continue;
                GroupKey k{me, s, m->mainTexture().get(), m->unlit, m->doubleSided, d.mirrored};
                auto [it, fresh] = groups.try_emplace(k);
                Group& g = it->second;
                // Taken once for the group: mesh and submesh are part of the key, so the index
                // range is the same for its later instances.
                if (fresh) {
                    g.key = k;
                    g.texture = m->mainTexture();
                    SubMesh sm = rnd.mesh->submesh(s);
                    g.firstIndex = sm.firstIndex;
                    g.indexCount = static_cast<GLsizei>(sm.indexCount);
                }
                size_t at = g.instances.size();
                g.instances.resize(at + kInstanceFloats);
                instanceData(g.instances.data() + at, d.model, *m, rnd.receiveShadows);
            }
        }
        std::vector<float>& all = instanceUpload;
        all.clear();
        for (auto& [k, g] : groups) all.insert(all.end(), g.instances.begin(), g.instances.end());
        if (!all.empty()) {
            glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(all.size() * sizeof(float)), all.data(), GL_STREAM_DRAW);
        }
        size_t offset = 0;
        for (auto& [k, g] : groups) {
            GLsizei count = static_cast<GLsizei>(g.instances.size() / kInstanceFloats);
            glBindVertexArray(k.mesh->vao);
            glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
            bindInstances(offset);
            bindLitTexture(g.texture);
            glUniform1i(lit.unlit, k.unlit ? 1 : 0);
            if (k.doubleSided) glDisable(GL_CULL_FACE);
            if (k.mirrored) glFrontFace(GL_CCW);
            glDrawElementsInstanced(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_INT,
                                    reinterpret_cast<void*>(g.firstIndex * sizeof(uint32_t)), count);
            if (k.mirrored) glFrontFace(GL_CW);
            if (k.doubleSided) glEnable(GL_CULL_FACE);
            countDraw(stats.sceneDrawCalls, g.indexCount, count);
            ++stats.instancedBatches;
            stats.instances += count;
            offset += g.instances.size();
        }

        // Opaque static chunks, nearest first and the world-spanning ones (the land beyond, the
        // ground) last, so the depth test spares the shading of what they hide: on a software
        // renderer fragment work is most of the frame.
        chunkOrder.clear();
        for (auto& ch : chunks) {
            if (ch.indexCount == 0 || !(mask & ch.layerBit)) continue;
            const float radius = ch.bounds.extents().length();
            if (!fr.sphereVisible(ch.bounds.center(), radius)) continue;
            // With the eye inside the bounding sphere this is 0. Such chunks tie, and the
            // comparison below puts the smaller one first, which sends large ground pieces to the
            // back of that group.
            const float nearest = std::max(0.0f, Vec3::distance(eye, ch.bounds.center()) - radius);
            chunkOrder.push_back({nearest, radius, &ch});
        }
        std::sort(chunkOrder.begin(), chunkOrder.end(), [](const ChunkDraw& a, const ChunkDraw& b) {
            return a.nearest != b.nearest ? a.nearest < b.nearest : a.radius < b.radius;
        });
        for (const ChunkDraw& cd : chunkOrder) {
            auto& ch = *cd.chunk;
            const GLsizei count = bindVisible(ch, [&](const Bounds& b) { return fr.boxVisible(b); }, &eye);
            if (count == 0) continue;
            const Material& m = *ch.material;
            float data[kInstanceFloats];
            instanceData(data, Mat4::identity(), m, ch.receiveShadows);
            putColor(data + 16, Color::white());  // each material's colour is in the vertices
            setConstantInstance(data);
            bindLitTexture(m.mainTexture());
            glUniform1i(lit.unlit, m.unlit ? 1 : 0);
            if (m.doubleSided) glDisable(GL_CULL_FACE);
            glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, nullptr);
            if (m.doubleSided) glEnable(GL_CULL_FACE);
            countDraw(stats.sceneDrawCalls, count, 1);
            ++stats.staticBatches;
            // A software rasterizer starts on a pass only when it is flushed; sent in parts, the
            // scenery's first part is drawn while the rest is still being set up.
            sentSinceFlush += count / 3;
            if (sentSinceFlush >= kTrianglesPerFlush) {
                glFlush();
                sentSinceFlush = 0;
            }
        }

        if (cam.clearFlags == CameraClear::Sky) {
            drawSky(service, viewProj);
            glUseProgram(litProgram);
            glEnable(GL_CULL_FACE);
        }

        // Transparent surfaces and effects, far to near.
        effectVertices.clear();
        effectIndices.clear();
        buildEffects(service, cam, mask, transparent);
        // At this point depth writes are on and blending is off, the same state that the end of
        // the transparent pass restores.
        if (transparent.empty()) return;
        std::stable_sort(transparent.begin(), transparent.end(), [](const TransparentItem& a, const TransparentItem& b) {
            // At equal distance the lower order is drawn first, so the higher one lands on top.
            // Where both are equal the stable sort keeps the order of gathering.
            if (a.distance != b.distance) return a.distance > b.distance;
            return a.order < b.order;
        });
        // Effects share one buffer: laid out in drawing order, neighbours with the same picture
        // and blend (skid marks, tracers, smoke) then draw as one.
        if (!effectIndices.empty()) {
            effectIndicesInOrder.clear();
            for (auto& t : transparent) {
                if (t.kind != TransparentItem::Effect) continue;
                const GLuint first = static_cast<GLuint>(effectIndicesInOrder.size());
                // Just the indices move. They name their vertices directly, so the vertex list can
                // stay in the order in which it was built.
                effectIndicesInOrder.insert(effectIndicesInOrder.end(), effectIndices.begin() + t.firstIndex,
                                            effectIndices.begin() + t.firstIndex + t.indexCount);
                t.firstIndex = first;
            }
            effectIndices.swap(effectIndicesInOrder);
        }
        if (!effectIndices.empty()) {
            glBindVertexArray(effectVao);
            glBindBuffer(GL_ARRAY_BUFFER, effectVbo);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(effectVertices.size() * sizeof(EffectVertex)), effectVertices.data(), GL_STREAM_DRAW);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, effectIbo);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(effectIndices.size() * sizeof(uint32_t)), effectIndices.data(), GL_STREAM_DRAW);
        }
        // Transparent surfaces are tested against depth but do not write it, so overlapping ones
        // blend instead of cutting each other out.
        glDepthMask(GL_FALSE);
        // 0 matches neither program, so the first item selects its own and sets that program's
        // values.
        GLuint current = 0;
        for (size_t i = 0; i < transparent.size(); ++i) {
            TransparentItem& t = transparent[i];
            if (t.kind == TransparentItem::MeshPart) {
                if (current != litProgram) {
                    glUseProgram(litProgram);
                    current = litProgram;
                }
                const Material& m = *t.material;
                const bool additive = m.blendMode() == BlendMode::Additive;
                // The glow follows the material's emission, with at least 0.5 for an additive
                // surface. It has an effect just when the glow mask is on.
                setSceneBlend(m.blendMode(), additive ? std::max(0.5f, glowOf(m)) : glowOf(m));
                glUniform1f(lit.additive, additive ? 1.0f : 0.0f);
                // Alpha has to be opacity for blending; the glow comes in through the blend
                // constant instead. setLitFrameUniforms puts the flag back for the next camera.
                glUniform1i(lit.alphaIsGlow, 0);
                float data[kInstanceFloats];
                instanceData(data, t.item->model, m, t.item->renderer->receiveShadows);
                glBindVertexArray(t.mesh->vao);
                setConstantInstance(data);
                bindLitTexture(m.mainTexture());
                glUniform1i(lit.unlit, m.unlit ? 1 : 0);
                if (m.doubleSided) glDisable(GL_CULL_FACE);
                if (t.item->mirrored) glFrontFace(GL_CCW);
                glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(t.submesh.indexCount), GL_UNSIGNED_INT,
                               reinterpret_cast<void*>(t.submesh.firstIndex * sizeof(uint32_t)));
                if (t.item->mirrored) glFrontFace(GL_CW);
                if (m.doubleSided) glEnable(GL_CULL_FACE);
                countDraw(stats.sceneDrawCalls, static_cast<GLsizei>(t.submesh.indexCount), 1);
            } else {
                if (current != effectProgram) {
                    glUseProgram(effectProgram);
                    current = effectProgram;
                    // Set at each change to this program. That covers a new camera too, since
                    // `current` starts at 0 for each one.
                    glUniformMatrix4fv(effViewProj, 1, GL_FALSE, viewProj.m);
                    glUniform1i(effTex, 0);
                    glUniform3f(effCameraPos, eye.x, eye.y, eye.z);
                    glUniform1f(effSceneExposure, exposure);
                    setFog(service.settings(), cam.drawFog, effFogMode, effFogColor, effFogParams);
                }
                // Additive effects are the glows (flashes, fire, halos); smoke and dust are not.
                setSceneBlend(t.blend == BlendMode::Opaque ? BlendMode::Transparent : t.blend,
                              t.blend == BlendMode::Additive ? 0.5f : 0.0f);
                glUniform1f(effAdditive, t.blend == BlendMode::Additive ? 1.0f : 0.0f);
                GLsizei count = t.indexCount;
                // Extends the draw over the effects that follow with the same picture and blend.
                // The reordering above laid their ranges end to end, so runs of 6, 6 and 12
                // indices become one draw of 24. A mesh part in between ends the run, as it has
                // its own place in the order.
                while (i + 1 < transparent.size() && transparent[i + 1].kind == TransparentItem::Effect &&
                       transparent[i + 1].texture == t.texture && transparent[i + 1].blend == t.blend) {
                    count += transparent[++i].indexCount;  // laid out right after this one
                }
                glBindVertexArray(effectVao);
                glBindTexture(GL_TEXTURE_2D, texture(t.texture));
                glDisable(GL_CULL_FACE);
                glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, reinterpret_cast<void*>(t.firstIndex * sizeof(uint32_t)));
                glEnable(GL_CULL_FACE);
                countDraw(stats.sceneDrawCalls, count, 1);
            }
        }
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }

    // A repeating picture cannot live in the atlas, where wrapped coordinates would land in its
    // neighbours. The byte count is tested here because uploadToAtlas copies texels without
    // checking again.
    static bool atlasable(const Image& img) {
        return !img.repeat && img.width > 0 && img.height > 0 && img.width <= OverlayAtlas::kLargest &&
               img.height <= OverlayAtlas::kLargest &&
               img.rgba.size() >= static_cast<size_t>(img.width) * static_cast<size_t>(img.height) * 4;
    }

    // Filtering is a setting of the whole texture, so linear and nearest pictures need an atlas
    // each.
    OverlayAtlas& atlasFor(const Image& img) { return atlases[img.linearFilter ? 0 : 1]; }

    // Copies the picture with its border of repeated edge texels into its slot.
    void uploadToAtlas(OverlayAtlas& a, OverlayAtlas::Slot& slot, const Image& img) {
        constexpr int pad = OverlayAtlas::kPad;
        const int w = img.width, h = img.height, pw = w + 2 * pad, ph = h + 2 * pad;
        atlasScratch.resize(static_cast<size_t>(pw) * static_cast<size_t>(ph) * 4);
        for (int y = 0; y < ph; ++y) {
            const int sy = std::clamp(y - pad, 0, h - 1);
            for (int x = 0; x < pw; ++x) {
                // The clamp repeats the edge texels into the border: for a picture 10 wide,
                // columns 0 to 2 read texel 0 and columns 11 to 13 read texel 9.
                const int sx = std::clamp(x - pad, 0, w - 1);
                std::memcpy(&atlasScratch[(static_cast<size_t>(y) * static_cast<size_t>(pw) + static_cast<size_t>(x)) * 4],
                            &img.rgba[(static_cast<size_t>(sy) * static_cast<size_t>(w) + static_cast<size_t>(sx)) * 4], 4);
            }
        }
        glBindTexture(GL_TEXTURE_2D, a.tex);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, slot.x - pad, slot.y - pad, pw, ph, GL_RGBA, GL_UNSIGNED_BYTE,
                        atlasScratch.data());
        slot.version = img.version;
    }

    void ensureAtlasTexture(OverlayAtlas& a, bool linear) {
        if (a.tex) return;
        a.linear = linear;
        glGenTextures(1, &a.tex);
        glBindTexture(GL_TEXTURE_2D, a.tex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, OverlayAtlas::kSize, OverlayAtlas::kSize, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, nullptr);
        const GLint filter = linear ? GL_LINEAR : GL_NEAREST;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }

    // Makes sure every atlas picture of this frame has a current slot; a full atlas starts over
    // with this frame's pictures only. Those that still do not fit keep their own textures.
    void packAtlas(const std::vector<ImageRef>& used) {
        // The first pass adds to what is there. If something does not fit, both atlases are
        // emptied and the second pass places this frame's pictures from scratch, which drops those
        // that are no longer used.
        for (int pass = 0; pass < 2; ++pass) {
            std::vector<const ImageRef*> missing;
            for (const ImageRef& img : used) {
                OverlayAtlas& a = atlasFor(*img);
                auto it = a.slots.find(img.get());
                if (it != a.slots.end()) {
                    OverlayAtlas::Slot& slot = it->second;
                    // The slot serves if it belongs to this very object, not to a dead one at the
                    // same address, and the size is unchanged; a new version is then copied over
                    // in place. Otherwise the slot is given up, and its area stays unused until
                    // the atlas starts over.
                    const bool same = !slot.image.expired() && slot.image.lock().get() == img.get() &&
                                      slot.w == img->width && slot.h == img->height;
                    if (same) {
                        if (slot.version != img->version) uploadToAtlas(a, slot, *img);
                        continue;
                    }
                    a.slots.erase(it);
                }
                missing.push_back(&img);
            }
            // Tallest first, so pictures that share a row are of similar height and less of the
            // row is wasted.
            std::stable_sort(missing.begin(), missing.end(),
                             [](const ImageRef* x, const ImageRef* y) { return (*x)->height > (*y)->height; });
            bool full = false;
            for (const ImageRef* img : missing) {
                OverlayAtlas& a = atlasFor(**img);
                ensureAtlasTexture(a, (*img)->linearFilter);
                int x = 0, y = 0;
                if (!a.place((*img)->width, (*img)->height, x, y)) {
                    full = true;
                    continue;
                }
                OverlayAtlas::Slot slot;
                slot.image = *img;
                slot.x = x;
                slot.y = y;
                slot.w = (*img)->width;
                slot.h = (*img)->height;
                uploadToAtlas(a, a.slots.emplace(img->get(), slot).first->second, **img);
            }
            if (!full || pass == 1) return;
            for (auto& a : atlases) a.reset();
        }
    }

    const OverlayAtlas::Slot* atlasSlot(const Image& img) {
        OverlayAtlas& a = atlasFor(img);
        auto it = a.slots.find(&img);
        // Null for a picture that found no room or whose slot holds older pixels; drawOverlays
        // then uses the picture's own texture.
        return it != a.slots.end() && it->second.version == img.version ? &it->second : nullptr;
    }

    // ------------------------------------------------------------ after the scene

    void fullscreenPass() {
        // Three vertices with no vertex buffer behind them: the vertex shader has to make the
        // positions itself. The caller chooses program, target and textures beforehand.
        glBindVertexArray(emptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        countDraw(stats.postDrawCalls, 3, 1);
    }

    // The scene texture onto the frame target: the glow at low resolution (two small passes),
    // then one full-frame pass that smooths edges and lays the glow over. Each pass waits for
    // the one before, which costs a software renderer more than the pixels do: keep them few.
    void postProcess(const QualityLevel& q, int frameWidth, int frameHeight) {
        // These passes write their whole target, so the depth, blend, cull and scissor state left
        // by the cameras must not cut into them. Depth and culling are switched on again at the
        // end.
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glDisable(GL_SCISSOR_TEST);
        glActiveTexture(GL_TEXTURE0);
        if (q.bloom) {
            glUseProgram(bloomProgram);
            glUniform1i(bloomSrc, 0);
            GLuint src = sceneColor;
            int srcW = sceneW, srcH = sceneH;
            for (int i = 0; i < 2; ++i) {
                // From a scene of 1920 by 1080 the targets are 480 by 270 and 120 by 67. The
                // second step reads the result of the first with samples spread twice as wide, and
                // has the extract flag off because its input has been through that already.
                const int div = i == 0 ? 4 : 16;
                const float spread = i == 0 ? 1.0f : 2.0f;
                makePassTarget(bloom[i], std::max(1, sceneW / div), std::max(1, sceneH / div));
                glBindFramebuffer(GL_FRAMEBUFFER, bloom[i].fbo);
                glViewport(0, 0, bloom[i].w, bloom[i].h);
                glBindTexture(GL_TEXTURE_2D, src);
                glUniform2f(bloomTexel, spread / static_cast<float>(srcW), spread / static_cast<float>(srcH));
                glUniform1i(bloomExtract, i == 0 ? 1 : 0);
                fullscreenPass();
                src = bloom[i].tex;
                srcW = bloom[i].w;
                srcH = bloom[i].h;
            }
        }
        glBindFramebuffer(GL_FRAMEBUFFER, frameTarget);
        glViewport(0, 0, frameWidth, frameHeight);
        glUseProgram(postProgram);
        glUniform1i(postScene, 0);
        glUniform2f(postSceneTexel, 1.0f / static_cast<float>(sceneW), 1.0f / static_cast<float>(sceneH));
        glUniform1i(postSmooth, q.antiAliasing ? 1 : 0);
        glUniform1f(postBloomStrength, q.bloom ? 1.0f : 0.0f);
        for (int i = 0; i < 2; ++i) {
            // Units 1 and 2 hold the two glow textures and unit 0 the scene. With bloom off they
            // are left empty and the strength is 0.
            glUniform1i(postBloom[i], 1 + i);
            glActiveTexture(GL_TEXTURE1 + static_cast<GLenum>(i));
            glBindTexture(GL_TEXTURE_2D, q.bloom ? bloom[i].tex : 0);
        }
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, sceneColor);
        fullscreenPass();
        for (int i = 0; i < 2; ++i) {
            glActiveTexture(GL_TEXTURE1 + static_cast<GLenum>(i));
            glBindTexture(GL_TEXTURE_2D, 0);
        }
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, 0);  // the next frame draws into it
        glDepthMask(GL_TRUE);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
    }

    // Draws the overlay lists and the service's pictures in display pixels. It runs after the
    // scene has been scaled up, so a lower scene resolution does not blur it. The vertices of all
    // lists share one buffer, and neighbouring batches on the same texture become one draw.
    void drawOverlays(RenderService& service, World& world) {
        std::vector<const ScreenDrawList*> lists = world.overlays().lists();
        ScreenDrawList pictures;
        // The pictures are added last and the sort is stable, so they come after lists with an
        // order up to and including 10000.
        pictures.order = 10000;
        for (const ScreenPicture& p : service.screenPictures()) {
            float a = p.rotationDegrees * kDegToRad;
            // Half-axes of the rotated picture: a size of 100 by 40 at 90 degrees gives ax = (0,
            // 50) and ay = (-20, 0).
            Vec2 ax{std::cos(a) * p.size.x * 0.5f, std::sin(a) * p.size.x * 0.5f};
            Vec2 ay{-std::sin(a) * p.size.y * 0.5f, std::cos(a) * p.size.y * 0.5f};
            Vec2 corners[4] = {p.center - ax - ay, p.center + ax - ay, p.center + ax + ay, p.center - ax + ay};
            Vec2 uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            pictures.addQuad(p.image, corners, uvs, p.color);
        }
        if (!pictures.indices.empty()) lists.push_back(&pictures);
        std::stable_sort(lists.begin(), lists.end(), [](auto* a, auto* b) { return a->order < b->order; });

        // The pictures of this frame that can live in the atlas.
        std::vector<ImageRef> used;
        {
            std::vector<const Image*> seen;
            for (const ScreenDrawList* l : lists) {
                if (!l) continue;
                for (const ScreenBatch& b : l->batches) {
                    const ImageRef& img = b.image ? b.image : whiteImage;
                    if (!atlasable(*img) || std::find(seen.begin(), seen.end(), img.get()) != seen.end()) continue;
                    seen.push_back(img.get());
                    used.push_back(img);
                }
            }
        }
        // Has to be finished before the batches are built: packing can move a picture to another
        // slot, and the coordinates below are worked out from the slots.
        packAtlas(used);

        std::vector<ScreenVertexGpu> verts;
        std::vector<uint32_t> idx;
        struct Draw {
            ImageRef image;  // its own texture, or null when drawn from `atlas`
            GLuint atlas;
            GLuint first;
            GLsizei count;
        };
        std::vector<Draw> draws;
        // Which picture's coordinates each vertex of the list now carries (null: its own).
        std::vector<const Image*> mappedFor;
        std::vector<uint8_t> claimed;
        for (const ScreenDrawList* l : lists) {
            if (!l) continue;
            // The list's vertices go in as a block, so its vertex v is number base + v here.
            // Copies made for shared vertices follow behind the block, and the next list takes its
            // base after them.
            uint32_t base = static_cast<uint32_t>(verts.size());
            for (const ScreenVertex& v : l->vertices) {
                verts.push_back({{v.position.x, v.position.y}, {v.uv.x, v.uv.y}, {v.color.r, v.color.g, v.color.b, v.color.a}});
            }
            mappedFor.assign(l->vertices.size(), nullptr);
            claimed.assign(l->vertices.size(), 0);
            for (const ScreenBatch& b : l->batches) {
                const ImageRef& img = b.image ? b.image : whiteImage;
                const bool plain = img.get() == whiteImage.get();
                const OverlayAtlas::Slot* slot = atlasable(*img) ? atlasSlot(*img) : nullptr;
                // A batch reaching past the list's indices is cut off at their end.
                const uint32_t end = std::min<uint32_t>(b.firstIndex + b.indexCount, static_cast<uint32_t>(l->indices.size()));
                // Coordinates beyond the picture would read its neighbours in the atlas (plain
                // colour is white everywhere, so it only needs keeping inside).
                if (slot && !plain) {
                    for (uint32_t i = b.firstIndex; i < end && slot; ++i) {
                        uint32_t v = l->indices[i];
                        if (v >= l->vertices.size()) continue;
                        Vec2 uv = l->vertices[v].uv;
                        // The small tolerance lets rounding at the edges through. A batch that
                        // goes beyond it is drawn from the picture's own texture.
                        if (uv.x < -1e-4f || uv.x > 1.0001f || uv.y < -1e-4f || uv.y > 1.0001f) slot = nullptr;
                    }
                }
                const Image* owner = slot ? img.get() : nullptr;
                auto place = [&](const ScreenVertex& src) {
                    ScreenVertexGpu g{{src.position.x, src.position.y}, {src.uv.x, src.uv.y},
                                      {src.color.r, src.color.g, src.color.b, src.color.a}};
                    if (owner) {
                        const float inv = 1.0f / static_cast<float>(OverlayAtlas::kSize);
                        Vec2 uv = plain ? Vec2{mathf::clamp01(src.uv.x), mathf::clamp01(src.uv.y)} : src.uv;
                        // A slot at x = 100 that is 50 wide turns u = 0.5 into texel 125, which is
                        // 125 / 2048 or about 0.061 in the atlas.
                        g.uv[0] = (static_cast<float>(slot->x) + uv.x * static_cast<float>(slot->w)) * inv;
                        g.uv[1] = (static_cast<float>(slot->y) + uv.y * static_cast<float>(slot->h)) * inv;
                    }
                    return g;
                };
                GLuint first = static_cast<GLuint>(idx.size());
                for (uint32_t i = b.firstIndex; i < end; ++i) {
                    uint32_t v = l->indices[i];
                    if (v >= l->vertices.size()) continue;  // a broken list must not read past its vertices
                    uint32_t out = base + v;
                    // The first batch to use a vertex writes its coordinates in place, and later
                    // batches with the same owner reuse it as it stands.
                    if (!claimed[v]) {
                        claimed[v] = 1;
                        mappedFor[v] = owner;
                        verts[out] = place(l->vertices[v]);
                    } else if (mappedFor[v] != owner) {
                        // Shared with a batch of another picture: this one gets its own copy.
                        out = static_cast<uint32_t>(verts.size());
                        verts.push_back(place(l->vertices[v]));
                    }
                    idx.push_back(out);
                }
                GLsizei count = static_cast<GLsizei>(idx.size() - first);
                // Skipped indices can leave part of a triangle at the end. Draws may be joined, so
                // a leftover index or two would shift the triangles of the batches after it.
                count -= count % 3;
                idx.resize(first + static_cast<size_t>(count));
                if (count == 0) continue;
                const GLuint atlasTex = slot ? atlasFor(*img).tex : 0;
                ImageRef own = slot ? ImageRef{} : b.image;
                // Joined just with the draw directly before, so the painting order of the lists is
                // kept.
                if (!draws.empty() && draws.back().atlas == atlasTex && draws.back().image == own &&
                    draws.back().first + static_cast<GLuint>(draws.back().count) == first) {
                    draws.back().count += count;
                } else {
                    draws.push_back({own, atlasTex, first, count});
                }
            }
        }
        if (draws.empty()) return;
        glViewport(0, 0, frameW, frameH);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        setBlend(BlendMode::Transparent);
        glUseProgram(screenProgram);
        Mat4 screen = Mat4::screen(static_cast<float>(frameW), static_cast<float>(frameH));
        glUniformMatrix4fv(scrScreen, 1, GL_FALSE, screen.m);
        glUniform1i(scrTex, 0);
        glActiveTexture(GL_TEXTURE0);
        glBindVertexArray(screenVao);
        glBindBuffer(GL_ARRAY_BUFFER, screenVbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(ScreenVertexGpu)), verts.data(), GL_STREAM_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, screenIbo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)), idx.data(), GL_STREAM_DRAW);
        for (auto& d : draws) {
            glBindTexture(GL_TEXTURE_2D, d.atlas ? d.atlas : texture(d.image));
            glDrawElements(GL_TRIANGLES, d.count, GL_UNSIGNED_INT, reinterpret_cast<void*>(d.first * sizeof(uint32_t)));
            countDraw(stats.overlayDrawCalls, d.count, 1);
        }
        glDisable(GL_BLEND);
        glEnable(GL_DEPTH_TEST);
    }
};

// Links the programs, looks up their uniforms and sets up the shared vertex arrays. If a program
// is missing it returns early with ok still false. Destroying such an object works all the same,
// as GL ignores the name 0 when deleting.
GlRenderer::GlRenderer() : s_(std::make_unique<State>()) {
    State& s = *s_;
    s.litProgram = link(shaders::kLitVertex, shaders::kLitFragment, "lit");
    s.shadowProgram = link(shaders::kShadowVertex, shaders::kShadowFragment, "shadow");
    s.effectProgram = link(shaders::kEffectVertex, shaders::kEffectFragment, "effect");
    s.skyProgram = link(shaders::kSkyVertex, shaders::kSkyFragment, "sky");
    s.screenProgram = link(shaders::kScreenVertex, shaders::kScreenFragment, "screen");
    s.bloomProgram = link(shaders::kFullscreenVertex, shaders::kBloomFragment, "bloom");
    s.postProgram = link(shaders::kFullscreenVertex, shaders::kPostFragment, "post");
    if (!s.litProgram || !s.shadowProgram || !s.effectProgram || !s.skyProgram || !s.screenProgram ||
        !s.bloomProgram || !s.postProgram) {
        return;
    }

    auto u = [](GLuint p, const char* n) { return glGetUniformLocation(p, n); };
    GLuint lp = s.litProgram;
    s.lit = {u(lp, "uViewProj"), u(lp, "uShadowMatrix"), u(lp, "uTex"), u(lp, "uShadowMap"), u(lp, "uShadowMode"),
             u(lp, "uShadowTexel"), u(lp, "uShadowReach"), u(lp, "uShadowRect"), u(lp, "uSunDir"), u(lp, "uSunColor"),
             u(lp, "uAmbient"), u(lp, "uPointCount"),
             u(lp, "uPointPos"), u(lp, "uPointColor"), u(lp, "uCameraPos"), u(lp, "uUnlit"), u(lp, "uTextured"), u(lp, "uAdditive"),
             u(lp, "uFogMode"), u(lp, "uFogColor"), u(lp, "uFogParams"), u(lp, "uSceneExposure"),
             u(lp, "uAlphaIsGlow")};
    s.shadowLightVP = u(s.shadowProgram, "uLightViewProj");
    GLuint ep = s.effectProgram;
    s.effViewProj = u(ep, "uViewProj");
    s.effTex = u(ep, "uTex");
    s.effCameraPos = u(ep, "uCameraPos");
    s.effAdditive = u(ep, "uAdditive");
    s.effFogMode = u(ep, "uFogMode");
    s.effFogColor = u(ep, "uFogColor");
    s.effFogParams = u(ep, "uFogParams");
    s.effSceneExposure = u(ep, "uSceneExposure");
    GLuint sp = s.skyProgram;
    s.skyInvVP = u(sp, "uInvViewProj");
    s.skyTint = u(sp, "uSkyTint");
    s.skyHorizon = u(sp, "uHorizon");
    s.skyGround = u(sp, "uGround");
    s.skyToSun = u(sp, "uToSun");
    s.skySunColor = u(sp, "uSunColor");
    s.skySunSize = u(sp, "uSunSize");
    s.skyExposure = u(sp, "uExposure");
    s.skyRotation = u(sp, "uRotation");
    s.skyNight = u(sp, "uNightColor");
    s.skyStars = u(sp, "uStars");
    s.skySceneExposure = u(sp, "uSceneExposure");
    s.skyGlowMask = u(sp, "uGlowMask");
    s.bloomSrc = u(s.bloomProgram, "uSrc");
    s.bloomTexel = u(s.bloomProgram, "uTexel");
    s.bloomExtract = u(s.bloomProgram, "uExtract");
    GLuint pp = s.postProgram;
    s.postScene = u(pp, "uScene");
    s.postSceneTexel = u(pp, "uSceneTexel");
    s.postSmooth = u(pp, "uSmooth");
    s.postBloom[0] = u(pp, "uBloom0");
    s.postBloom[1] = u(pp, "uBloom1");
    s.postBloomStrength = u(pp, "uBloomStrength");
    s.scrScreen = u(s.screenProgram, "uScreen");
    s.scrTex = u(s.screenProgram, "uTex");

    glGenVertexArrays(1, &s.emptyVao);
    glGenBuffers(1, &s.instanceVbo);

    glGenVertexArrays(1, &s.effectVao);
    glGenBuffers(1, &s.effectVbo);
    glGenBuffers(1, &s.effectIbo);
    glBindVertexArray(s.effectVao);
    glBindBuffer(GL_ARRAY_BUFFER, s.effectVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(EffectVertex), reinterpret_cast<void*>(offsetof(EffectVertex, pos)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(EffectVertex), reinterpret_cast<void*>(offsetof(EffectVertex, color)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(EffectVertex), reinterpret_cast<void*>(offsetof(EffectVertex, uv)));
    // Recorded in effectVao, so binding that array later brings this index buffer along.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.effectIbo);

    glGenVertexArrays(1, &s.screenVao);
    glGenBuffers(1, &s.screenVbo);
    glGenBuffers(1, &s.screenIbo);
    glBindVertexArray(s.screenVao);
    glBindBuffer(GL_ARRAY_BUFFER, s.screenVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(ScreenVertexGpu), reinterpret_cast<void*>(offsetof(ScreenVertexGpu, pos)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ScreenVertexGpu), reinterpret_cast<void*>(offsetof(ScreenVertexGpu, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(ScreenVertexGpu), reinterpret_cast<void*>(offsetof(ScreenVertexGpu, color)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.screenIbo);
    glBindVertexArray(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Asked once, with the window's framebuffer bound. If it is not complete, renderFrame draws
    // into a target of its own.
    s.windowBufferUsable = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    s.ok = glGetError() == GL_NO_ERROR;
    if (!s.ok) Log::error("Renderer: GL error while setting up");
}

// State holds plain GL names that nothing frees by itself, so they are deleted one by one here,
// with the GL context still current.
GlRenderer::~GlRenderer() {
    State& s = *s_;
    for (auto& [k, e] : s.textures) glDeleteTextures(1, &e.tex);
    for (auto& a : s.atlases) {
        if (a.tex) glDeleteTextures(1, &a.tex);
    }
    for (auto& [k, e] : s.meshes) {
        glDeleteVertexArrays(1, &e.vao);
        glDeleteBuffers(1, &e.vbo);
        glDeleteBuffers(1, &e.ibo);
    }
    State::deleteChunks(s.chunks);
    State::deleteChunks(s.shadowChunks);
    GLuint vaos[3] = {s.emptyVao, s.effectVao, s.screenVao};
    glDeleteVertexArrays(3, vaos);
    GLuint bufs[5] = {s.instanceVbo, s.effectVbo, s.effectIbo, s.screenVbo, s.screenIbo};
    glDeleteBuffers(5, bufs);
    GLuint fbos[2] = {s.frameFbo, s.sceneFbo};
    glDeleteFramebuffers(2, fbos);
    GLuint rbs[3] = {s.frameColor, s.frameDepth, s.sceneDepth};
    glDeleteRenderbuffers(3, rbs);
    if (s.sceneColor) glDeleteTextures(1, &s.sceneColor);
    for (PassTarget& t : s.bloom) {
        if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
        if (t.tex) glDeleteTextures(1, &t.tex);
    }
    s.ensureShadowMap(0);
    for (GLuint p : {s.litProgram, s.shadowProgram, s.effectProgram, s.skyProgram, s.screenProgram, s.bloomProgram,
                     s.postProgram}) {
        if (p) glDeleteProgram(p);
    }
}

bool GlRenderer::ok() const { return s_->ok; }

// False after a frame drawn straight into the window's buffer, whose contents need not survive the
// swap.
bool GlRenderer::frameKept() const { return s_->framePresent && s_->frameTarget != 0; }

// Frees textures and mesh buffers whose picture or mesh no longer exists. It erases mesh entries
// that draw lists point to, so it must not run between collecting draws and issuing them;
// renderFrame calls it before it collects anything.
void GlRenderer::trimCaches() {
    State& s = *s_;
    s.shadowValid = false;  // a new scene must not show the last one's shadows
    for (auto it = s.textures.begin(); it != s.textures.end();) {
        if (it->second.image.expired()) {
            glDeleteTextures(1, &it->second.tex);
            it = s.textures.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = s.meshes.begin(); it != s.meshes.end();) {
        if (it->second.mesh.expired()) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ibo);
            it = s.meshes.erase(it);
        } else {
            ++it;
        }
    }
}

// keepFrame asks for a picture that can still be read after the swap, which rules out drawing
// straight into the window. The frame then goes to frameFbo and is copied to the window at the
// end.
void GlRenderer::renderFrame(RenderService& service, World& world, bool keepFrame) {
    State& s = *s_;
    s.stats = {};
    const Display& display = world.display();
    int w = std::max(display.width, 1), h = std::max(display.height, 1);
    s.frameW = w;
    s.frameH = h;
    const QualityLevel& q = service.appliedQuality();
    float scale = std::clamp(q.resolutionScale, 0.25f, 1.0f);
    // At a scale of 0.5 a display of 1920 by 1080 has its scene drawn at 960 by 540. The lower
    // limit of one pixel keeps the targets from having no size.
    int sw = std::max(1, mathf::roundToInt(static_cast<float>(w) * scale));
    int sh = std::max(1, mathf::roundToInt(static_cast<float>(h) * scale));
    bool scaled = sw != w || sh != h;
    // Bloom and edge smoothing read the scene back, so it is drawn into a texture first.
    const bool post = q.bloom || q.antiAliasing;
    const bool offFrame = scaled || post;
    if (offFrame && (sw != s.sceneW || sh != s.sceneH)) s.makeSceneTarget(sw, sh);
    const bool direct = offFrame && !keepFrame && s.windowBufferUsable;
    if (!direct && (w != s.frameFboW || h != s.frameFboH)) {
        State::makeTarget(s.frameFbo, s.frameColor, s.frameDepth, w, h);
        s.frameFboW = w;
        s.frameFboH = h;
    }
    const GLuint frameFbo = direct ? 0 : s.frameFbo;
    s.frameTarget = frameFbo;
    s.glowMask = q.bloom;
    s.exposure = std::max(service.settings().exposure, 0.0f);
    if (++s.frames % 600 == 0) trimCaches();

    s.updateStatic(service);
    s.gatherDynamic(service);

    std::vector<Camera*> cams;
    for (auto* c : service.cameras()) {
        if (c->isActiveAndEnabled()) cams.push_back(c);
    }
    // Lowest depth first, so later cameras draw over earlier ones; at equal depth the service's
    // order stays.
    std::stable_sort(cams.begin(), cams.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
    // The one shadow map is fitted to a single camera and used by the others as well. It is the
    // first enabled camera with the tag, or else the one lowest in depth.
    Camera* mainCam = nullptr;
    for (auto* c : service.cameras()) {
        if (c->isActiveAndEnabled() && c->object().compareTag("MainCamera")) {
            mainCam = c;
            break;
        }
    }
    if (!mainCam && !cams.empty()) mainCam = cams.front();

    s.shadowMode = 0;
    if (Light* sun = service.sun()) {
        s.renderShadows(service, *sun, mainCam, q);
    } else {
        // Otherwise a sun that comes back could be given the map drawn before it went away.
        s.shadowValid = false;
    }

    glBindFramebuffer(GL_FRAMEBUFFER, offFrame ? s.sceneFbo : s.frameFbo);
    int tw = offFrame ? sw : w, th = offFrame ? sh : h;
    glViewport(0, 0, tw, th);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    // Alpha means glow while the mask is on, so an empty target starts without any.
    glClearColor(0, 0, 0, s.glowMask ? 0.0f : 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (Camera* c : cams) s.renderCamera(service, *c, tw, th);
    glDisable(GL_SCISSOR_TEST);

    if (post) {
        // The last full-screen pass draws at display size and so does the scaling too. The plain
        // copy below is for frames that are scaled but have no other effect.
        s.postProcess(q, w, h);
    } else if (offFrame) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, s.sceneFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, frameFbo);
        // Colour alone is copied: GL does not allow linear filtering when depth is part of a blit.
        glBlitFramebuffer(0, 0, sw, sh, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, frameFbo);
    s.drawOverlays(service, world);

    if (!direct) {
        // Present: the frame target stays intact for screenshots and read-backs.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, s.frameFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    s.framePresent = true;

    GLenum err = glGetError();
    if (err != GL_NO_ERROR && !s.loggedGlError) {
        s.loggedGlError = true;
        Log::error("Renderer: GL error 0x{:x} during the frame", static_cast<unsigned>(err));
    }
    service.publishStats(s.stats);
}

Image GlRenderer::capture() const {
    const State& s = *s_;
    if (!s.framePresent) return {};
    Image img("frame", s.frameW, s.frameH);
    // After a frame that was not kept this is the window's own buffer, so the read has to come
    // before the swap, when its contents become undefined.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, s.frameTarget);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, s.frameW, s.frameH, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // Alpha can hold glow or coverage left over from blending, so the picture is made opaque.
    for (size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
    return img;
}

Color GlRenderer::readPixel(int x, int y) const {
    const State& s = *s_;
    // Outside the frame, or before the first one, the answer is a clear colour; inside it alpha is
    // reported as 1. As with glReadPixels, y counts from the bottom.
    if (!s.framePresent || x < 0 || y < 0 || x >= s.frameW || y >= s.frameH) return Color::clear();
    uint8_t px[4] = {};
    glBindFramebuffer(GL_READ_FRAMEBUFFER, s.frameTarget);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return {px[0] / 255.0f, px[1] / 255.0f, px[2] / 255.0f, 1.0f};
}

}  // namespace engine::detail
