#pragma once
// A hinged part of a car (door, bonnet, boot, bumper): a direct child of the car root at local
// position zero with its mesh modelled in car space, held by two hinge points given in car space.
// Hits near a hinge wear it down; with one hinge left the part dangles from it and swings with the
// car's motion; with none it falls off as a free physics object. A repair puts it back.
#include <cstdint>
#include <memory>

#include "library/RQ_Zelqa_Node.h"
#include "platform/core/Fields.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "vehicles/RQ_CarDamage.h"
#include "vehicles/RQ_FixIt.h"

class RQ_CarControl;

class RQ_CarDetail : public RQ_FixIt, public RQ_CarDamage::IPoint {
public:
    enum class Type : int32_t { None = 0, Hood = 1 };

    // One swing axis of a dangling part.
    struct Axis {
        bool use = false;
        eng::Vec2 ang_min_max;   // lower and upper angle limit, degrees
        eng::Vec3 vel_of;        // weights of the hinge velocity's components
        float speed_mul = 1;
        float ang_add = 0;       // degrees added to the result
        bool Inertion = false;   // pendulum mode (reacts to velocity changes)
        float last_vel = 0;
        float ang = 0;           // degrees
        float ang_speed = 0;     // radians per step (pendulum)
        eng::Vec3 last_vel3;

        static void Describe(eng::Fields& f);
        // The swing angle for this step, degrees, from the hinge velocity (car space) and the rest
        // direction.
        float GetAng(eng::Vec3 vel, eng::Vec3 r);
        // The two weighted components of dv the pendulum reacts to.
        eng::Vec2 GetCurVel(eng::Vec3 dv) const;
    };

    // One hinge.
    struct Point {
        float power = 3000;      // damage it takes before it breaks
        eng::Vec3 pos;           // car space
        Axis AxisX, AxisY, AxisZ;
        bool is_destroy = false;
        float destroy_val = 0;

        static void Describe(eng::Fields& f);
        void Init() {
            is_destroy = false;
            destroy_val = 0;
        }
    };

    // A fallen-off copy of a part, left in the world until it is far from the camera.
    class DetachedDetailCar : public eng::Component {
    public:
        int skipCount = 0;
        // Takes the part's pose, its mesh and renderer; adds a 10 kg body and a box collider.
        void Init(const RQ_CarDetail* part);
        void OnUpdate() override;
    };

    eng::Ref<RQ_CarControl> car;
    Type type = Type::None;
    Point first, second;
    std::unique_ptr<RQ_Zelqa_Node> node_global;
    std::unique_ptr<RQ_Zelqa_Node> node_local_offset;
    bool is_need_rotate = false;
    eng::Quat baseRot;
    bool isOnCar = true;

    static void Describe(eng::Fields& f) {
        RQ_FixIt::Describe(f);
        f.Add("type", &RQ_CarDetail::type);
        f.Add("first", &RQ_CarDetail::first);
        f.Add("second", &RQ_CarDetail::second);
    }

    RQ_CarDetail() = default;
    ~RQ_CarDetail() override;

    void OnCreate() override;
    void OnDestroy() override;
    void OnFixedStep() override;

    void Fix() override;
    void Damage(eng::Vec3 pos, eng::Vec3 local_pos, eng::Vec3 dir, float value,
                RQ_CarDamage::CarDamageType type) override;
    void Deform(eng::Vec3, float, eng::Vec3, eng::Vec3) override {}
    // The consequences of a broken hinge: dangle from the other one, or fall off.
    void DoGap();
    int CountFixed() const { return (first.is_destroy ? 0 : 1) + (second.is_destroy ? 0 : 1); }
    void ForceDetachFirst();
    void ForceDetachSecond();
    void SetStateNormal() { Fix(); }
    // One physics step of a dangling part.
    void Swing();

private:
    void DropNodes();
    eng::Ref<RQ_CarDamage> hub_;
};

QV_ENUM_NAMES(RQ_CarDetail::Type, "None", "Hood")
