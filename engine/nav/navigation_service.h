#pragma once
// The navigation service: builds a navigation mesh from the scene's NavSurface and NavObstacle
// components and moves every NavAgent over it once per frame, after update, on game time.
//
// Building: automatically when a scene with at least one NavSurface has loaded, or on demand
// with build(). The result is cached under a hash of the input geometry and the settings: in
// memory for the life of the service, and on disk in `cacheDir` (the constructor's argument, or
// "<dataDir>/navmesh" of the world when that is set). A load with the same input reuses the
// cache; any change of geometry or settings builds anew.
//
// Input that gives no walkable ground (no surfaces, zero-size or non-finite geometry, a world
// too large for the settings) leaves the scene without navigation and logs a warning: agents
// then stand still and report a pending path.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/service.h"

namespace engine {

class NavAgent;

// Crowd level of detail: agents farther than `nearDistance` (across the ground) from the
// detail centre are stepped only every `farInterval` frames, sample fewer avoidance velocities
// and take their height from the mesh with the offset last measured, instead of searching the
// ground's triangles. Nearer agents move exactly as without it. Off while there is no centre.
struct CrowdDetail {
    float nearDistance = 35.0f;
    // 1: far agents are stepped every frame, only cheaper. Six keeps a far walker's steps under
    // 0.15 m (a few pixels at that distance) and a crowd of 500 within a phone's budget.
    int farInterval = 6;
};

struct NavBuildSettings {
    // The agent the mesh is made for: walls keep this far away, ceilings this high, steps up
    // to this climb are walked over, slopes up to this angle (degrees) are walkable.
    float agentRadius = 0.5f;
    float agentHeight = 2.0f;
    float agentMaxClimb = 0.4f;
    float agentMaxSlope = 45.0f;
    // Voxel size across and up; smaller is finer and slower to build.
    float cellSize = 0.25f;
    float cellHeight = 0.2f;
    // Tile edge in cells: the mesh is built in square tiles, so large towns stay cheap.
    int tileSize = 64;
    // Islands smaller than this many cells (square root of the area) are dropped.
    float minRegionSize = 4.0f;
};

enum class NavMeshSource { None, Built, MemoryCache, DiskCache };

struct NavBuildInfo {
    NavMeshSource source = NavMeshSource::None;
    int inputTriangles = 0;
    int tiles = 0;
    int polygons = 0;
    double milliseconds = 0;
    uint64_t inputHash = 0;
    std::filesystem::path cacheFile;  // empty when the cache is in memory only
};

class NavigationService : public Service {
public:
    explicit NavigationService(NavBuildSettings settings = {}, std::filesystem::path cacheDir = {});
    ~NavigationService() override;
    NavigationService(const NavigationService&) = delete;
    NavigationService& operator=(const NavigationService&) = delete;

    FramePhase phase() const override { return FramePhase::Navigation; }
    void afterUpdate(World& world) override;
    void sceneUnloaded(World& world) override;
    void sceneLoaded(World& world) override;

    // Builds (or loads from the cache) the mesh of the active NavSurface and NavObstacle
    // components, replacing the current one; agents are placed on the new mesh and their
    // destinations planned again. False (with a warning) when there is nothing to walk on.
    bool build(World& world);
    // Drops the mesh; agents stand still until the next build.
    void clear();

    bool hasNavigation() const;
    const NavBuildInfo& lastBuild() const;
    const NavBuildSettings& settings() const;
    // Used by the next build.
    void setSettings(const NavBuildSettings& settings);

    // The closest point of the mesh within `maxDistance` (along each axis) of `point`.
    std::optional<Vec3> nearestPoint(Vec3 point, float maxDistance = 5.0f) const;
    // The corners of the shortest walk from `from` to `to` (or towards it, when it cannot be
    // reached); empty without navigation.
    std::vector<Vec3> findPath(Vec3 from, Vec3 to) const;

    // Path searches per frame; further requests wait (pathPending) for the next frames.
    void setPathSearchesPerFrame(int count);
    // Agents currently moving on the mesh.
    int activeAgentCount() const;

    // Level of detail of the crowd (see CrowdDetail). The centre is a fixed point, or asked of
    // `source` every frame (the camera, say); a source answering nothing, or no centre at
    // all, steps every agent in full.
    void setCrowdDetail(const CrowdDetail& detail);
    const CrowdDetail& crowdDetail() const;
    void setDetailCentre(std::optional<Vec3> point);
    void setDetailCentreSource(std::function<std::optional<Vec3>()> source);
    // Agents stepped at the far level on the last frame.
    int farAgentCount() const;

    struct Impl;

private:
    friend class NavAgent;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
