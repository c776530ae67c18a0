#pragma once
// A local player's camera rig. It sits on the pane's camera holder "Camera Tr", keeps the camera
// slots of the followed body (chase slots behind it, fixed slots authored on a vehicle, first
// person), and is advanced once per physics step with the followed body's pose: chase with
// vertical lag, automatic yaw and slope pitch, look input, obstacle pull-in, blends when the
// followed body changes, shake, the freeze while the followed car is destroyed and the death
// camera. The result is written to the holder and the camera's field of view.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "library/RQ_Zelqa_Node.h"
#include "platform/core/Fields.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

class RQ_CamFirstPerson;
class RQ_Control;
class RQ_InputControl;

class RQ_Cam : public eng::Component {
public:
    // Slot kinds; also the object names of camera children of a vehicle.
    enum class Type : int32_t {
        Cam_BackHi = 0,
        Cam_BackLow = 1,
        Cam_Hood = 2,
        Bumper = 3,
        Cam_Wheel = 4,
        Cam_FirstPerson = 5,
        Count = 6,
    };

    // One camera slot of the followed body (shared: the rig and its callers keep references).
    struct Slot {
        eng::Vec3 pos;                       // in the followed body's frame
        eng::Quat rot;                       // in the body's frame
        Type type = Type::Cam_BackLow;
        bool is_statik = false;              // rigidly attached to the body, no chase behaviour
        float fovy = 60;                     // vertical field of view, degrees
    };

    // A snapshot of the written camera pose, the start of a blend.
    struct SwithControlData {
        RQ_Zelqa_Node::mTr tr;
        float fov_y = 0;
        bool is_pos = true;
        bool is_rot = true;
        float time = 0;  // game ms when taken; 0 = no blend running
        SwithControlData() { tr.Reset(); }
        SwithControlData Clone() const { return *this; }
    };

    // Owner input (found among the parents at creation) and the first-person view.
    eng::Ref<RQ_InputControl> input;
    eng::Ref<RQ_CamFirstPerson> FirstPerson;

    std::vector<std::shared_ptr<Slot>> slots;
    std::shared_ptr<Slot> cur_slot;
    int32_t current_slot = -1;
    eng::Vec3 cam_pos_node_pos;

    eng::Vec3 to_pos;
    eng::Quat to_rot;
    eng::Vec3 last_pos;
    eng::Vec3 speed_vec;
    float touch_speed_yaw = 0;
    float touch_speed_pitch = 0;
    float last_time_touch = 0;
    float alpha_touch = 0;
    float last_pitch = 0;
    bool is_auto_rotate_by_speed = true;
    bool is_auto_yaw_rotate = true;
    bool canRoateByMouse = true;

    eng::Vec3 curOffset;
    eng::Vec3 offsetA;
    eng::Vec3 offsetB;
    float setOffsetTime = -1;

    float jolt = 0;
    eng::Vec2 jolt_random;
    float cam_fov_y = 60;
    float use_fovy = 60;
    float rayCastOffset = 0;

    bool is_freeze = false;
    bool is_init_freeze = false;
    eng::Vec3 freeze_pos;
    eng::Quat freeze_quat;
    float freeze_init_fov = 0;
    float add_freeze_fov = 0;
    float last_use_freeze_time = 0;

    SwithControlData blend;
    float blend_time = 0;
    SwithControlData last_set_tr;

    // The rig's nodes: root (body position, chase yaw) > pitch > slot pose; world is the result.
    RQ_Zelqa_Node root_node;
    RQ_Zelqa_Node pitch_node;
    RQ_Zelqa_Node cam_pos_node;
    RQ_Zelqa_Node world;

    RQ_Cam() = default;
    void OnCreate() override;
    void OnDestroy() override;

    // One camera step with the followed body's pose (only the input's ApplyCam calls it).
    void Apply(eng::Vec3 bodyPos, eng::Quat bodyRot, RQ_Control* control, bool forcedRotation);
    // Look input in degrees per step (before the rig's own gain).
    void turn(float yawSpeed, float pitchSpeed, bool isJoy = false);
    // Rebuilds the slots for a newly driven body.
    void FromObject(RQ_Control* control);
    // The Camera action: the next existing slot type.
    void NextSlot();
    void SelectSlotByType(Type type);
    // A chase slot (people add theirs from InitCameras).
    void AddSlot(eng::Vec3 pos, eng::Quat rot, float fovy);
    void SetJolt(float val);
    // A blend from the last written pose to the live rig over lengthMs (0: no blend).
    void ApplyBlend(float lengthMs, bool isPos, bool isRot);
    void ResetBlend();
    // Starts a 1000 ms move of the extra camera offset toward v.
    void SetOffset(eng::Vec3 v);
    void ResetRotation(eng::Quat rot);
    eng::Quat GetCamDir();
    bool isFirstPerson() const;
    float pitch();
    void LateUpdateFromRagDoll();
    bool IsStatikCurSlot() const;

    // Fixed chase-slot geometry for a car from its collider bounds (local centre c, extents e).
    static void ChaseSlotsForBounds(eng::Vec3 c, eng::Vec3 e, eng::Vec3& lowPos, eng::Vec3& hiPos);

private:
    void ChaseStep(eng::Vec3 P, eng::Quat R, RQ_Control* control);
    void FreezeStep();
    void DeathStep(RQ_Control* control);
    void PullIn(RQ_Control* control);
    void ApplyToRealCam();
    void SelectSlot(int index);
    std::shared_ptr<Slot> FindSlot(Type type) const;
    void ClearSlots();
    bool deathFadeStarted_ = false;
};

QV_ENUM_NAMES(RQ_Cam::Type, "Cam_BackHi", "Cam_BackLow", "Cam_Hood", "Bumper", "Cam_Wheel", "Cam_FirstPerson",
              "Count")
