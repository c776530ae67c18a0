/*
 * Caches the first camera's planes, position and direction for the distance and angle queries.
 * Those queries read the cache, not the camera, so their answers are as fresh as the last
 * UpdateCamerasInfo.
 */
#include "frame/RQ_Game_Camera.h"

#include <stdexcept>

#include "library/RQ_Zelqa_Help.h"
#include "platform/render/Camera.h"
#include "players/RQ_Game_VR.h"
#include "players/RQ_InputControl.h"

void RQ_Game_Camera::UpdateCamerasInfo() {
    if (!firstCam.IsLive()) firstCam = GetCamByIndex(0);
    eng::Camera* cam = firstCam.IsLive() ? firstCam.get() : nullptr;
    // With no live camera the last known facts stay in use.
    if (!cam) return;
    RQ_Zelqa_Help::FrustumPlanes(cam, cameraPlanes.data());
    firstCamPos = cam->transform()->position();
    firstCamDir = cam->transform()->forward();
}

eng::Camera* RQ_Game_Camera::GetCamByIndex(int index) {
    if (index != 0) throw std::runtime_error("Imp cam index > 0");
    for (const auto& r : RQ_InputControl::inputs) {
        RQ_InputControl* in = r.get();
        if (!in || in->IsDestroyed()) continue;
        if (in->viewCamera.IsLive()) return in->viewCamera.get();
    }
    return nullptr;
}

float RQ_Game_Camera::GetMinDist(eng::Vec3 p) { return eng::Vec3::Distance(firstCamPos, p); }

float RQ_Game_Camera::GetDot01(eng::Vec3 p) {
    const eng::Vec3 d = p - firstCamPos;
    const float len = d.Magnitude();
    // A point at the camera has no direction; the zero vector avoids dividing by zero and yields
    // 0.5 below.
    const eng::Vec3 u = len > 0.00001f ? d / len : eng::Vec3{0, 0, 0};
    // Maps the cosine from -1..1 to 0..1, so a point directly to the side gives 0.5.
    return (eng::Vec3::Dot(u, firstCamDir) + 1) * 0.5f;
}

void RQ_Game_Camera::SetFovY_CheckVR(eng::Camera* cam, float fovY, bool isFirstPersion) {
    if (!cam) return;
    if (RQ_Game_VR::isVrNoVirtualScreen()) {
        cam->fieldOfView = 90;
        cam->nearClipPlane = 0.08f;
    } else {
        cam->fieldOfView = fovY;
        cam->nearClipPlane = isFirstPersion ? 0.08f : 0.2f;
    }
    cam->farClipPlane = 800;
}
