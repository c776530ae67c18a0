/*
 * Copies the shared material at the start, gives the copy a random texture and puts it in the
 * renderer slots that used the original. A later ChangeView only retextures the copy, so the
 * renderers need no second pass.
 */
#include "characters/RQ_PlayerMaterial.h"

#include "frame/RQ_mRandom.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Texture.h"

void RQ_PlayerMaterial::OnStart() {
    if (!mat) return;
    // Texturing mat itself would change everyone who uses it.
    usedMatreial = std::make_shared<eng::Material>(*mat);
    ChangeView();
    ChangeDefMatToNewOnAll();
}

void RQ_PlayerMaterial::ChangeView() {
    if (!textures.empty()) texture = textures[size_t(RQ_mRandom::Range(0, int(textures.size())))];
    Apply();
}

void RQ_PlayerMaterial::ChangeDefMatToNewOnAll() {
    if (!mat || !usedMatreial) return;
    for (eng::MeshRenderer* r : object()->GetComponentsInChildren<eng::MeshRenderer>(true))
        for (auto& m : r->sharedMaterials)
            if (m == mat) m = usedMatreial;
}

void RQ_PlayerMaterial::Apply() {
    if (usedMatreial && texture) usedMatreial->SetMainTexture(texture);
}

QV_COMPONENT(RQ_PlayerMaterial);
