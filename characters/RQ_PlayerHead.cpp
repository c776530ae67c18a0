/*
 * Finds the person's head and spine bones and switches the head between its real materials and the
 * empty one. Hiding stores the material lists in wasMats and showing writes them back, so the two
 * have to alternate, which isHeadVisible ensures.
 */
#include "characters/RQ_PlayerHead.h"

#include <algorithm>

#include "characters/RQ_PlayerControl.h"
#include "frame/Quorvane.h"
#include "platform/animation/Animator.h"
#include "platform/render/MeshRenderer.h"

void RQ_PlayerHead::OnStart() { FindBones(); }

void RQ_PlayerHead::FindBones() {
    player = object()->GetComponentInParent<RQ_PlayerControl>();
    RQ_PlayerControl* p = player.get();
    eng::Animator* a = p ? p->animator.get() : object()->GetComponentInChildren<eng::Animator>(true);
    headTr = a ? a->GetBoneTransform(eng::HumanBone::Head) : nullptr;
    SpineTr = a ? a->GetBoneTransform(eng::HumanBone::Spine) : nullptr;
}

bool RQ_PlayerHead::isExists(const std::shared_ptr<eng::Material>& m) const {
    return m && std::find(HideMaterials.begin(), HideMaterials.end(), m) != HideMaterials.end();
}

void RQ_PlayerHead::SetVisibleHead(bool visible) {
    // A second hide in a row must do nothing: it would store the already emptied lists over the
    // real ones.
    if (!visible && isHeadVisible) {
        Quorvane* root = Quorvane::me();
        // Without a scene root this stays null and the hidden slots are simply cleared.
        std::shared_ptr<eng::Material> empty = root ? root->materials.empty : nullptr;
        eng::SceneObject* owner = player ? player->object() : object();
        wasMats.clear();
        for (eng::MeshRenderer* r : owner->GetComponentsInChildren<eng::MeshRenderer>(true)) {
            wasMats.emplace_back(r, r->sharedMaterials);
            std::vector<std::shared_ptr<eng::Material>> mats = r->sharedMaterials;
            for (auto& m : mats)
                if (isExists(m)) m = empty;
            r->sharedMaterials = std::move(mats);
        }
    } else if (visible && !isHeadVisible) {
        // Renderers destroyed while the head was hidden are skipped.
        for (auto& [ref, mats] : wasMats)
            if (eng::MeshRenderer* r = ref.get()) r->sharedMaterials = mats;
        wasMats.clear();
    }
    isHeadVisible = visible;
}

QV_COMPONENT(RQ_PlayerHead);
