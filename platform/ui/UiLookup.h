#pragma once
// The UI's walks ask every frame which of an object's components is its canvas, its rectangle or
// a graphic. These answer like GetComponent<T> and dynamic_cast do, from what each component type
// is, worked out once per type: a failed dynamic_cast compares type names, and a HUD asks
// hundreds of them a frame. Game thread only.
#include "platform/core/Object.h"

namespace eng::ui {

class Canvas;
class Graphic;
class RectTransform;

// The first live component of the object that is one (GetComponent<T>).
Canvas* FindCanvas(const SceneObject* o);
RectTransform* FindRect(const SceneObject* o);
// The component as a graphic, or null (dynamic_cast<Graphic*>).
Graphic* AsGraphic(Component* c);

}  // namespace eng::ui
