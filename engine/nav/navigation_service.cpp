/*
 * Gives agents a Detour navigation mesh to walk on and moves them over it with a DetourCrowd
 * crowd. A build hashes the gathered geometry and settings, takes the mesh from memory, from disk
 * or from a fresh build, and then puts the registered agents into a new crowd. From then on the
 * frame update takes in agents that game code moved, serves queued path requests within a budget,
 * passes changed parameters to the crowd, steps it and writes the results back to the scene
 * objects. The registry of agents outlives the mesh and crowd, so agents can wait for the next
 * build.
 */
#include "engine/nav/navigation_service.h"

#include <DetourCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <system_error>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/nav/nav_geometry.h"
#include "engine/nav/nav_internal.h"

namespace engine {

namespace {

// Both the query filter and the crowd's own filter include this flag, so searches and steering
// agree on which polygons can be walked.
constexpr unsigned short kWalkFlag = 1;
constexpr int kMaxPath = 256;      // what a crowd agent's corridor holds
constexpr int kSearchPath = 2048;  // a search may find longer; the rest is planned on the way
constexpr int kQueryNodes = 4096;
constexpr float kArrivalSlack = 0.05f;
constexpr float kArrivalLeave = 0.3f;  // pushed this much past the stopping distance, it walks back
constexpr size_t kMemoryCacheEntries = 4;
constexpr size_t kDiskCacheFiles = 8;

void toFloats(Vec3 v, float* out) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}
Vec3 toVec(const float* p) { return {p[0], p[1], p[2]}; }

// A bad value is replaced by its default rather than clamped to the nearer bound: a slope of 95
// becomes the default slope, not 89.
NavBuildSettings sanitized(const NavBuildSettings& in) {
    NavBuildSettings d, s = in;
    auto fix = [](float& v, float fallback, float lo, float hi, const char* name) {
        // The finite test is needed besides the bounds, because NaN compares false with both of
        // them and would slip through.
        if (!std::isfinite(v) || v < lo || v > hi) {
            Log::warning("Navigation setting {} = {} is out of range; using {}", name, v, fallback);
            v = fallback;
        }
    };
    fix(s.agentRadius, d.agentRadius, 0.0f, 50.0f, "agentRadius");
    fix(s.agentHeight, d.agentHeight, 0.05f, 100.0f, "agentHeight");
    fix(s.agentMaxClimb, d.agentMaxClimb, 0.0f, 50.0f, "agentMaxClimb");
    fix(s.agentMaxSlope, d.agentMaxSlope, 0.0f, 89.0f, "agentMaxSlope");
    fix(s.cellSize, d.cellSize, 0.02f, 10.0f, "cellSize");
    fix(s.cellHeight, d.cellHeight, 0.01f, 10.0f, "cellHeight");
    fix(s.minRegionSize, d.minRegionSize, 0.0f, 1000.0f, "minRegionSize");
    if (s.tileSize < 16 || s.tileSize > 1024) {
        Log::warning("Navigation setting tileSize = {} is out of range; using {}", s.tileSize, d.tileSize);
        s.tileSize = d.tileSize;
    }
    return s;
}

// Points are packed as x, y, z triples. The leg from start to the first point counts too, so a
// list that repeats start as its first point just adds zero, and an empty list gives zero.
float polylineLength(const float* start, const float* pts, int n) {
    float len = 0;
    const float* prev = start;
    for (int i = 0; i < n; ++i) {
        len += dtVdist(prev, pts + i * 3);
        prev = pts + i * 3;
    }
    return len;
}

// Returns false when the file cannot be opened, its size is unknown or the read comes up short. An
// empty file is a success with no bytes, so judging the content is left to the caller.
bool readFile(const std::filesystem::path& path, std::vector<unsigned char>& out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    f.seekg(0, std::ios::end);
    auto size = f.tellg();
    if (size < 0) return false;
    f.seekg(0);
    out.resize(static_cast<size_t>(size));
    return static_cast<bool>(f.read(reinterpret_cast<char*>(out.data()), size));
}

// Writes beside the target and renames over it, so a write cut off half way leaves the earlier
// file as it was.
bool writeFileAtomically(const std::filesystem::path& path, const std::vector<unsigned char>& bytes) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    auto tmp = path;
    tmp += ".tmp";
    {
        // The block closes the stream before the rename, since some platforms refuse to rename a
        // file that is still open.
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        if (!f) return false;
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!f) return false;
    }
    std::filesystem::rename(tmp, path, ec);
    if (ec) std::filesystem::remove(tmp, ec);
    return !ec;
}

// Keeps the cache folder from growing without bound as geometry changes: newest files stay.
void pruneCacheDir(const std::filesystem::path& dir) {
    std::error_code ec;
    std::vector<std::pair<std::filesystem::file_time_type, std::filesystem::path>> files;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
        auto name = e.path().filename().string();
        // Only names of the form that build gives its cache files are counted, so other files in
        // the folder are left alone.
        if (name.rfind("navmesh-", 0) == 0 && e.path().extension() == ".bin") {
            files.emplace_back(e.last_write_time(ec), e.path());
        }
    }
    if (files.size() <= kDiskCacheFiles) return;
    // Pairs compare by write time first, which puts the oldest in front; with ten files the loop
    // below removes entries 0 and 1. Loading a mesh does not touch its file, so age runs from the
    // last write, not the last use.
    std::sort(files.begin(), files.end());
    for (size_t i = 0; i + kDiskCacheFiles < files.size(); ++i) std::filesystem::remove(files[i].second, ec);
}

}  // namespace

// ---------------------------------------------------------------- mesh

NavigationService::Impl::~Impl() {
    // The service does not own its agents and they may outlive it. Their links are cut here so
    // that none keeps a pointer to a service that is gone.
    for (NavAgent* a : agents) {
        a->service_ = nullptr;
        a->crowdIndex_ = -1;
        a->registryIndex_ = -1;
    }
    destroyMesh();
}

