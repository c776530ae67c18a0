#pragma once
// Ray queries against the physics world and explosions. Every ray query asks for all hits along
// the ray into one shared buffer and picks the nearest hit that passes its own skip rules; the
// buffers and the impact record are shared, so copy results out before the next query and never
// start an explosion from inside an impact handler.
#include <array>

#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/physics/Physics.h"
#include "players/RQ_ImpactHandler.h"

namespace eng {
class Body;
class Collider;
class Transform;
}  // namespace eng

class RQ_Control;

class RQ_Game_Physics {
public:
    static inline std::array<eng::RaycastHit, 256> rayCach{};
    static inline std::array<eng::Collider*, 256> collidersCach{};
    // Layer numbers, looked up by name on first use.
    static inline int Wheels_Ignore = -1;
    static inline int carLayer = -1;
    static inline int carRespaumLayer = -1;
    static inline int layerRayCast = -1;
    static inline RQ_ImpactHandler::Data data{};

    // Each returns true when a hit was accepted and writes hit only then.
    static bool RaycastWheel(const eng::Ray& ray, eng::RaycastHit& hit, float maxDist, const eng::Body* carBody);
    static bool RaycastShot(const eng::Ray& ray, eng::RaycastHit& hit, float maxDist, const eng::Body* ourBody);
    static bool CamRayCast(const eng::Ray& ray, eng::RaycastHit& hit, float maxDist, const eng::Transform* ignoreTr,
                           const eng::Transform* ignoreTrParent);
    static bool RaycastNoTriggers(const eng::Ray& ray, eng::RaycastHit& hit, float maxDist);
    static bool RaycastNoTriggers(const eng::Ray& ray, eng::RaycastHit& hit, float maxDist, const eng::Body* selfBody);

    // An explosion of radius rad at pos credited to whoDidIt (may be null). A radius of 0 or less
    // does nothing.
    static void Explosion(eng::Vec3 pos, float rad, RQ_Control* whoDidIt);
    // The explosion push on one body.
    static void BodyImp(eng::Body* body, float imp, eng::Vec3 pos, float rad);
    // Jolts every local player's camera by its distance from pos.
    static void JorkCams(eng::Vec3 pos, float imp);

    static void InitLayers();

private:
    static inline bool layersReady_ = false;
    static inline bool inExplosion_ = false;
    // The colliders of the explosion in progress by handle: a handler may destroy any of them.
    static inline std::array<eng::Ref<eng::Collider>, 256> explosionColliders_{};
};
