#pragma once
// Hooks that hear of a component destroyed on its own, while its object stays: a facility that
// caches one of an object's components (a renderer its mesh filter) learns at once that the
// object's lookups no longer find it. Components destroyed with their object are not reported.
namespace eng {

class Component;

using LoneDestroyHook = void (*)(Component*);
// Registers a hook (at most four; false when none is left).
bool AddLoneDestroyHook(LoneDestroyHook hook);

}  // namespace eng
