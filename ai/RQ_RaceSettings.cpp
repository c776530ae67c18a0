/*
 * Holds the scene's race templates and plays the start and finish animations from them in the
 * players' panes. The static entry points work through the single live instance and clone a
 * template under each pane concerned. Where nothing can be played they call the callbacks
 * directly, so a race does not wait for an animation that never comes.
 */
#include "ai/RQ_RaceSettings.h"

#include "ai/RQ_RaceAnim.h"
#include "ai/RQ_RaceUI.h"
#include "platform/animation/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/render/Material.h"
#include "platform/ui/RectTransform.h"
#include "players/RQ_InputControl.h"
#include "players/RQ_SplitScreen.h"

void RQ_RaceSettings::OnCreate() {
    // A second instance removes its own object and leaves the registered one in place.
    if (me.IsLive() && me.get() != this) {
        object()->world()->Destroy(object());
        return;
    }
    me = this;
    Calls().Add("ShowRaceOverEvent", [this] { ShowRaceOverEvent(); });
}

void RQ_RaceSettings::OnDestroy() {
    // A rejected duplicate is destroyed too and must not clear the live instance.
    if (me.get() == this) me = nullptr;
}

namespace {

// The animation template cloned under the player's pane, or null (with the reason logged).
RQ_RaceAnim* CloneFor(const eng::Ref<RQ_RaceAnim>& tmpl, RQ_InputControl* in, const char* what) {
    RQ_RaceAnim* t = tmpl.get();
    eng::ui::RectTransform* pane = in ? in->rectUI() : nullptr;
    // A missing template is logged, while a missing pane gives null without a message.
    if (!t || !pane) {
        if (!t) eng::Log::Error(std::string("RaceSettings: no ") + what + " animation template");
        return nullptr;
    }
    eng::World* w = pane->object()->world();
    eng::SceneObject* clone = w->Clone(t->object(), pane->transform());
    return clone ? clone->GetComponent<RQ_RaceAnim>() : nullptr;
}

}  // namespace

void RQ_RaceSettings::PlayStart(std::function<void()> startLoad, std::function<void(RQ_InputControl*)> animEnd) {
    RQ_RaceSettings* s = me.get();
    RQ_SplitScreen* split = RQ_SplitScreen::me.get();
    const int count = split ? split->count() : 0;
    for (int i = 0; i < count; ++i) {
        RQ_InputControl* in = RQ_SplitScreen::GetUserInputByIndex(i);
        RQ_RaceAnim* anim = s ? CloneFor(s->startRace, in, "start") : nullptr;
        if (!anim) continue;
        // Every pane gets the same callbacks, so they run once per animation and the receiver has
        // to tolerate repeats.
        anim->StartLoadCallBack = startLoad;
        anim->FinishAnimCallBack = animEnd;
        // Only the first pane keeps its sound, otherwise split-screen players would hear the same
        // audio several times over.
        if (i > 0)
            for (eng::AudioSource* a : anim->object()->GetComponentsInChildren<eng::AudioSource>(true)) a->SetEnabled(false);
    }
    // Without a pane to play in (or without the template) the race still loads and begins.
    if (count == 0 || !s || !s->startRace) {
        // Loading must come first: the second call releases the racers that the first one creates.
        if (startLoad) startLoad();
        if (animEnd) animEnd(nullptr);
    }
}

void RQ_RaceSettings::FinishAnim(bool won, RQ_InputControl* input, std::function<void(RQ_InputControl*)> animEnd) {
    RQ_RaceSettings* s = me.get();
    RQ_RaceAnim* anim = s ? CloneFor(s->finishRace, input, "finish") : nullptr;
    if (!anim) {
        // No animation to wait for: the player leaves the race at once.
        if (animEnd) animEnd(input);
        return;
    }
    anim->input = input;
    anim->FinishAnimCallBack = animEnd;
    // The animator tells the results apart by sign: 1 for a win, -1 for a loss.
    if (eng::Animator* a = anim->object()->GetComponent<eng::Animator>()) a->SetInteger("isWon", won ? 1 : -1);
    // Looked up by the name registered in OnCreate; the delay is in milliseconds.
    s->Invoke("ShowRaceOverEvent", 5000);
}

QV_COMPONENT(RQ_RaceSettings);