// An explicit folder wins over the world's data folder. An empty result means no disk cache, and
// build then neither reads nor writes a file.
std::filesystem::path NavigationService::Impl::cacheDir(World& world) const {
    if (!cacheDirOverride.empty()) return cacheDirOverride;
    if (!world.options().dataDir.empty()) return world.options().dataDir / "navmesh";
    return {};
}

// Drops everything that hangs on the mesh but keeps the agents registered with their destinations,
// so that addToCrowd can queue their paths again after the next build. It also works on a
// half-finished set-up, because the Detour free functions accept null.
void NavigationService::Impl::destroyMesh() {
    for (NavAgent* a : agents) {
        a->crowdIndex_ = -1;
        a->planned_ = false;
        a->endInView_ = false;
        a->arrived_ = false;
        // This has to be cleared along with the queue below: an agent still marked as queued would
        // be turned away by queueRequest from then on.
        a->requestQueued_ = false;
    }
    requests.clear();
    heights.clear();
    inCrowd = 0;
    // The crowd and the query both hold pointers into the mesh, so they go before it.
    dtFreeCrowd(crowd);
    crowd = nullptr;
    crowdCapacity = 0;
    dtFreeNavMeshQuery(query);
    query = nullptr;
    dtFreeNavMesh(mesh);
    mesh = nullptr;
}

// Starts from nothing and adds the tiles one by one. One refused tile drops the whole mesh, rather
// than leaving a hole in the walkable ground that agents would meet later.
bool NavigationService::Impl::instantiate(const nav::MeshBlobs& blobs) {
    destroyMesh();
    mesh = dtAllocNavMesh();
    if (!mesh || dtStatusFailed(mesh->init(&blobs.params))) {
        Log::error("The navigation mesh could not be set up");
        destroyMesh();
        return false;
    }
    for (const auto& t : blobs.tiles) {
        // Each tile is copied because DT_TILE_FREE_DATA hands the memory to the mesh, which
        // releases it with dtFree. The blobs are shared with the memory cache and must stay
        // untouched for the next instantiate.
        auto* data = static_cast<unsigned char*>(dtAlloc(static_cast<int>(t.size()), DT_ALLOC_PERM));
        std::memcpy(data, t.data(), t.size());
        if (dtStatusFailed(mesh->addTile(data, static_cast<int>(t.size()), DT_TILE_FREE_DATA, 0, nullptr))) {
            // A refused tile was not taken over by the mesh, so it is freed here; those added
            // earlier go with the mesh.
            dtFree(data);
            Log::error("A navigation tile was refused; the scene has no navigation");
            destroyMesh();
            return false;
        }
    }
    query = dtAllocNavMeshQuery();
    if (!query || dtStatusFailed(query->init(mesh, kQueryNodes))) {
        destroyMesh();
        return false;
    }
    filter.setIncludeFlags(kWalkFlag);
    filter.setExcludeFlags(0);
    // Doubles until the registered agents fit: 100 of them give room for 128. Later arrivals make
    // addToCrowd double it again.
    int capacity = 64;
    while (capacity < static_cast<int>(agents.size())) capacity *= 2;
    createCrowd(capacity);
    return crowd != nullptr;
}

// A Detour crowd cannot grow in place, so this makes a new one and moves the agents over. Their
// velocities are noted before the old crowd is freed; everything else is set up afresh by
// addToCrowd, which also queues their paths again. The calls between the two functions end there,
// because the agent count restarts at zero against a larger capacity.
void NavigationService::Impl::createCrowd(int capacity) {
    std::vector<std::pair<NavAgent*, Vec3>> moving;
    if (crowd) {
        for (NavAgent* a : agents) {
            if (const dtCrowdAgent* ca = crowdAgent(*a)) moving.emplace_back(a, toVec(ca->vel));
        }
        dtFreeCrowd(crowd);
    }
    crowd = dtAllocCrowd();
    // The earlier value takes part in the maximum, so this radius grows from crowd to crowd and
    // does not shrink when a large agent leaves.
    crowdRadius = std::max(crowdRadius, settings.agentRadius);
    for (NavAgent* a : agents) crowdRadius = std::max(crowdRadius, a->radius);
    // The crowd sizes its neighbour grid from this radius; cells of a few metres keep the
    // neighbour queries cheap for small townsfolk too.
    if (!crowd || !crowd->init(capacity, std::max(crowdRadius, 1.0f), mesh)) {
        Log::error("The navigation crowd could not be set up for {} agents", capacity);
        dtFreeCrowd(crowd);
        crowd = nullptr;
        return;
    }
    crowdCapacity = capacity;
    inCrowd = 0;
    // A light avoidance sampling: hundreds of townsfolk stay within the frame budget.
    dtObstacleAvoidanceParams oa = *crowd->getObstacleAvoidanceParams(0);
    oa.velBias = 0.5f;
    oa.adaptiveDivs = 5;
    oa.adaptiveRings = 2;
    oa.adaptiveDepth = 1;
    crowd->setObstacleAvoidanceParams(0, &oa);
    // Far agents: a coarser sampling still keeps them from walking into each other.
    oa.adaptiveDivs = 3;
    oa.adaptiveRings = 1;
    crowd->setObstacleAvoidanceParams(1, &oa);
    // Filter 0 is the one that paramsFor names in queryFilterType.
    crowd->getEditableFilter(0)->setIncludeFlags(kWalkFlag);
    for (auto& [a, vel] : moving) {
        // The index belongs to the freed crowd. Left in place, it would make addToCrowd believe
        // the agent is already in and return at once.
        a->crowdIndex_ = -1;
        if (!addToCrowd(*a, false)) continue;
        dtCrowdAgent* ca = crowd->getEditableAgent(a->crowdIndex_);
        // A freshly added crowd agent stands still, so the old velocity is put back to keep
        // walkers from stopping when the crowd grows.
        toFloats(vel, ca->vel);
    }
}

