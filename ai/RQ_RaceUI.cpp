/*
 * Shows one player's race state from values pushed in through setters. OnCreate leaves the object
 * inactive; Init then binds the player's input and pane and switches it on. The number setters
 * remember their last value and return early when it is unchanged, so texts are rebuilt only on a
 * change. The off-route counter also acts on the race, finishing the player once it passes 10.
 */
#include "ai/RQ_RaceUI.h"

#include "ai/RQ_Race.h"
#include "frame/RQ_SettingsValues.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "players/RQ_Control.h"
#include "players/RQ_Game_VR.h"
#include "players/RQ_InputControl.h"
#include "players/RQ_Touchs.h"

namespace {
void Show(const eng::Ref<eng::SceneObject>& o, bool on) {
    if (eng::SceneObject* s = o.get()) s->SetActive(on);
}
}  // namespace

void RQ_RaceUI::OnCreate() {
    Show(aimRoot, false);
    // Read before SetFireTo rescales the bar, because this size stands for 100 live. It is static,
    // so all HUDs share it.
    if (eng::ui::RectTransform* bar = aimPanel.get()) baseSize = bar->sizeDelta();
    Show(Back2RaceRoot, false);
    UpShowGui();
    canvas = object()->GetComponent<eng::ui::Canvas>();
    RQ_Game_VR::ApplyNoZTestMat(transform());
    object()->SetActive(false);
}

void RQ_RaceUI::Init(RQ_InputControl* in) {
    input = in;
    object()->SetActive(true);
    imgRoot = in ? in->rectUI() : nullptr;
}

void RQ_RaceUI::OnUpdate() {
    RQ_Game_VR::UpToVr(canvas.get());
    if (needHide > 0) {
        // SetFireTo sets 2: the next update lowers it to 1, and the one after hides the marker.
        // Repeated calls keep it visible.
        if (needHide == 1) Show(aimRoot, false);
        --needHide;
    }
    eng::SceneObject* group = PosLapsRoot.get();
    eng::ui::RectTransform* r = group ? group->GetComponent<eng::ui::RectTransform>() : nullptr;
    if (!r) return;
    if (RQ_Touchs::instanceCount <= 0) {
        r->SetAnchoredPosition({0, 0});
        return;
    }
    const float k = r->transform()->localScale().x;
    const eng::ui::RectTransform* pane = imgRoot.get();
    const float h = pane ? pane->size().y : 0.0f;
    // The offset follows the group's own scale: with k 0.5 and a pane 600 high it is (-50, 550).
    r->SetAnchoredPosition({-100 * k, h - 100 * k});
}

void RQ_RaceUI::SetLaps(int laps, int of) {
    if (laps == oldLaps) return;
    oldLaps = laps;
    if (eng::ui::Text* t = Laps.get()) t->text = PairText(laps, of);
}

void RQ_RaceUI::SetPos(int pos, int of) {
    if (pos == oldPos) return;
    oldPos = pos;
    if (eng::ui::Text* t = Position.get()) t->text = PairText(pos, of);
}

void RQ_RaceUI::SetOutOfRaceTime(int w) {
    if (w == outOfRaceTime_) return;
    outOfRaceTime_ = w;
    // A w of 3 shows 7 and 10 shows 0; at 0 or above 10 the group is hidden.
    Show(Back2RaceRoot, w >= 1 && w <= 10);
    if (eng::ui::Text* t = Back2RaceTxt.get()) t->text = std::to_string(10 - w);
    if (w > 10)
        if (RQ_Race* race = RQ_Race::me.get(); race && !race->IsDestroyed()) race->Finish(input.get(), false);
}

void RQ_RaceUI::SetFireTo(RQ_Control* target) {
    if (!target) return;
    Show(aimRoot, true);
    needHide = 2;
    if (eng::ui::RectTransform* a = aim.get())
        if (const RQ_InputControl* in = input.get()) {
            const eng::Vec3 p = in->WorldToScreenPointScreen(target->transform()->position());
            a->SetAnchoredPosition({p.x, p.y});
        }
    if (eng::ui::RectTransform* bar = aimPanel.get())
        bar->SetSizeDelta({baseSize.x * float(target->live()) / 100, baseSize.y});
}

void RQ_RaceUI::UpShowGui() {
    if (!RQ_SettingsValues::me) return;
    if (eng::SceneObject* o = PosLapsRoot.get()) o->SetActive(RQ_SettingsValues::me->user->showGui->isTrue());
}

QV_COMPONENT(RQ_RaceUI);
