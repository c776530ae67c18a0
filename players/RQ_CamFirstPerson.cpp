#include "players/RQ_CamFirstPerson.h"

// Without a followed person (and its head) there is no view to compute or place.
void RQ_CamFirstPerson::Apply(eng::Vec3, eng::Quat, RQ_Control*, bool) {}

void RQ_CamFirstPerson::turn(float, float, bool) {}

void RQ_CamFirstPerson::PlaceCamera() {}

QV_COMPONENT(RQ_CamFirstPerson);
