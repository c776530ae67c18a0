#pragma once
// Facts about the first local player's camera: its position, forward and frustum planes, and the
// distance from it that every level-of-detail, culling and spawning decision uses.
#include <array>

#include "platform/core/Handle.h"
#include "platform/core/Math.h"

namespace eng {
class Camera;
}

class RQ_Game_Camera {
public:
    // Left, right, bottom, top, near, far.
    static inline std::array<eng::Plane, 6> cameraPlanes{};
    static inline eng::Vec3 firstCamPos{0, 0, 0};
    static inline eng::Vec3 firstCamDir{0, 0, 0};
    static inline eng::Ref<eng::Camera> firstCam;

    // Latches the first camera when none is latched and refreshes the facts from it.
    static void UpdateCamerasInfo();
    // Only index 0: the view camera of the first input that has one (else null).
    static eng::Camera* GetCamByIndex(int index);
    // Distance from the first camera, metres.
    static float GetMinDist(eng::Vec3 p);
    // 1 straight ahead of the first camera, 0 straight behind.
    static float GetDot01(eng::Vec3 p);
    // Field of view and clip planes of a player camera (far plane 800).
    static void SetFovY_CheckVR(eng::Camera* cam, float fovY, bool isFirstPersion);
};