// Tries three boxes of growing size and takes the first hit. The first reaches only one agent
// height up and down, so a spot on the same storey is found before the wider boxes can offer one
// on another floor. With a height of 2 the vertical reach is 2, then 5, then 25.
bool NavigationService::Impl::nearest(const float* pos, dtPolyRef& ref, float* out) const {
    if (!query) return false;
    const float h = settings.agentHeight;
    const float extents[][3] = {{1.0f, h, 1.0f}, {5.0f, std::max(5.0f, h * 2), 5.0f}, {25.0f, 25.0f, 25.0f}};
    for (const auto& e : extents) {
        ref = 0;
        // Detour reports success even when the box holds no polygon, so the reference has to be
        // checked as well.
        if (dtStatusSucceed(query->findNearestPoly(pos, e, &filter, &ref, out)) && ref) return true;
    }
    return false;
}

Vec3 NavigationService::Impl::groundAt(const float* p) const {
    // The mesh sits up to a voxel above the ground it was made from, and its detail surface
    // strays by about another; within that band the real surface wins.
    const float ch = settings.cellHeight;
    // Starts from the mesh height. For a cell height of 0.2 and a mesh point at 10, the band
    // searched for real ground runs from 9.45 to 10.3.
    float y = p[1];
    heights.heightAt(p[0], p[2], p[1] - 2 * ch - 0.15f, p[1] + ch + 0.1f, p[1] - 0.5f * ch, y);
    return {p[0], y, p[2]};
}

// ---------------------------------------------------------------- agents

void NavigationService::Impl::registerAgent(NavAgent& a) {
    if (a.registryIndex_ >= 0) return;
    a.registryIndex_ = static_cast<int>(agents.size());
    agents.push_back(&a);
    // Numbers run on from agent to agent, which spreads far agents over the turns that afterUpdate
    // gives them by taking this modulo the interval.
    a.detailSlot_ = nextDetailSlot++;
    a.far_ = false;
    a.placementFailed_ = false;
    // Without this the first afterUpdate would compare the position with a stale one and could
    // take the agent as moved by game code.
    a.lastWritten_ = a.object().position();
    if (crowd) addToCrowd(a, true);
}

void NavigationService::Impl::unregisterAgent(NavAgent& a) {
    if (a.registryIndex_ < 0) return;
    removeFromCrowd(a);
    auto i = static_cast<size_t>(a.registryIndex_);
    // Fills the gap with the last agent: taking A out of A, B, C leaves C, B, and C's index
    // becomes 0. When the leaving agent is itself the last, the next line writes its own index
    // again, so the reset to -1 has to come after.
    agents[i] = agents.back();
    agents[i]->registryIndex_ = static_cast<int>(i);
    agents.pop_back();
    a.registryIndex_ = -1;
    if (a.requestQueued_) {
        // The queue holds plain pointers, so the agent has to be taken out before it can go away.
        requests.erase(std::remove(requests.begin(), requests.end(), &a), requests.end());
        a.requestQueued_ = false;
    }
}

// Returns whether the agent is in the crowd afterwards, so one that is already in gives true and
// is left alone. A failure is logged once and remembered in placementFailed_, which warpAgent
// clears when the agent is put somewhere else.
bool NavigationService::Impl::addToCrowd(NavAgent& a, bool announce) {
    if (!crowd || a.crowdIndex_ >= 0) return a.crowdIndex_ >= 0;
    SceneObject& o = a.object();
    Vec3 pos = o.position();
    // Noted before the checks that can fail, so afterUpdate does not try a hopeless spot again
    // each frame but waits until the object moves.
    a.lastWritten_ = pos;
    if (!pos.isFinite()) {
        if (!a.placementFailed_)
            Log::warning("Navigation agent {} has a non-finite position; it stays out of the crowd", o.name);
        a.placementFailed_ = true;
        return false;
    }
    float p[3], snapped[3];
    toFloats(pos, p);
    dtPolyRef ref = 0;
    if (!nearest(p, ref, snapped)) {
        if (!a.placementFailed_) {
            Log::warning("Navigation agent {} at ({:.2f}, {:.2f}, {:.2f}) is too far from the navigation mesh to walk",
                         o.name, pos.x, pos.y, pos.z);
        }
        a.placementFailed_ = true;
        return false;
    }
    // Two heights are kept apart from here on: the crowd gets the point on the mesh, while the
    // scene object gets the same point lowered or raised to the real ground.
    Vec3 at = groundAt(snapped);
    float across = std::hypot(at.x - pos.x, at.z - pos.z);
    // Small shifts are normal and stay silent. With an agent radius of 0.5, a sideways move of 0.3
    // is not reported but one of 0.6 is.
    if (announce && (across > std::max(settings.agentRadius, 0.25f) ||
                     std::fabs(at.y - pos.y) > std::max(settings.agentMaxClimb, 0.5f))) {
        Log::warning(
            "Navigation agent {} was off the navigation mesh at ({:.2f}, {:.2f}, {:.2f}); moved to the nearest "
            "point ({:.2f}, {:.2f}, {:.2f})",
            o.name, pos.x, pos.y, pos.z, at.x, at.y, at.z);
    }
    // The agent has no crowd index yet, so createCrowd does not carry it over and it is still
    // added below. A failed createCrowd leaves no crowd, hence the check after it.
    if (inCrowd >= crowdCapacity) createCrowd(crowdCapacity * 2);
    if (!crowd) return false;
    dtCrowdAgentParams params = paramsFor(a);
    int idx = crowd->addAgent(snapped, &params);
    if (idx < 0) {
        Log::warning("Navigation agent {} could not join the crowd", o.name);
        return false;
    }
    a.crowdIndex_ = idx;
    ++inCrowd;
    a.far_ = false;
    a.groundOffsetKnown_ = false;
    a.placementFailed_ = false;
    a.planned_ = false;
    a.arrived_ = false;
    a.endInView_ = false;
    a.remainingFrame_ = -1;
    o.setPosition(at);
    // Read back from the object instead of copied from the value passed in, so the comparison in
    // afterUpdate is with what the object really holds.
    a.lastWritten_ = o.position();
    // The new crowd agent has no corridor, so a destination set earlier needs a new search.
    if (a.hasDestination_) queueRequest(a);
    return true;
}

