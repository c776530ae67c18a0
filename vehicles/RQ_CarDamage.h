#pragma once
// The damage hub of a car, on the car root beside the controller. Everything that hurts the body
// comes in here (contacts, rockets, explosions): the hit is taken into car space, every damage
// listener hears of it (hinged parts, lamps, windows), and the body deformer starts a dent.
// Health is not kept here: the controller takes it off on its own.
#include <memory>
#include <vector>

#include "platform/core/Fields.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "vehicles/RQ_CarDamageMeshs.h"
#include "vehicles/RQ_FixIt.h"

namespace eng {
struct Collision;
class Transform;
}  // namespace eng

class RQ_CarControl;

class RQ_CarDamage : public RQ_FixIt {
public:
    using CarDamageType = RQ_CarDamageMeshs::CarDamageType;

    // A damage listener: told of every hit (Damage), then of the dent it started (Deform; the
    // outside point is zero when no dent started).
    class IPoint {
    public:
        virtual ~IPoint() = default;
        virtual void Damage(eng::Vec3 pos, eng::Vec3 local_pos, eng::Vec3 dir, float value, CarDamageType type) = 0;
        virtual void Deform(eng::Vec3 local_pos, float value, eng::Vec3 point_to_dir, eng::Vec3 coll_dir) = 0;
    };

    // A transform of the car pushed in by dents near it.
    class Node : public IPoint {
    public:
        eng::Ref<eng::Transform> node;
        float val_color = 0;  // damage gathered at the node

        // Joins the car's hub when both the transform and the hub exist.
        Node(RQ_CarControl* car, eng::Transform* setNode);
        ~Node() override;
        Node(const Node&) = delete;
        Node& operator=(const Node&) = delete;
        void Damage(eng::Vec3, eng::Vec3, eng::Vec3, float, CarDamageType) override {}
        void Deform(eng::Vec3 local_pos, float value, eng::Vec3 point_to_dir, eng::Vec3 coll_dir) override;

    private:
        eng::Ref<RQ_CarDamage> hub_;
    };

    eng::Color32 delMe_UsedColor;
    float timeChangeColor = 0;
    eng::Ref<RQ_CarControl> car;
    std::vector<IPoint*> points;  // listeners, in the order they joined
    std::unique_ptr<RQ_CarDamageMeshs> damage_meshs = std::make_unique<RQ_CarDamageMeshs>();
    bool is_enable = true;
    bool isDrawDebug = false;

    static void Describe(eng::Fields& f) {
        RQ_FixIt::Describe(f);
        f.Add("isDrawDebug", &RQ_CarDamage::isDrawDebug);
    }

    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnContactEnter(const eng::Collision& c) override { NewCollision(c); }
    void OnContactStay(const eng::Collision& c) override { NewCollision(c); }

    // Contact damage: strengths above 250 hurt by the excess.
    void NewCollision(const eng::Collision& c);
    // A rocket hit at a world point; normal is any direction along the hit.
    void Roket(eng::Vec3 pos, eng::Vec3 normal);
    // An explosion centred at a world point.
    void Mine(eng::Vec3 pos);
    void Fix() override;

    void SetEnable(bool set) { is_enable = set; }
    bool GetEnable() const { return is_enable; }
    // False while the car's armour shell is on.
    bool GetCanDifform() const;
    // The car-space point of a world point; normal is turned into car space, pointing into the car.
    eng::Vec3 ToLocalPos(eng::Vec3& normal, eng::Vec3 pos) const;
    void CallPoints(eng::Vec3 pos, eng::Vec3 local_pos, eng::Vec3 dir, float value, CarDamageType type);
    void CallDeform(eng::Vec3 local_pos, float value, eng::Vec3 point_to_dir, eng::Vec3 dir);
    void DestroySelf() { damage_meshs->DestroySelf(); }
    // Debug colour: new random bytes at most once a second (game clock).
    eng::Color32 GetColor();

    // Listener registration (each listener joins at its creation and leaves when it goes).
    void AddPoint(IPoint* p);
    void RemovePoint(IPoint* p);

private:
    // Listeners, the dent, then the dent's listeners: the order every hit runs in.
    void Hit(eng::Vec3 pos, eng::Vec3 local, eng::Vec3 dir, float value, CarDamageType type);
    template <class F>
    void EachPoint(F&& fn);
    std::vector<IPoint*> snapshot_;
    int calling_ = 0;
};
