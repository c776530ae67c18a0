/*
 * Arms racers as they drive through a trigger volume. The first player to enter opens the zone
 * with an effect, and each racer that passes, computer-driven or not, receives a target picker and
 * has its weapon mounts created. The opened flag is static, so all zones share it.
 */
#include "ai/RQ_RaceFireZone.h"

#include "ai/RQ_AI.h"
#include "characters/RQ_CarToFire.h"
#include "characters/RQ_WeaponeSetup.h"
#include "frame/RQ_CachParticles.h"
#include "platform/physics/Collider.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Particles.h"
#include "players/RQ_Control.h"
#include "players/RQ_InputControl.h"

void RQ_RaceFireZone::OnCreate() { isOpened = false; }

void RQ_RaceFireZone::OnTriggerEnter(eng::Collider* other) {
    if (!other || !enabled() || !other->attachedBody()) return;
    RQ_Control* c = other->object()->GetComponent<RQ_Control>();
    RQ_InputControl* in = c ? c->input.get() : nullptr;
    RQ_AI* slot = in ? in->ai.get() : nullptr;
    // Vehicles without a racing driver are ignored.
    if (!slot || !slot->isAiRacing()) return;
    if (!isOpened && c->isInputFromUser()) {
        if (eng::ParticleSystem* fx = TakeParticles.get())
            if (RQ_CachParticles* pool = RQ_CachParticles::me()) pool->PlayAll(transform(), fx);
        // Only the mesh is hidden; the trigger keeps working for the racers behind.
        if (eng::MeshRenderer* r = object()->GetComponent<eng::MeshRenderer>()) r->SetEnabled(false);
        isOpened = true;
    }
    // A racer coming round again keeps its existing picker.
    if (!c->object()->GetComponent<RQ_CarToFire>()) c->object()->AddComponent<RQ_CarToFire>();
    for (RQ_WeaponeSetup* mount : c->object()->GetComponentsInChildren<RQ_WeaponeSetup>()) mount->Create();
}

QV_COMPONENT(RQ_RaceFireZone);