// The destination and a queued request are left as they are. afterUpdate drops a request whose
// agent is outside the crowd, and addToCrowd queues a new one when the agent returns.
void NavigationService::Impl::removeFromCrowd(NavAgent& a) {
    if (crowd && a.crowdIndex_ >= 0) {
        crowd->removeAgent(a.crowdIndex_);
        --inCrowd;
    }
    a.crowdIndex_ = -1;
    a.planned_ = false;
    a.endInView_ = false;
    a.arrived_ = false;
    a.far_ = false;
    a.groundOffsetKnown_ = false;
}

// Takes the agent out and adds it again, because its corridor starts at the old place and means
// nothing at the new one. Without a crowd the object is still moved, but the result is false.
bool NavigationService::Impl::warpAgent(NavAgent& a, Vec3 position, bool announce) {
    removeFromCrowd(a);
    a.object().setPosition(position);
    a.placementFailed_ = false;
    a.lastWritten_ = a.object().position();
    if (!crowd) return false;
    return addToCrowd(a, announce);
}

// The flag keeps an agent to one place in the queue. Asking twice before being served costs one
// search, since plan reads destination_ only when its turn comes. Until then planned_ is false and
// paramsFor holds the agent at zero speed.
void NavigationService::Impl::queueRequest(NavAgent& a) {
    a.planned_ = false;
    a.remainingFrame_ = -1;
    if (!a.requestQueued_) {
        a.requestQueued_ = true;
        requests.push_back(&a);
    }
}

void NavigationService::Impl::resetAgentPath(NavAgent& a) {
    if (crowd && a.crowdIndex_ >= 0) {
        crowd->resetMoveTarget(a.crowdIndex_);
        // Corners left from the old path would otherwise still be read as the way ahead by
        // fullRemaining.
        crowd->getEditableAgent(a.crowdIndex_)->ncorners = 0;
    }
    a.planned_ = false;
    a.partial_ = false;
    a.truncated_ = false;
    a.arrived_ = false;
    a.endInView_ = false;
}

// The result says whether a full search was spent, not whether a path was found: afterUpdate takes
// it off the frame's budget. A failed search therefore returns true, while a destination off the
// mesh or a slid path end returns false.
bool NavigationService::Impl::plan(NavAgent& a) {
    dtCrowdAgent* ag = crowd->getEditableAgent(a.crowdIndex_);
    if (!ag || ag->state != DT_CROWDAGENT_STATE_WALKING) return false;
    float target[3], want[3];
    toFloats(a.destination_, want);
    dtPolyRef targetRef = 0;
    // Set even when no path comes out of this, because the request has been answered; writeBack
    // also looks at the target state before it follows a path.
    a.planned_ = true;
    a.endInView_ = false;
    a.remainingFrame_ = -1;
    a.tailValid_ = false;
    ag->ncorners = 0;
    if (!nearest(want, targetRef, target)) {
        Log::warning("Navigation agent {}: destination ({:.2f}, {:.2f}, {:.2f}) is far from the navigation mesh",
                     a.object().name, a.destination_.x, a.destination_.y, a.destination_.z);
        crowd->resetMoveTarget(a.crowdIndex_);
        a.partial_ = false;
        a.truncated_ = false;
        return false;
    }
    // A destination nudged a little (a chased target) slides the end of the path along the
    // ground instead of searching again.
    if (ag->targetState == DT_CROWDAGENT_TARGET_VALID && !a.partial_ && !a.truncated_ &&
        dtVdistSqr(ag->corridor.getTarget(), target) < 1.0f) {
        // The slide may be stopped by an edge of the mesh, so it counts only if it ends on the
        // wanted polygon and within 0.01 of the wanted point on the ground plane. Otherwise the
        // full search below takes over. Success leaves arrived_ alone, so an agent that stands at
        // its goal starts again only when writeBack finds the goal far enough away.
        if (ag->corridor.moveTargetPosition(target, query, &filter) &&
            dtVdist2DSqr(ag->corridor.getTarget(), target) < 1e-4f && ag->corridor.getLastPoly() == targetRef) {
            ag->targetRef = targetRef;
            dtVcopy(ag->targetPos, ag->corridor.getTarget());
            a.pathEnd_ = toVec(ag->targetPos);
            return false;
        }
    }
    dtPolyRef* path = pathBuffer.data();
    int npath = 0;
    // The corridor's first polygon is the one the agent stands on, which saves looking it up by
    // position.
    const dtPolyRef startRef = ag->corridor.getFirstPoly();
    a.arrived_ = false;
    dtStatus st = query->findPath(startRef, targetRef, ag->npos, target, &filter, path, &npath, kSearchPath);
    if (dtStatusFailed(st) || npath == 0) {
        crowd->resetMoveTarget(a.crowdIndex_);
        a.partial_ = false;
        a.truncated_ = false;
        return true;
    }
    // When the goal cannot be reached, Detour returns the way to the nearest polygon it found, so
    // a different last polygon marks a partial path.
    a.partial_ = path[npath - 1] != targetRef;
    // A search that finds 700 polygons keeps the first 256; writeBack asks for the next stretch
    // when few of them are left.
    a.truncated_ = npath > kMaxPath;
    if (a.truncated_) npath = kMaxPath;
    float end[3];
    if (a.partial_ || a.truncated_) {
        // The reachable point closest to where it was asked to go.
        if (dtStatusFailed(query->closestPointOnPoly(path[npath - 1], target, end, nullptr))) dtVcopy(end, ag->npos);
    } else {
        dtVcopy(end, target);
    }
    // The path is put into the agent by hand instead of through requestMoveTarget, whose searches
    // the crowd spreads over its updates. The reset places the corridor at the agent before the
    // new polygons go in.
    ag->corridor.reset(startRef, ag->npos);
    ag->corridor.setCorridor(end, path, npath);
    ag->boundary.reset();
    ag->partial = a.partial_;
    // This is the last polygon kept, which is the one that end lies on; for a partial or truncated
    // path it is not the polygon of the destination.
    ag->targetRef = path[npath - 1];
    dtVcopy(ag->targetPos, end);
    // With the target marked valid, no replan wanted and no request in the path queue, the crowd
    // follows this corridor without starting a search of its own.
    ag->targetState = DT_CROWDAGENT_TARGET_VALID;
    ag->targetReplan = false;
    ag->targetReplanTime = 0;
    ag->targetPathqRef = DT_PATHQ_INVALID;
    ag->topologyOptTime = 0;
    a.pathEnd_ = toVec(end);
    return true;
}

