/*
 * Scans an object's component list in order for the first canvas or rectangle that is not
 * destroyed, and tests one component for being a graphic.
 */
#include "platform/ui/UiLookup.h"

#include "platform/core/ComponentAs.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

namespace eng::ui {

Canvas* FindCanvas(const SceneObject* o) {
    for (Component* c : o->components())
        if (Canvas* k = ComponentAs<Canvas>(c); k && !k->IsDestroyed()) return k;
    return nullptr;
}

RectTransform* FindRect(const SceneObject* o) {
    for (Component* c : o->components())
        if (RectTransform* r = ComponentAs<RectTransform>(c); r && !r->IsDestroyed()) return r;
    return nullptr;
}

// Makes no IsDestroyed test of its own, unlike the two searches above.
Graphic* AsGraphic(Component* c) { return ComponentAs<Graphic>(c); }

}  // namespace eng::ui
