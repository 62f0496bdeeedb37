#pragma once
// An agent that walks its object over the navigation mesh. It moves the object (its height
// follows the mesh) and turns it toward its motion at `angularSpeed`; agents keep clear of
// each other. Its NavigationService must exist before the agent is enabled.
//
// How the agent answers the in-between cases:
// - A destination may be set at any time: before the mesh exists, while disabled or while
//   stopped. It is kept and followed once the agent can move (a stopped agent plans the path
//   but does not move until setStopped(false)).
// - A destination off the mesh leads to the nearest point of the mesh; one that cannot be
//   reached leads to the reachable point closest to it (isPathPartial()).
// - Until its path is planned, pathPending() is true and remainingDistance() is +infinity.
// - On arrival (within stoppingDistance of the end of its path) the agent stands; it keeps
//   the path, so hasPath() stays true until resetPath() or a new destination.
// - Disabling the agent (or deactivating its object) takes it out of the crowd; enabling it
//   puts it back where its object is then, with its destination and stopped flag kept.
// - An agent placed off the mesh, or moved off it by game code, is put on the nearest point
//   of the mesh with a warning. Moving the object by hand is a warp.

#include <cstdint>

#include "engine/core/object.h"

namespace engine {

class NavigationService;

class NavAgent : public Component {
public:
    float speed = 3.5f;           // units per second
    float acceleration = 8.0f;    // units per second squared
    float angularSpeed = 120.0f;  // degrees per second
    float stoppingDistance = 0;   // stops this far (along the path) from the end
    float radius = 0.5f;
    float height = 2.0f;
    bool updateRotation = true;  // false: game code turns the object itself

    // False (and ignored) for a non-finite point.
    bool setDestination(Vec3 target);
    // The destination asked for (not the reachable end of a partial path).
    Vec3 destination() const { return destination_; }
    void setStopped(bool stopped);
    bool isStopped() const { return stopped_; }
    bool pathPending() const;
    bool hasPath() const;
    bool isPathPartial() const;
    // Along the path to its end; +infinity while the path is pending, 0 without a path.
    float remainingDistance() const;
    Vec3 velocity() const;
    // Forgets the destination; the agent slows to a halt where it is.
    void resetPath();
    // Moves the agent (and its object) to the mesh point nearest `position`, keeping its
    // destination. False when no mesh is near.
    bool warp(Vec3 position);
    // In the crowd, moving on the mesh.
    bool isOnNavMesh() const;

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    friend class NavigationService;

    NavigationService* service_ = nullptr;
    Vec3 destination_{};
    Vec3 pathEnd_{};
    Vec3 lastWritten_{};
    int crowdIndex_ = -1;
    int registryIndex_ = -1;
    mutable int64_t remainingFrame_ = -1;
    mutable float remainingCache_ = 0;
    float remainingKnown_ = 0;      // along the corners the crowd has in view
    mutable float tailLength_ = 0;  // from the farthest corner in view to the end
    mutable float tailFrom_[3] = {0, 0, 0};
    mutable bool tailValid_ = false;
    bool endInView_ = false;  // the path's end is among those corners
    bool hasDestination_ = false;
    bool requestQueued_ = false;
    bool planned_ = false;
    bool partial_ = false;
    bool truncated_ = false;
    bool arrived_ = false;
    bool stopped_ = false;
    bool placementFailed_ = false;
    bool warnedMissingService_ = false;
    bool warnedBadValues_ = false;
    // Crowd level of detail.
    bool far_ = false;
    bool groundOffsetKnown_ = false;
    float groundOffset_ = 0;  // feet below (or above) the mesh point, last measured near
    uint32_t detailSlot_ = 0;  // which of the far frames steps it
};

}  // namespace engine