// Works out the crowd's parameters from the agent's present state. Unusable values are also
// overwritten in the agent itself, with one warning per agent: if speed and radius are both bad,
// both are replaced but only speed is reported.
dtCrowdAgentParams NavigationService::Impl::paramsFor(NavAgent& a) {
    auto sane = [&](float& v, float fallback, const char* name) {
        if (std::isfinite(v) && v >= 0) return;
        if (!a.warnedBadValues_) {
            Log::warning("Navigation agent {}: {} = {} is not usable; using {}", a.object().name, name, v, fallback);
            a.warnedBadValues_ = true;
        }
        v = fallback;
    };
    sane(a.speed, 3.5f, "speed");
    sane(a.acceleration, 8.0f, "acceleration");
    sane(a.angularSpeed, 120.0f, "angularSpeed");
    sane(a.stoppingDistance, 0.0f, "stoppingDistance");
    sane(a.radius, 0.5f, "radius");
    sane(a.height, 2.0f, "height");

    dtCrowdAgentParams p{};
    p.radius = std::max(a.radius, 0.01f);
    p.height = std::max(a.height, 0.01f);
    p.maxAcceleration = a.acceleration;
    p.collisionQueryRange = p.radius * 6.0f;
    p.pathOptimizationRange = p.radius * 30.0f;
    p.separationWeight = 2.0f;
    p.obstacleAvoidanceType = a.far_ ? 1 : 0;
    p.queryFilterType = 0;
    p.userData = &a;
    // Holding sets the top speed to zero instead of dropping the path, so a stopped agent can go
    // on along the same corridor.
    const bool hold = a.stopped_ || a.arrived_ || !a.hasDestination_ || !a.planned_;
    float maxSpeed = hold ? 0.0f : a.speed;
    if (!hold && a.endInView_ && !a.truncated_ && a.stoppingDistance > 0) {
        // Brakes so that it comes to rest at the stopping distance, not past it.
        float left = std::max(a.remainingKnown_ - a.stoppingDistance, 0.0f);
        // This is the speed from which the agent can still stop within the distance left. With an
        // acceleration of 8 and 0.25 to go it is 2, plus 0.1. The extra keeps it creeping forward,
        // as the root alone would fade to nothing before the arrival distance is reached.
        maxSpeed = std::min(maxSpeed, std::sqrt(2.0f * a.acceleration * left) + 0.1f);
    }
    p.maxSpeed = maxSpeed;
    // Paths come whole from a full search, so the per-frame visibility shortcut adds little
    // for its cost; the slower topology tidy-up still runs.
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_TOPO | DT_CROWD_SEPARATION;
    // Avoidance keeps a radius from the mesh's edges, which already keep a radius from walls:
    // near the end of its path it would never reach a point by a wall, so it goes straight.
    const bool finalApproach = a.endInView_ && !a.truncated_ && a.remainingKnown_ < p.radius * 2 + 0.5f;
    // With a radius of 0.5, avoidance ends once less than 1.5 of the path is left.
    if (!hold && !finalApproach) p.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
    return p;
}

// Expects an agent that is in the crowd. The two ranges are not compared because they follow from
// the radius, and the fields left over are the same on each call.
void NavigationService::Impl::syncParams(NavAgent& a) {
    const dtCrowdAgent* ag = crowd->getAgent(a.crowdIndex_);
    dtCrowdAgentParams p = paramsFor(a);
    const dtCrowdAgentParams& q = ag->params;
    if (p.radius != q.radius || p.height != q.height || p.maxAcceleration != q.maxAcceleration ||
        p.maxSpeed != q.maxSpeed || p.updateFlags != q.updateFlags ||
        p.obstacleAvoidanceType != q.obstacleAvoidanceType) {
        crowd->updateAgentParameters(a.crowdIndex_, &p);
    }
}

// Adds up to three parts: the way to the last corner in view, the tail from there to the
// corridor's end and, for a truncated path, the straight line on to the destination. With 6 in
// view and a tail of 20 that makes 26 before the straight line. The result is an estimate while
// truncated. The scratch buffer is shared, so calls must not overlap.
float NavigationService::Impl::fullRemaining(const NavAgent& a) const {
    const dtCrowdAgent* ag = crowdAgent(a);
    if (!ag || !query) return 0;
    const float extra = a.truncated_ ? Vec3::distance(toVec(ag->corridor.getTarget()), a.destination_) : 0.0f;
    const dtPolyRef* path = ag->corridor.getPath();
    const int npath = ag->corridor.getPathCount();
    float* verts = cornerBuffer.data();
    int n = 0;
    // Game code asks every frame; the part of the path beyond the corners in view hardly
    // changes until another corner comes into view, so that part is measured once per corner.
    if (ag->ncorners > 0) {
        const float* last = &ag->cornerVerts[(ag->ncorners - 1) * 3];
        if (a.tailValid_ && dtVdistSqr(last, a.tailFrom_) < 1e-6f) return a.remainingKnown_ + a.tailLength_ + extra;
        int k = 0;
        while (k < npath && path[k] != ag->cornerPolys[ag->ncorners - 1]) ++k;
        // Detour needs the polygon list to begin at the start point's polygon, so the ones already
        // passed are skipped. If the last corner is the path's end, its polygon reference is 0, no
        // polygon matches and the whole path is measured from the agent below.
        if (k < npath && dtStatusSucceed(query->findStraightPath(last, ag->corridor.getTarget(), path + k, npath - k,
                                                                 verts, nullptr, nullptr, &n, kMaxPath))) {
            a.tailLength_ = polylineLength(last, verts, n);
            dtVcopy(a.tailFrom_, last);
            a.tailValid_ = true;
            return a.remainingKnown_ + a.tailLength_ + extra;
        }
    }
    if (dtStatusFailed(query->findStraightPath(ag->npos, ag->corridor.getTarget(), path, npath, verts, nullptr, nullptr,
                                               &n, kMaxPath))) {
        return dtVdist(ag->npos, ag->corridor.getTarget()) + extra;
    }
    return polylineLength(ag->npos, verts, n) + extra;
}

