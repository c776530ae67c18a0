#pragma once
// Base of every actor an input can drive (cars, people on foot). Keeps the global list of live
// controls, the link to the driving input, the seating of one control inside another, health and
// kill bookkeeping, the carried weapons with the selected one, and a cache of the rigid body's
// state refreshed once per physics step.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "players/RQ_ImpactHandler.h"
#include "players/RQ_InputControl.h"
#include "vehicles/RQ_CarLines2D.h"
#include "characters/RQ_Weapone.h"

namespace eng {
class Body;
}

class RQ_Cam;
class RQ_CarControl;
class RQ_ControlTriggers;

class RQ_Control : public RQ_ImpactHandler, public RQ_InputControl::IEvent {
public:
    eng::Ref<RQ_Weapone> selectWeapone;  // the selected weapon; null = none
    // Every control that exists, in creation order.
    static inline std::vector<eng::Ref<RQ_Control>> controls;
    std::vector<eng::Ref<RQ_Weapone>> weapones;
    eng::Ref<RQ_InputControl> input;  // written only by RQ_InputControl::SetCurrent
    eng::Ref<RQ_Control> parent_control;
    std::vector<eng::Ref<RQ_Control>> child_controls;
    eng::Ref<eng::Body> body;
    int32_t kill_count = 0;
    int32_t dead_count = 0;
    eng::Ref<RQ_Control> to_fire;
    eng::Ref<RQ_Control> who_kill;
    eng::Ref<RQ_Control> from_killed;
    float ang = 0;  // cars: steering as a fraction of the maximum angle, -1..1
    RQ_CarLines2D bbox;
    RQ_CarLines2D bbox_h;
    RQ_CarLines2D temp_bbox;
    RQ_CarLines2D temp_offset_bbox;
    eng::Quat body_rot;
    eng::Vec3 body_pos;
    eng::Vec3 body_dir;
    eng::Vec3 body_linear;    // in the control's own axes
    eng::Vec3 body_linearW;   // world axes, m/s
    eng::Vec3 body_angularW;  // world axes, rad/s
    float linM = 0;
    float angM = 0;
    float angry_level = 0.5f;
    eng::Ref<RQ_ControlTriggers> triggers;
    bool isLocked = false;
    float distToCam = 0;
    float timeChangeBodySleep = 0;
    float lastCollisionSound = 0;
    bool isBodySleep = false;
    int32_t _live = 85;
    float timeLiveZero = 0;

    RQ_Control();
    ~RQ_Control() override = default;

    // Listener interface (start, end and change of an input action).
    void EventButStart(RQ_InputControl::But but, RQ_InputControl* in) override;
    void EventButEnd(RQ_InputControl::But but, RQ_InputControl* in) override;
    void EventButChange(RQ_InputControl::But but, RQ_InputControl* in) override;

    // Called by RQ_InputControl::SetCurrent after the hand-over.
    virtual void SetInputState(RQ_InputControl* newInput);
    virtual bool isConllisionValid();
    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;
    virtual void SetParentControl(RQ_Control* newParent);
    virtual bool ParentSayNeedExit();
    // Called when the body drops below the water's fall-down height.
    virtual void ContolFallDown();
    virtual bool ParentAskCanIUseControl();
    // Steer-to-point request; cars and people override it.
    virtual void SetMoveToPoint(bool enable, eng::Vec3 point, float deadZoneDeg);
    void OnFixedStep() override;
    void OnUpdate() override;
    virtual bool MinusLive(eng::Vec3 pos, float amount, RQ_Control* creator);
    virtual void ExitFromParent();
    void OnLateUpdate() override;
    virtual bool GetCanKill();
    virtual void CheckWeapone(RQ_InputControl::But but, bool isStart);
    virtual void WakeUpBody();
    virtual void SetSelectWeapone(RQ_Weapone* w);
    // Called by the camera rig while it rebuilds its slots for this control.
    virtual void InitCameras(RQ_Cam* cam);

    // Health.
    int32_t live() const { return _live; }
    void SetLive(int32_t v);
    bool AddLive(int32_t amount);
    void AddKill(RQ_Control* victim);
    // The health after losing amount (cut toward zero), held within the integer range; false for
    // an amount that is no finite number, which changes nothing.
    static bool LiveAfterLoss(int32_t live, float amount, int32_t& after);

    bool isInputFromUser() const;
    bool isInputFromAI() const;
    bool isParentInputFromUser() const;
    RQ_CarControl* ToCar();
    RQ_Weapone* GetWeapone(RQ_Weapone::Type t) const;
    std::string GetName() const;
    bool Intersection(RQ_Control* other) const;
    void UpdateBBOX() {}
    void StartBodyFreeze(float) {}

    // Body-state cache, once per physics step (and after moving the body by hand).
    void UpBodyInfo();
    eng::Vec3 GetBodyVelocityAtPointW(eng::Vec3 p) const;
    eng::Vec3 GetBodyVelocityAtPoint(eng::Vec3 local) const;
    void CheckBodySleep();
};
