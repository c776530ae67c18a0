/*
 * Passes the events of a start or finish animation on to optional callbacks set by whoever cloned
 * it, then removes the clone after the finish callback.
 */
#include "ai/RQ_RaceAnim.h"

#include "platform/core/World.h"
#include "platform/ui/Canvas.h"
#include "players/RQ_Game_VR.h"
#include "players/RQ_InputControl.h"

void RQ_RaceAnim::OnCreate() {
    canvas = object()->GetComponent<eng::ui::Canvas>();
    RQ_Game_VR::ApplyNoZTestMat(transform());
    // Registered by name so the animation's events can reach the methods.
    Calls().Add("StartLoadLevel", [this] { StartLoadLevel(); });
    Calls().Add("Finish", [this] { Finish(); });
}

void RQ_RaceAnim::OnUpdate() { RQ_Game_VR::UpToVr(canvas.get()); }

void RQ_RaceAnim::StartLoadLevel() {
    if (StartLoadCallBack) StartLoadCallBack();
}

void RQ_RaceAnim::Finish() {
    // The callback may end the race; the clone goes whatever happens there.
    const CallBackInput cb = FinishAnimCallBack;
    // The callback may already have destroyed this clone, so it is reached through the handle
    // afterwards.
    eng::Ref<RQ_RaceAnim> self(this);
    if (cb) cb(input.get());
    if (RQ_RaceAnim* me = self.get(); me && !me->IsDestroyed())
        if (eng::World* w = me->object()->world()) w->Destroy(me->object());
}

QV_COMPONENT(RQ_RaceAnim);