// Copies the result of a step to the scene object, then decides whether the agent has arrived. dt
// must be the time this agent was stepped over, because it limits the turn: an angular speed of
// 120 over 0.25 seconds allows 30.
void NavigationService::Impl::writeBack(NavAgent& a, float dt) {
    const dtCrowdAgent* ag = crowd->getAgent(a.crowdIndex_);
    if (!ag || ag->state != DT_CROWDAGENT_STATE_WALKING) return;
    SceneObject& o = a.object();
    Vec3 at;
    // Far agents reuse the last measured gap between mesh and ground, which saves a height lookup.
    // Near agents measure it anew on each call.
    if (a.far_ && a.groundOffsetKnown_) {
        at = {ag->npos[0], ag->npos[1] + a.groundOffset_, ag->npos[2]};
    } else {
        at = groundAt(ag->npos);
        a.groundOffset_ = at.y - ag->npos[1];
        a.groundOffsetKnown_ = true;
    }
    Vec3 v = toVec(ag->vel);
    // Below a speed of 0.1 on the ground plane the agent keeps its facing, since the direction of
    // so small a velocity is mostly jitter.
    if (a.updateRotation && !a.stopped_ && v.x * v.x + v.z * v.z > 0.01f) {
        Quat face = Quat::lookRotation(Vec3{v.x, 0, v.z});
        o.setPositionAndRotation(at, Quat::rotateTowards(o.rotation(), face, a.angularSpeed * dt));
    } else {
        o.setPosition(at);
    }
    a.lastWritten_ = o.position();
    a.remainingFrame_ = -1;
    if (!a.planned_ || ag->targetState != DT_CROWDAGENT_TARGET_VALID) {
        a.endInView_ = false;
        return;
    }
    const int n = ag->ncorners;
    // With no corners ahead the agent is taken to be at the end of its corridor, and the straight
    // distance is all that is left.
    if (n == 0) {
        a.endInView_ = true;
        a.remainingKnown_ = dtVdist(ag->npos, ag->corridor.getTarget());
    } else {
        a.endInView_ = (ag->cornerFlags[n - 1] & DT_STRAIGHTPATH_END) != 0;
        a.remainingKnown_ = polylineLength(ag->npos, ag->cornerVerts, n);
    }
    if (a.truncated_) {
        a.endInView_ = false;
        // The end of a truncated path is not the destination, so arrival is not judged here.
        // Instead the next stretch is requested while up to 15 polygons remain.
        if (ag->corridor.getPathCount() < 16) queueRequest(a);
        return;
    }
    // Between the two limits the state stays as it was. With a stopping distance of 1 the agent
    // arrives at 1.05 and sets off again only beyond 1.3, so a light push does not set it walking.
    // For a partial path the distance is to the reachable end.
    if (!a.endInView_) {
        a.arrived_ = false;
    } else if (!a.arrived_ && a.remainingKnown_ <= a.stoppingDistance + kArrivalSlack) {
        a.arrived_ = true;
    } else if (a.arrived_ && a.remainingKnown_ > a.stoppingDistance + kArrivalLeave) {
        a.arrived_ = false;
    }
}

// ---------------------------------------------------------------- service

NavigationService::NavigationService(NavBuildSettings settings, std::filesystem::path cacheDir)
    : impl_(std::make_unique<Impl>()) {
    impl_->settings = sanitized(settings);
    impl_->cacheDirOverride = std::move(cacheDir);
}

// Defined here, where Impl is a complete type, because unique_ptr needs that to delete it.
NavigationService::~NavigationService() = default;

const NavBuildInfo& NavigationService::lastBuild() const { return impl_->info; }
const NavBuildSettings& NavigationService::settings() const { return impl_->settings; }
// The mesh in use is not rebuilt and keeps its old shape until the next build, but nearest,
// groundAt and addToCrowd read the new values at once.
void NavigationService::setSettings(const NavBuildSettings& settings) { impl_->settings = sanitized(settings); }
bool NavigationService::hasNavigation() const { return impl_->mesh != nullptr; }
// At least one search a frame, or queued requests would wait for good.
void NavigationService::setPathSearchesPerFrame(int count) { impl_->pathBudget = std::max(1, count); }
int NavigationService::activeAgentCount() const { return impl_->inCrowd; }

// An unusable distance keeps the one in force, while the interval is clamped: 0 becomes 1, which
// steps far agents on every frame.
void NavigationService::setCrowdDetail(const CrowdDetail& detail) {
    CrowdDetail d = detail;
    if (!std::isfinite(d.nearDistance) || d.nearDistance < 0) {
        Log::warning("Crowd detail: near distance {} is not usable; keeping {}", d.nearDistance,
                     impl_->detail.nearDistance);
        d.nearDistance = impl_->detail.nearDistance;
    }
    d.farInterval = std::clamp(d.farInterval, 1, 60);
    impl_->detail = d;
}
const CrowdDetail& NavigationService::crowdDetail() const { return impl_->detail; }
// A fixed point and a source replace each other, so whichever was set last counts. With no point,
// sortByDetail treats all agents as near.
void NavigationService::setDetailCentre(std::optional<Vec3> point) {
    impl_->detailPoint = point;
    impl_->detailSource = nullptr;
}
void NavigationService::setDetailCentreSource(std::function<std::optional<Vec3>()> source) {
    impl_->detailSource = std::move(source);
    impl_->detailPoint.reset();
}
int NavigationService::farAgentCount() const { return impl_->farCount; }

void NavigationService::clear() {
    impl_->destroyMesh();
    impl_->info = {};
}

