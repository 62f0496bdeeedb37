/*
 * Holds what game code asks of one agent and passes it to the navigation service, which owns the
 * crowd. Requests are stored in the agent's own fields first, so they survive while there is no
 * service or crowd slot. Queries combine those fields with the live crowd agent. The service
 * pointer is set only between enabling and disabling, and the other methods test it before use.
 */
#include "engine/nav/nav_agent.h"

#include <limits>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/nav/nav_internal.h"

namespace engine {

void NavAgent::onEnable() {
    service_ = world().service<NavigationService>();
    if (!service_) {
        if (!warnedMissingService_) {
            Log::warning("Navigation agent {} finds no navigation service; it will not move", object().name);
            warnedMissingService_ = true;
        }
        return;
    }
    service_->impl_->registerAgent(*this);
}

// Clearing the pointer makes a second call harmless, which onDestroy relies on when the agent was
// already disabled.
void NavAgent::onDisable() {
    if (service_) service_->impl_->unregisterAgent(*this);
    service_ = nullptr;
}

void NavAgent::onDestroy() { onDisable(); }

bool NavAgent::setDestination(Vec3 target) {
    if (!target.isFinite()) {
        Log::warning("Navigation agent {}: destination ({}, {}, {}) is not a point; ignored", object().name, target.x,
                     target.y, target.z);
        return false;
    }
    // Game code often renews the same destination every frame; that must not cost a search.
    if (hasDestination_ && planned_ && target == destination_) return true;
    destination_ = target;
    hasDestination_ = true;
    // Without a crowd slot there is nothing to queue; clearing planned_ makes the path count as
    // pending.
    if (service_ && crowdIndex_ >= 0) {
        service_->impl_->queueRequest(*this);
    } else {
        planned_ = false;
    }
    return true;
}

void NavAgent::setStopped(bool stopped) { stopped_ = stopped; }

bool NavAgent::pathPending() const { return hasDestination_ && !planned_; }

bool NavAgent::hasPath() const {
    if (!planned_ || !service_) return false;
    const dtCrowdAgent* ag = service_->impl_->crowdAgent(*this);
    return ag && ag->targetState == DT_CROWDAGENT_TARGET_VALID;
}

bool NavAgent::isPathPartial() const { return partial_ && hasPath(); }

float NavAgent::remainingDistance() const {
    if (pathPending()) return std::numeric_limits<float>::infinity();
    if (!hasPath()) return 0;
    // With the path's end in view the stored length is already complete. Otherwise the full length
    // is worked out at most once per service frame, however often game code asks.
    if (endInView_) return remainingKnown_;
    const auto& im = *service_->impl_;
    if (remainingFrame_ != im.frame) {
        remainingCache_ = im.fullRemaining(*this);
        remainingFrame_ = im.frame;
    }
    return remainingCache_;
}

Vec3 NavAgent::velocity() const {
    if (!service_) return {};
    const dtCrowdAgent* ag = service_->impl_->crowdAgent(*this);
    return ag ? Vec3{ag->vel[0], ag->vel[1], ag->vel[2]} : Vec3{};
}

void NavAgent::resetPath() {
    hasDestination_ = false;
    if (service_) {
        service_->impl_->resetAgentPath(*this);
    } else {
        planned_ = false;
        partial_ = false;
        truncated_ = false;
        arrived_ = false;
        endInView_ = false;
    }
}

bool NavAgent::warp(Vec3 position) {
    if (!position.isFinite()) {
        Log::warning("Navigation agent {}: warp to a non-finite point ignored", object().name);
        return false;
    }
    if (!service_ || !service_->impl_->crowd) {
        object().setPosition(position);
        // Reads the position back from the object instead of keeping the argument. The result is
        // false although the object has moved, because no mesh point was involved.
        lastWritten_ = object().position();
        return false;
    }
    return service_->impl_->warpAgent(*this, position, true);
}

bool NavAgent::isOnNavMesh() const { return service_ && crowdIndex_ >= 0; }

}  // namespace engine
