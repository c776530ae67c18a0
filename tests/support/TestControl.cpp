/*
 * Moves the object straight from its input, without physics. Each fixed step turns it, moves it
 * along the new heading and refreshes the cached pose and speeds before the camera reads them. The
 * button handlers record an event first and then pass it to the base class.
 */
#include "support/TestControl.h"

#include "platform/core/Time.h"

namespace eng::test {

void TestControl::OnFixedStep() {
    using But = RQ_InputControl::But;
    RQ_InputControl* in = input.get();
    const float dt = Time::FixedStep();
    // Without an input both values are 0: the object stands still, but its cache is still
    // refreshed.
    const float drive = in ? in->GetVal(But::Car_Gaz) - in->GetVal(But::Car_Tormoz) : 0;
    const float steer = in ? in->GetVal(But::Car_Right) - in->GetVal(But::Car_Left) : 0;
    Transform* t = transform();
    // Turning about the world's up axis comes first, so the velocity below uses the new heading.
    t->SetRotation(Quat::AngleAxis(steer * turnSpeed * dt, Vec3::Up()) * t->rotation());
    velocity = t->forward() * (drive * speed);
    t->SetPosition(t->position() + velocity * dt);
    body_pos = t->position();
    body_rot = t->rotation();
    body_dir = body_rot * Vec3::Forward();
    body_linearW = velocity;
    body_linear = Quat::Inverse(body_rot) * velocity;
    linM = velocity.Magnitude();
    if (in) in->ApplyCam(body_pos, body_rot);
}

void TestControl::EventButStart(RQ_InputControl::But but, RQ_InputControl* in) {
    events.push_back({Ev::Start, but, in->GetVal(but)});
    RQ_Control::EventButStart(but, in);
}

void TestControl::EventButEnd(RQ_InputControl::But but, RQ_InputControl* in) {
    events.push_back({Ev::End, but, in->GetVal(but)});
    RQ_Control::EventButEnd(but, in);
}

void TestControl::EventButChange(RQ_InputControl::But but, RQ_InputControl* in) {
    events.push_back({Ev::Change, but, in->GetVal(but)});
    RQ_Control::EventButChange(but, in);
}

// Unlike the button handlers, this does not call the base version.
void TestControl::SetInputState(RQ_InputControl* in) {
    ++inputStates;
    lastInputState = in;
}

}  // namespace eng::test