// Looks for the mesh by hash in memory, then on disk, and builds it only if both miss. On failure
// the old mesh is gone too, and the agents stay registered but stand still.
bool NavigationService::build(World& world) {
    Impl& im = *impl_;
    auto t0 = std::chrono::steady_clock::now();
    nav::BuildInput input = nav::gatherInput(world, im.settings);
    const uint64_t hash = nav::hashInput(input, im.settings);
    NavBuildInfo info;
    info.inputTriangles = input.triangleCount();
    info.inputHash = hash;

    std::shared_ptr<const nav::MeshBlobs> blobs;
    for (const auto& e : im.memoryCache) {
        if (e.hash == hash) {
            blobs = e.mesh;
            info.source = NavMeshSource::MemoryCache;
        }
    }
    const std::filesystem::path dir = im.cacheDir(world);
    // The hash is padded to 16 hex digits, so 0x1a gives navmesh-000000000000001a.bin.
    // pruneCacheDir recognises files by this prefix and extension, so the two must change
    // together.
    if (!dir.empty()) info.cacheFile = dir / fmt::format("navmesh-{:016x}.bin", hash);
    if (!blobs && !info.cacheFile.empty() && !input.tris.empty()) {
        std::vector<unsigned char> bytes;
        if (readFile(info.cacheFile, bytes)) {
            auto loaded = std::make_shared<nav::MeshBlobs>();
            std::string why;
            // The blobs are taken over only after the whole file has been accepted, so a half-read
            // mesh is not used; a rejected file just leads to a new build.
            if (nav::deserializeMesh(bytes, hash, *loaded, why)) {
                blobs = loaded;
                info.source = NavMeshSource::DiskCache;
            } else {
                Log::warning("Navigation cache {} is unusable ({}); building the mesh again", info.cacheFile.string(),
                             why);
            }
        }
    }
    if (!blobs) {
        auto built = std::make_shared<nav::MeshBlobs>();
        if (!nav::buildTiles(input, im.settings, *built)) {
            // The earlier mesh belongs to other geometry, so it is dropped rather than kept for
            // agents to walk on.
            im.destroyMesh();
            info.cacheFile.clear();
            im.info = info;
            if (!im.agents.empty()) Log::warning("{} navigation agents will stand still", im.agents.size());
            return false;
        }
        blobs = built;
        info.source = NavMeshSource::Built;
        if (!info.cacheFile.empty()) {
            if (writeFileAtomically(info.cacheFile, nav::serializeMesh(*built, hash))) {
                pruneCacheDir(dir);
            } else {
                Log::warning("Navigation cache {} could not be written; the mesh is kept in memory only",
                             info.cacheFile.string());
            }
        }
    }
    if (info.source != NavMeshSource::MemoryCache) {
        // The oldest entry makes way when a fifth is added, and a hit does not move an entry back.
        // The local pointer keeps the mesh alive whatever is erased.
        im.memoryCache.push_back({hash, blobs});
        if (im.memoryCache.size() > kMemoryCacheEntries) im.memoryCache.erase(im.memoryCache.begin());
    }
    if (!im.instantiate(*blobs)) {
        im.info = {};
        return false;
    }
    info.tiles = static_cast<int>(blobs->tiles.size());
    info.polygons = blobs->polygons;
    info.milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    im.info = info;
    // The order matters: instantiate clears the heights, so they are built after it, and adding
    // agents needs them to set the objects on the ground.
    im.heights.build(input, im.settings.agentMaxSlope);
    for (size_t i = 0; i < im.agents.size(); ++i) im.addToCrowd(*im.agents[i], true);
    return true;
}

// Both mesh caches are kept, so coming back to a scene with the same geometry can skip the tile
// build.
void NavigationService::sceneUnloaded(World&) {
    impl_->destroyMesh();
    impl_->info = {};
}

void NavigationService::sceneLoaded(World& world) {
    if (world.findComponentOfType<NavSurface>()) {
        build(world);
    } else if (!impl_->agents.empty()) {
        Log::warning("The scene has navigation agents but no walkable surfaces; they will stand still");
    }
}

// The order of steps lets a change take effect in the same frame. Moved agents are placed first
// because that can queue a request, requests are served next because a planned agent gets its
// speed back, and only then are parameters passed on and the crowd stepped.
void NavigationService::afterUpdate(World& world) {
    Impl& im = *impl_;
    ++im.frame;
    world.frameStats().agents = im.inCrowd;
    if (!im.crowd) return;
    const float dt = world.time().deltaTime;

    // Agents moved by game code since the last frame are taken where they were put; those
    // that could not be placed try again once they move.
    for (size_t i = 0; i < im.agents.size(); ++i) {
        NavAgent& a = *im.agents[i];
        Vec3 now = a.object().position();
        // The limit is on the squared distance, so a move counts from about 0.001.
        if ((now - a.lastWritten_).lengthSquared() > 1e-6f) {
            im.warpAgent(a, now, true);
        }
    }
    int budget = im.pathBudget;
    // Only full searches use up the budget: with a budget of 2 and three long searches queued, the
    // third waits for the next frame, while dropped requests and slid path ends in front of it
    // cost nothing.
    while (!im.requests.empty() && budget > 0) {
        NavAgent* a = im.requests.front();
        im.requests.pop_front();
        a->requestQueued_ = false;
        if (!a->hasDestination_ || a->crowdIndex_ < 0) continue;
        if (im.plan(*a)) --budget;
    }
    if (!im.sortByDetail()) {
        // All agents are stepped together here, so no time may build up for far ones; otherwise
        // the first far step later would cover time they have already walked.
        std::fill(im.farElapsed.begin(), im.farElapsed.end(), 0.0f);
        for (NavAgent* a : im.agents) {
            if (a->crowdIndex_ >= 0) im.syncParams(*a);
        }
        if (dt <= 0) return;
        im.crowd->update(dt, nullptr);
        for (NavAgent* a : im.agents) {
            if (a->crowdIndex_ >= 0) im.writeBack(*a, dt);
        }
        return;
    }
    // Near agents step as they would alone; the far ones take turns, one slot a frame, each
    // stepped over the time since its slot last was.
    const auto interval = static_cast<uint32_t>(std::max(1, im.detail.farInterval));
    // With an interval of 4, the agent numbered 6 belongs to slot 2 and is stepped on frames 2, 6
    // and 10, each time over the time of four frames.
    const auto slot = static_cast<uint32_t>(im.frame % interval);
    im.farElapsed.resize(interval, 0.0f);
    if (dt > 0) {
        for (float& e : im.farElapsed) e += dt;
    }
    // Read before the slot is set back to zero below. When no time passes the function returns
    // before that reset, so what has built up is not lost.
    const float farDt = im.farElapsed[slot];
    im.farStepped.clear();
    for (NavAgent* a : im.agents) {
        if (a->crowdIndex_ < 0) continue;
        if (!a->far_) {
            im.syncParams(*a);
        } else if (a->detailSlot_ % interval == slot) {
            im.syncParams(*a);
            im.farStepped.push_back(a);
        }
    }
    if (dt <= 0) return;
    im.farElapsed[slot] = 0;
    im.stepCrowd(dt, [](const NavAgent& a) { return !a.far_; });
    for (NavAgent* a : im.agents) {
        if (a->crowdIndex_ >= 0 && !a->far_) im.writeBack(*a, dt);
    }
    if (im.farStepped.empty() || farDt <= 0) return;
    im.stepCrowd(farDt, [slot, interval](const NavAgent& a) { return a.far_ && a.detailSlot_ % interval == slot; });
    for (NavAgent* a : im.farStepped) {
        if (a->crowdIndex_ >= 0) im.writeBack(*a, farDt);
    }
}

