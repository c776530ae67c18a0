/*
 * Projects an actor's box onto the ground and tests the outline for overlap; Update must run after
 * the pose or offsets change, since the tests read stored corners.
 */
#include "vehicles/RQ_CarLines2D.h"

#include "players/RQ_Control.h"

RQ_CarLines2D::RQ_CarLines2D(RQ_Control* c) : car(c) {}

void RQ_CarLines2D::Update() {
    RQ_Control* c = car.get();
    if (!c) return;
    eng::Vec3 centre = c->body_pos;
    // At 20 m/s, a mul_linear of 0.5 moves the centre 10 m ahead.
    if (mul_linear > 0) centre += c->body_linearW * mul_linear;
    const eng::Quat q = c->body_rot;
    const float w = 1.3f + offset_w;
    const float h = 2.4f + offset_h;
    // Height is dropped after the full rotation, so a pitched car gets a shorter footprint.
    auto corner = [&](float x, float z) {
        eng::Vec3 p = centre + q * eng::Vec3{x, 0, z};
        return eng::Vec2{p.x, p.z};
    };
    car_up_left = corner(-w, h);
    car_up_right = corner(w, h);
    car_back_left = corner(-w, -h);
    car_back_right = corner(w, -h);
    lines[0].Set(car_up_left, car_up_right);
    lines[1].Set(car_up_right, car_back_right);
    lines[2].Set(car_back_right, car_back_left);
    lines[3].Set(car_back_left, car_up_left);
    quad.Set(car_up_left, car_up_right, car_back_right, car_back_left);
}

// A footprint lying wholly inside the other crosses no edge and gives false.
bool RQ_CarLines2D::Intersection(const RQ_CarLines2D& to) const {
    for (const RQ_LineVector2& a : lines)
        for (const RQ_LineVector2& b : to.lines)
            if (a.intersection(b)) return true;
    return false;
}

bool RQ_CarLines2D::Intersection(eng::Vec3 point) const { return quad.Intersection({point.x, point.z}); }
