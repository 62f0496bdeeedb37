#pragma once
// Inside the navigation service: the Recast/Detour side. Not part of the public interface.

#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "engine/nav/nav_agent.h"
#include "engine/nav/navigation_service.h"

namespace engine {

class World;

namespace nav {

// World-space build input, gathered from the scene's components.
struct BuildInput {
    std::vector<float> verts;  // x, y, z per vertex
    std::vector<int> tris;     // three vertex indices per triangle, facing up where walkable
    struct Obstacle {
        std::vector<float> footprint;  // convex, x, y, z per corner
        float bottom = 0;
        float top = 0;
    };
    std::vector<Obstacle> obstacles;
    float bmin[3] = {0, 0, 0};
    float bmax[3] = {0, 0, 0};
    int triangleCount() const { return static_cast<int>(tris.size() / 3); }
};

// The tiles of one mesh as Detour data, in the form the cache keeps.
struct MeshBlobs {
    dtNavMeshParams params{};
    std::vector<std::vector<unsigned char>> tiles;
    int polygons = 0;
};

// The walkable triangles themselves, for putting agents on the real ground: the mesh lies up
// to a voxel or two above it.
class SurfaceHeights {
public:
    void build(const BuildInput& input, float maxSlopeDegrees);
    void clear();
    // The surface height at (x, z) within [lo, hi] closest to `prefer`, if there is one.
    bool heightAt(float x, float z, float lo, float hi, float prefer, float& out) const;

private:
    std::vector<float> tris_;  // nine floats per triangle
    std::vector<int> start_;   // per grid cell, into items_
    std::vector<int> items_;
    float originX_ = 0, originZ_ = 0, cell_ = 1;
    int nx_ = 0, nz_ = 0;
};

BuildInput gatherInput(World& world, const NavBuildSettings& settings);
uint64_t hashInput(const BuildInput& input, const NavBuildSettings& settings);
// False (with a warning) when nothing walkable came out.
bool buildTiles(const BuildInput& input, const NavBuildSettings& settings, MeshBlobs& out);

std::vector<unsigned char> serializeMesh(const MeshBlobs& mesh, uint64_t hash);
// False with `why` set when the bytes are not a sound mesh of that hash.
bool deserializeMesh(const std::vector<unsigned char>& bytes, uint64_t hash, MeshBlobs& out, std::string& why);
// Whether one tile's bytes are safe to give Detour: sizes agree with the header and every index
// (corners, neighbours, detail meshes and triangles, search tree, off-mesh links) is in range.
bool tileLooksSound(const unsigned char* data, size_t size);
// Null when sound, else what is wrong.
const char* tileProblem(const unsigned char* data, size_t size);
// For a tile that passed tileProblem: null when its polygons have the shape Detour's walks rely on
// (placed where the grid says, convex, wound as built, neighbours sharing their edges), else what
// is wrong.
const char* tileShapeProblem(const unsigned char* data, const dtNavMeshParams& params);

uint64_t fnv1a(const void* data, size_t size, uint64_t seed = 0xcbf29ce484222325ull);

}  // namespace nav

struct NavigationService::Impl {
    NavBuildSettings settings;
    std::filesystem::path cacheDirOverride;
    NavBuildInfo info;
    nav::SurfaceHeights heights;

    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtCrowd* crowd = nullptr;
    dtQueryFilter filter;
    int crowdCapacity = 0;
    int inCrowd = 0;
    float crowdRadius = 0;

    std::vector<NavAgent*> agents;   // every enabled agent, in the crowd or waiting for a mesh
    std::deque<NavAgent*> requests;  // agents whose path is to be planned, oldest first
    int pathBudget = 32;
    // Scratch for searches (planning runs on the game thread only).
    mutable std::vector<dtPolyRef> pathBuffer = std::vector<dtPolyRef>(2048);
    mutable std::vector<float> cornerBuffer = std::vector<float>(256 * 3);
    int64_t frame = 0;
    float frameDt = 0;

    // Crowd level of detail.
    CrowdDetail detail;
    std::optional<Vec3> detailPoint;
    std::function<std::optional<Vec3>()> detailSource;
    std::vector<float> farElapsed;  // per far slot, game time since it was last stepped
    std::vector<NavAgent*> farStepped;
    std::vector<dtCrowdAgent*> hiddenScratch;
    uint32_t nextDetailSlot = 0;
    int farCount = 0;

    struct CacheEntry {
        uint64_t hash = 0;
        std::shared_ptr<const nav::MeshBlobs> mesh;
    };
    std::vector<CacheEntry> memoryCache;  // newest last

    ~Impl();

    std::filesystem::path cacheDir(World& world) const;
    bool instantiate(const nav::MeshBlobs& blobs);
    void destroyMesh();
    void createCrowd(int capacity);

    void registerAgent(NavAgent& a);
    void unregisterAgent(NavAgent& a);
    bool addToCrowd(NavAgent& a, bool announce);
    void removeFromCrowd(NavAgent& a);
    bool warpAgent(NavAgent& a, Vec3 position, bool announce);
    void queueRequest(NavAgent& a);
    void resetAgentPath(NavAgent& a);
    // Plans one queued path; false when it cost no search.
    bool plan(NavAgent& a);
    dtCrowdAgentParams paramsFor(NavAgent& a);
    void syncParams(NavAgent& a);
    void writeBack(NavAgent& a, float dt);
    // Sorts the agents into near and far for this frame; false when every agent is near.
    bool sortByDetail();
    // One crowd step of only the agents `take` accepts.
    template <class Take>
    void stepCrowd(float dt, Take take);
    float fullRemaining(const NavAgent& a) const;

    // Nearest mesh point, searching wider and wider around `pos`.
    bool nearest(const float* pos, dtPolyRef& ref, float* out) const;
    // Where an agent standing at this mesh point has its feet.
    Vec3 groundAt(const float* meshPoint) const;

    const dtCrowdAgent* crowdAgent(const NavAgent& a) const {
        return crowd && a.crowdIndex_ >= 0 ? crowd->getAgent(a.crowdIndex_) : nullptr;
    }
};

}  // namespace engine