// Marks each agent as near or far by its distance on the ground plane, ignoring height, and
// returns whether any is far. Without a usable centre all are near, and afterUpdate takes its
// simpler way with a single step.
bool NavigationService::Impl::sortByDetail() {
    farCount = 0;
    std::optional<Vec3> centre = detailSource ? detailSource() : detailPoint;
    const float nearDistance = detail.nearDistance;
    if (!centre || !centre->isFinite() || !std::isfinite(nearDistance) || nearDistance < 0) {
        for (NavAgent* a : agents) a->far_ = false;
        return false;
    }
    // A little slack either way, so that an agent on the line does not flicker between levels.
    const float comeNear = nearDistance * nearDistance;
    const float goFar = (nearDistance + 2.0f) * (nearDistance + 2.0f);
    for (NavAgent* a : agents) {
        const dtCrowdAgent* ag = crowdAgent(*a);
        if (!ag) {
            a->far_ = false;
            continue;
        }
        const float dx = ag->npos[0] - centre->x, dz = ag->npos[2] - centre->z;
        const float d2 = dx * dx + dz * dz;
        // With a near distance of 40, an agent turns far beyond 42 and near again at 40 or less;
        // in between it stays what it was.
        a->far_ = a->far_ ? d2 > comeNear : d2 > goFar;
        farCount += a->far_ ? 1 : 0;
    }
    return farCount > 0;
}

// Steps only the agents that take accepts. The crowd's update works on active agents alone, so a
// hidden one neither moves nor counts as a neighbour during that step.
template <class Take>
void NavigationService::Impl::stepCrowd(float dt, Take take) {
    // Agents left out are hidden for this one step only, so no one else can be given their
    // crowd slots in between.
    std::vector<dtCrowdAgent*>& hidden = hiddenScratch;
    hidden.clear();
    for (NavAgent* a : agents) {
        if (a->crowdIndex_ < 0 || take(*a)) continue;
        dtCrowdAgent* ag = crowd->getEditableAgent(a->crowdIndex_);
        if (ag && ag->active) {
            ag->active = false;
            hidden.push_back(ag);
        }
    }
    // Skipped when all agents in the crowd are hidden, as there would be nobody to move.
    if (static_cast<int>(hidden.size()) < inCrowd) crowd->update(dt, nullptr);
    for (dtCrowdAgent* ag : hidden) ag->active = true;
}

std::optional<Vec3> NavigationService::nearestPoint(Vec3 point, float maxDistance) const {
    // Written as a negated comparison so that a NaN distance is refused along with zero and
    // negative ones.
    if (!impl_->query || !point.isFinite() || !(maxDistance > 0)) return std::nullopt;
    float p[3], e[3] = {maxDistance, maxDistance, maxDistance}, out[3];
    toFloats(point, p);
    dtPolyRef ref = 0;
    if (dtStatusFailed(impl_->query->findNearestPoly(p, e, &impl_->filter, &ref, out)) || !ref) return std::nullopt;
    // Detour answers for any polygon whose bounds touch the box, which may lie farther off.
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(out[i] - p[i]) > maxDistance) return std::nullopt;
    }
    return toVec(out);
}

// Both ends are first moved to the mesh, so the first point may differ from the one given, and
// heights are those of the mesh, not of the real ground. An empty result means there is no mesh, a
// bad position or no path. It shares the query and path buffer with plan, so the two must not run
// at the same time.
std::vector<Vec3> NavigationService::findPath(Vec3 from, Vec3 to) const {
    const Impl& im = *impl_;
    std::vector<Vec3> out;
    if (!im.query || !from.isFinite() || !to.isFinite()) return out;
    float a[3], b[3], sa[3], sb[3];
    toFloats(from, a);
    toFloats(to, b);
    dtPolyRef ra = 0, rb = 0;
    if (!im.nearest(a, ra, sa) || !im.nearest(b, rb, sb)) return out;
    dtPolyRef* path = im.pathBuffer.data();
    int npath = 0;
    if (dtStatusFailed(im.query->findPath(ra, rb, sa, sb, &im.filter, path, &npath, kSearchPath)) || npath == 0)
        return out;
    float end[3];
    dtVcopy(end, sb);
    // If the goal was not reached, the path ends at the point of the last polygon closest to it. A
    // caller that has to know must compare the last point with its goal.
    if (path[npath - 1] != rb) im.query->closestPointOnPoly(path[npath - 1], sb, end, nullptr);
    std::vector<float> verts(static_cast<size_t>(kSearchPath) * 3);
    int n = 0;
    im.query->findStraightPath(sa, end, path, npath, verts.data(), nullptr, nullptr, &n, kSearchPath);
    for (int i = 0; i < n; ++i) out.push_back(toVec(&verts[static_cast<size_t>(i) * 3]));
    return out;
}

}  // namespace engine
