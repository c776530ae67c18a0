/*
 * Runs one to four player panes, each with its own input object, canvas, camera and driven person
 * or car. Init fills the four slots and asks for one pane; SetCount stores the number and
 * UpResolution does the rest: it switches panes on or off (building a pane's objects on first
 * use), lays out their images, then sizes their render textures to match. OnUpdate repeats that
 * layout when the screen size changes and ticks the active panes, which retry making a player,
 * follow the camera setting and animate the fade and blood overlays. A pane count of zero means
 * Init has not run yet, and UpResolution does nothing until then.
 */
#include "players/RQ_SplitScreen.h"

#include <algorithm>
#include <cmath>

#include "ai/RQ_ControlArray.h"
#include "frame/Quorvane.h"
#include "frame/RQ_Platform.h"
#include "frame/RQ_Settings.h"
#include "frame/RQ_SettingsValues.h"
#include "library/RQ_AABB.h"
#include "library/RQ_Zelqa_Time.h"
#include "platform/audio/AudioListener.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/render/ImageEffects.h"
#include "platform/render/Material.h"
#include "platform/render/Screen.h"
#include "platform/render/Texture.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "ai/RQ_ControlArray.h"
#include "ai/RQ_SpawnPos.h"
#include "characters/RQ_PlayerControl.h"
#include "frame/RQ_mRandom.h"
#include "vehicles/RQ_RandomView.h"
#include "players/RQ_Control.h"
#include "players/RQ_Touchs.h"
#include "platform/ui/Sprite.h"
#include "ui/RQ_PopupMessage.h"
#include "vehicles/RQ_CarControl.h"
#include "players/RQ_Game_VR.h"
#include "players/RQ_InputControl.h"
#include "players/RQ_JoyStick.h"

using eng::Vec2;
using eng::Vec3;

// ---- layout ----

void RQ_SplitScreen::Align::Do(int c) { Do(c, RQ_Platform::isAndroid() || RQ_Platform::isOS()); }

// Works on rectangles only and touches no scene object; the caller copies the result to the
// images. Lower panes have a negative y: on a 1920x1080 screen with three panes, the third gets
// position (0, -540) and size 1920x540.
void RQ_SplitScreen::Align::Do(int c, bool isPhone) {
    for (size_t i = 0; i < splits.size(); ++i) {
        Rect& r = splits[i];
        // Slots without an image stay untouched here and in the set helper below, so they keep
        // whatever the Align was constructed with.
        if (!r.exists) continue;
        r.shown = int(i) < c;
        r.rotation = 0;
    }
    auto set = [&](int i, Vec2 pos, Vec2 size, float rot = 0) {
        Rect& r = splits[size_t(i)];
        if (!r.exists) return;
        r.pos = pos;
        r.size = size;
        r.rotation = rot;
    };
    set(0, {0, 0}, {w, h});
    // Width and height trade places because the panes are turned by a quarter: on a 2400x1000
    // screen each pane is 1000 wide and 1200 high, and both hang from x = 1200, one at the top
    // edge and one at the bottom.
    if (c == 2 && isPhone) {
        // The players face each other across the device.
        set(0, {w / 2, 0}, {h, w / 2}, -90);
        set(1, {w / 2, -h}, {h, w / 2}, 90);
        // Leaving here keeps the ordinary two-pane stack at the end of the method from overwriting
        // these rectangles.
        return;
    }
    if (c == 4) {
        set(0, {0, 0}, {w / 2, h / 2});
        set(1, {w / 2, 0}, {w / 2, h / 2});
        set(2, {0, -h / 2}, {w / 2, h / 2});
        set(3, {w / 2, -h / 2}, {w / 2, h / 2});
    } else if (c == 3) {
        set(0, {0, 0}, {w / 2, h / 2});
        set(1, {w / 2, 0}, {w / 2, h / 2});
        set(2, {0, -h / 2}, {w, h / 2});
    } else if (c == 2) {
        set(0, {0, 0}, {w, h / 2});
        set(1, {0, -h / 2}, {w, h / 2});
    }
}

// ---- the singleton ----

void RQ_SplitScreen::OnCreate() {
    // A second instance removes its whole scene object, not just the component, and returns before
    // it can replace the registered one.
    if (me.IsLive() && me.get() != this) {
        object()->world()->Destroy(object());
        return;
    }
    me = this;
    // A scale near zero is taken as unset. CreateCamera gives this transform to the camera holder,
    // where such a scale would collapse everything under it.
    if (defCamTr.scale.Magnitude() < 0.1f) defCamTr.Reset();
    mainCamera = eng::Camera::main();
}

// Only the registered instance clears the pointer; a duplicate being destroyed must not unregister
// the live one.
void RQ_SplitScreen::OnDestroy() {
    if (me.get() == this) me = nullptr;
}

// Repeated calls do nothing, since the count stays between 1 and 4 once set. The items must exist
// before SetCount, because UpResolution skips empty slots.
void RQ_SplitScreen::Init() {
    if (count_ != 0) return;
    if (!mainCamera) mainCamera = eng::Camera::main();
    for (int i = 0; i < 4; ++i)
        if (!items[size_t(i)]) items[size_t(i)] = std::make_shared<Item>(i);
    SetCount(1);
}

void RQ_SplitScreen::SetCount(int32_t c) {
    // Out-of-range requests are corrected rather than refused: 0 becomes 1 and 7 becomes 4.
    c = std::clamp(c, 1, 4);
    count_ = c;
    UpResolution();
}

RQ_SplitScreen::Item* RQ_SplitScreen::ItemAt(int i) const {
    if (i < 0 || i >= 4) return nullptr;
    return items[size_t(i)].get();
}

// Three passes whose order matters: enabling a pane may create its image, the layout needs to know
// which images exist, and the texture sizes are read from the rectangles the layout has set.
void RQ_SplitScreen::UpResolution() {
    if (count_ == 0) return;
    Align align(float(eng::Screen::width()), float(eng::Screen::height()));
    for (int i = 0; i < 4; ++i) {
        Item* it = items[size_t(i)].get();
        if (!it) continue;
        // Runs for all four slots, not just the active ones, so that going from four panes to two
        // also switches off the last two.
        it->SetEnable(i < count_, count_);
        if (it->img) align.splits[size_t(i)].exists = true;
    }
    align.Do(count_);
    for (int i = 0; i < 4; ++i) {
        Item* it = items[size_t(i)].get();
        if (!it) continue;
        eng::ui::RawImage* img = it->img.get();
        const Rect& r = align.splits[size_t(i)];
        if (!img || !r.exists) continue;
        eng::ui::RectTransform* rt = eng::ui::RectTransform::Of(img->object());
        rt->SetAnchoredPosition(r.pos);
        rt->SetSizeDelta(r.size);
        img->transform()->SetLocalRotation(eng::Quat::AngleAxis(r.rotation, Vec3::Forward()));
        img->object()->SetActive(r.shown);
    }
    // Must come after the size deltas are applied, because the item's UpResolution takes its pixel
    // size from the image rectangle.
    for (int i = 0; i < count_; ++i)
        if (Item* it = items[size_t(i)].get()) it->UpResolution();
}

void RQ_SplitScreen::OnUpdate() {
    int sw = eng::Screen::width(), sh = eng::Screen::height();
    if (sw != w || sh != h) {
        w = sw;
        h = sh;
        UpResolution();
    }
    for (int i = 0; i < count_; ++i)
        if (Item* it = items[size_t(i)].get()) it->Update();
    // The main camera's object is active only while the second-camera setting is on; the
    // comparison avoids setting a state it already has.
    if (eng::Camera* mc = mainCamera.get()) {
        bool on = RQ_Settings::isUseSecondCamera();
        if (mc->object()->activeSelf() != on) mc->object()->SetActive(on);
    }
}

// The index counts panes in use, not slots: if slot 0 is unused, n = 0 gives the input of slot 1.
// Returns null when fewer than n + 1 panes are in use.
RQ_InputControl* RQ_SplitScreen::GetUserInputByIndex(int n) {
    RQ_SplitScreen* s = me.get();
    if (!s || n < 0) return nullptr;
    int k = 0;
    for (const auto& it : s->items) {
        if (!it || !it->isUsed()) continue;
        if (k == n) return it->inputControl.get();
        ++k;
    }
    return nullptr;
}

// Tests only whether a pane camera's position lies inside the box, not whether its view crosses
// it. Disabled panes are ignored.
bool RQ_SplitScreen::isCamIntersect(const RQ_AABB& box) {
    RQ_SplitScreen* s = me.get();
    if (!s) return false;
    for (const auto& it : s->items) {
        if (!it || !it->isEnabled) continue;
        eng::Camera* cam = it->cam.get();
        if (cam && box.contains(cam->transform()->position())) return true;
    }
    return false;
}

// Remembers the source camera for panes created later, which read it in SetEnable, and updates the
// panes in use at once. Passing null only forgets the source; the panes keep the lookup texture
// they already have.
void RQ_SplitScreen::SetCameraSettingFrom(eng::Camera* cam) {
    if (camSettingFrom.get() == cam) return;
    camSettingFrom = cam;
    if (RQ_SplitScreen* s = me.get())
        for (const auto& it : s->items)
            if (it && it->isUsed()) it->UpCamSettingFrom();
}

// ---- a pane ----

RQ_SplitScreen::Item::~Item() = default;

bool RQ_SplitScreen::Item::isUsed() const {
    eng::ui::RawImage* i = img.get();
    return isEnabled && i && i->object()->activeSelf();
}

eng::Camera* RQ_SplitScreen::Item::GetViewCamera() const { return cam.get(); }

// The size is that of the unrotated rectangle, so a turned phone pane reports the screen height as
// its width. Without an image the pane counts as the whole screen.
Vec2 RQ_SplitScreen::Item::PaneSize() const {
    if (eng::ui::RawImage* i = img.get()) return eng::ui::RectTransform::Of(i->object())->size();
    return Vec2(float(eng::Screen::width()), float(eng::Screen::height()));
}

// Builds the pane the first time it is enabled and afterwards only toggles it, so a pane that
// returns keeps its input, canvas, camera and player. The parameter n is the total number of
// panes, which decides how the devices are shared.
void RQ_SplitScreen::Item::SetEnable(bool on, int n) {
    if (on) {
        // The input object comes first because the canvas and the camera holder are both parented
        // to it. If no player can be made yet, Update tries again each frame.
        if (!inputControl) {
            eng::World* w = eng::World::Current();
            eng::SceneObject* obj = w->CreateObject("UserInput [" + std::to_string(index + 1) + "]");
            RQ_InputControl* in = obj->AddComponent<RQ_InputControl>();
            inputControl = in;
            CreateUI();
            CreateCamera();
            if (RQ_SplitScreen* s = me.get()) in->SetSplitItem(s->items[size_t(index)]);
            if (canNowCreateControl()) CreatePlayer();
            UpCamSettingFrom();
            UpResolution();
        }
        isEnabled = true;
        if (RQ_InputControl* in = inputControl.get()) {
            in->object()->SetActive(true);
            UpInputFrom(n);
        }
    } else {
        isEnabled = false;
        if (RQ_InputControl* in = inputControl.get()) {
            in->object()->SetActive(false);
            // Both device flags are dropped with the pane; UpInputFrom sets them again when it is
            // re-enabled.
            in->isInputKeyBoard = false;
            in->isJoyInput = false;
        }
    }
}

// Pane 0 has the keyboard. A lone pane also reads all pads together, which is what a null
// inputFromJoy means; with more panes, pane i gets pad i - 1 alone. With three panes and one pad,
// pane 1 gets that pad, pane 2 gets none and pane 0 stays on the keyboard.
void RQ_SplitScreen::Item::UpInputFrom(int n) {
    RQ_InputControl* in = inputControl.get();
    if (!in) return;
    in->isInputKeyBoard = index == 0;
    in->inputFromJoy = nullptr;
    in->isJoyInput = n == 1;
    if (index > 0 && index < n) {
        // This check also guards the element access below: index - 1 is a valid position only when
        // at least index pads are attached.
        in->isJoyInput = int(RQ_JoyStick::instances.size()) >= index;
        if (in->isJoyInput) in->inputFromJoy = RQ_JoyStick::instances[size_t(index - 1)].get();
    }
}

// Can be called again: the old canvas is destroyed and the handles are cleared first, so a missing
// template leaves the pane without UI rather than with stale handles.
void RQ_SplitScreen::Item::CreateUI() {
    eng::World* w = eng::World::Current();
    if (eng::SceneObject* old = ui.get()) w->Destroy(old);
    ui = nullptr;
    img = nullptr;
    RQ_SplitScreen* s = me.get();
    RQ_InputControl* in = inputControl.get();
    eng::SceneObject* tmpl = s ? s->SplitScreenUI.get() : nullptr;
    if (!tmpl || !in) return;
    eng::SceneObject* canvas = w->Clone(tmpl, in->transform());
    canvas->name = "Canvas";
    canvas->transform()->SetPositionAndRotation(Vec3::Zero(), eng::Quat::Identity());
    ui = canvas;
    // The template must have the pane's RawImage on the first child of its canvas; the popup and
    // the overlays hang below that image.
    eng::Transform* first = canvas->transform()->GetChild(0);
    eng::ui::RawImage* image = first ? first->object()->GetComponent<eng::ui::RawImage>() : nullptr;
    // Each pane gets its own copy of the material, so a change to one pane's image does not show
    // on the others.
    if (image && image->material) image->material = std::make_shared<eng::Material>(*image->material);
    img = image;

    Quorvane* root = Quorvane::me();
    std::shared_ptr<eng::Material> noZ = root ? root->ui.NoZTetMaterial : nullptr;
    // Applied to every graphic found except the pane image, and before the popup is cloned, so the
    // popup keeps the material of its own template.
    if (noZ)
        for (eng::ui::Graphic* g : canvas->GetComponentsInChildren<eng::ui::Graphic>(true))
            if (g != image) g->material = noZ;

    if (!image) return;
    if (root && root->ui.PupuMessage) {
        eng::SceneObject* p = w->Clone(root->ui.PupuMessage->object(), image->transform());
        popup = p->GetComponent<RQ_PopupMessage>();
    }
    // Looks up an overlay by child name and hides it until it is needed. The result is null when
    // the child or its Image is absent, so users of these handles check them.
    auto find = [&](const char* name) -> eng::ui::Image* {
        eng::Transform* t = image->transform()->Find(name);
        eng::ui::Image* i = t ? t->object()->GetComponent<eng::ui::Image>() : nullptr;
        if (i) i->object()->SetActive(false);
        return i;
    };
    weaponePointer = find("Pointer");
    imgFade = find("Fade");
    imgBlood = find("Blood");
}

void RQ_SplitScreen::Item::CreateCamera() {
    Quorvane* root = Quorvane::me();
    eng::Camera* tmpl = root ? root->game.useCameraFrom.get() : nullptr;
    RQ_InputControl* in = inputControl.get();
    if (!tmpl || !in) return;
    eng::World* w = eng::World::Current();
    RQ_SplitScreen* s = me.get();
    eng::Camera* mainCam = s ? s->mainCamera.get() : nullptr;
    // The main camera is off only while the clone is being made. The early returns stand above
    // this line, so the matching SetEnabled(true) below is always reached.
    if (mainCam) mainCam->SetEnabled(false);

    // The holder carries the default position, rotation and scale, while the camera sits at zero
    // inside it, so moving the holder moves the view.
    eng::SceneObject* holder = w->CreateObject("Camera Tr", in->transform());
    holder->transform()->SetPosition(defCamTr.pos);
    holder->transform()->SetRotation(defCamTr.rot);
    holder->transform()->SetLocalScale(defCamTr.scale);
    camParentTr = holder->transform();

    eng::SceneObject* c = w->Clone(tmpl->object(), holder->transform());
    c->tag = "Untagged";
    c->transform()->SetLocalPosition(Vec3::Zero());
    c->transform()->SetLocalRotation(eng::Quat::Identity());
    eng::Camera* clone = c->GetComponent<eng::Camera>();
    // Only pane 0 keeps its audio listeners enabled, so that the cloned cameras do not each listen
    // to the scene.
    for (eng::AudioListener* l : c->GetComponents<eng::AudioListener>()) l->SetEnabled(index == 0);
    if (mainCam) mainCam->SetEnabled(true);

    cam = clone;
    in->viewCamera = clone;
    // Color effects start switched off; the next UpResolution turns them on according to the
    // settings.
    UpPostEffects(true);
}

// Needs an enabled camera and loaded settings, otherwise the pane is left as it was. SetEnable
// calls it once on creation, and the screen's own UpResolution calls it again when the final
// rectangle is known.
void RQ_SplitScreen::Item::UpResolution() {
    eng::Camera* c = cam.get();
    if (!c || !c->enabled() || !RQ_SettingsValues::me) return;
    float a = RQ_SettingsValues::Render::Resolution::GetAlpha();
    Vec2 size = PaneSize();
    // The render scale is applied to the pane size with a floor of 64 pixels: at a scale of 0.5 a
    // 960x540 pane renders at 480x270, and at 0.1 it renders at 96x64.
    int tw = std::max(64, int(a * size.x));
    int th = std::max(64, int(a * size.y));
    CheckSize(tw, th);
    // Assigned after CheckSize, which may have replaced the texture or dropped it.
    if (eng::ui::RawImage* i = img.get()) i->texture = target;

    c->renderingPath = RQ_Settings::isDefferedRendering ? eng::RenderingPath::Deferred : eng::RenderingPath::Forward;
    // The path in effect is read back because it can differ from the one requested. It has to be
    // known before UpPostEffects, which allows ambient occlusion only under deferred rendering.
    RQ_Settings::isActualDefferedRendering = c->actualRenderingPath() == eng::RenderingPath::Deferred;
    UpPostEffects(false);
    c->depthTexture = RQ_Settings::isActualDefferedRendering;

    eng::SceneObject* canvasObj = ui.get();
    eng::ui::Canvas* canvas = canvasObj ? canvasObj->GetComponent<eng::ui::Canvas>() : nullptr;
    eng::ui::RawImage* image = img.get();
    if (!canvas || !image) return;
    // Scales the canvas so that the pane is 1.3 units wide at any resolution, and shifts the image
    // by half its size to center it. A 1300x800 pane gets scale 0.001 and offset (-650, 400),
    // which makes it 1.3 by 0.8 units.
    if (RQ_Game_VR::isVirtualScreen()) {
        Vec2 s = PaneSize();
        canvas->renderMode = eng::ui::RenderMode::WorldSpace;
        eng::ui::RectTransform::Of(image->object())->SetAnchoredPosition(Vec2(-s.x / 2, s.y / 2));
        canvasObj->transform()->SetLocalScale(Vec3(1.3f / s.x, 1.3f / s.x, 1));
        canvasObj->transform()->SetLocalPosition(Vec3(-0.5f / s.x, 0, 1.3f));
    } else {
        // Undoes the position and scale of the virtual screen, which would otherwise remain after
        // leaving it.
        canvas->renderMode = eng::ui::RenderMode::ScreenSpaceOverlay;
        canvasObj->transform()->SetLocalPosition(Vec3::Zero());
        canvasObj->transform()->SetLocalScale(Vec3::One());
    }
}

// Allocates a new texture only when the size changed or the camera does not hold this pane's
// texture. Without the second camera the pane has no texture and its camera has no target.
void RQ_SplitScreen::Item::CheckSize(int tw, int th) {
    eng::Camera* c = cam.get();
    if (!c) return;
    if (RQ_Settings::isUseSecondCamera()) {
        if (!c->targetTexture || c->targetTexture->width() != tw || c->targetTexture->height() != th ||
            c->targetTexture != target) {
            auto rt = std::make_shared<eng::RenderTexture>(tw, th, 24);
            rt->name = "MainRenderTexture";
            target = rt;  // the previous texture goes with its last holder
            c->targetTexture = rt;
        }
    } else {
        c->targetTexture = nullptr;
        target = nullptr;
    }
}

// Effects missing from the camera are skipped. The forcedOff flag covers the four color effects
// but not ambient occlusion, which follows its own setting and the rendering path.
void RQ_SplitScreen::Item::UpPostEffects(bool forcedOff) {
    eng::Camera* c = cam.get();
    RQ_SettingsValues* sv = RQ_SettingsValues::me;
    if (!c || !sv || !sv->render) return;
    eng::SceneObject* o = c->object();
    const auto& r = *sv->render;
    if (auto* ao = o->GetComponent<eng::AmbientOcclusion>()) {
        ao->sampleCount = r.ssao->GetSamples();
        ao->SetEnabled(r.ssao->isEnabled() && RQ_Settings::isActualDefferedRendering);
    }
    using CC = RQ_SettingsValues::Render::ColorCorrection::Types;
    CC cc = r.colorCorrection->CurType();
    // The High level enables all four effects; any other level except Off enables only tonemapping
    // and color grading.
    bool high = cc == CC::High && !forcedOff;
    bool some = cc != CC::Off && !forcedOff;
    if (auto* v = o->GetComponent<eng::Vignette>()) v->SetEnabled(high);
    if (auto* b = o->GetComponent<eng::Bloom>()) b->SetEnabled(high);
    if (auto* t = o->GetComponent<eng::Tonemapping>()) t->SetEnabled(some);
    if (auto* g = o->GetComponent<eng::ColorGrading>()) g->SetEnabled(some);
}

// Copies just the color grading lookup texture, and only when both cameras have that component.
void RQ_SplitScreen::Item::UpCamSettingFrom() {
    eng::Camera* from = camSettingFrom.get();
    eng::Camera* c = cam.get();
    if (!from || !c) return;
    auto* src = from->object()->GetComponent<eng::ColorGrading>();
    auto* dst = c->object()->GetComponent<eng::ColorGrading>();
    if (src && dst) dst->lookupTexture = src->lookupTexture;
}

void RQ_SplitScreen::Item::Update() {
    if (eng::Camera* c = cam.get()) {
        bool second = RQ_Settings::isUseSecondCamera();
        if (eng::ui::RawImage* i = img.get()) {
            i->SetEnabled(second);
            // The target is set every frame, so a change of the second-camera setting takes effect
            // without waiting for a new layout.
            c->targetTexture = i->enabled() ? target : nullptr;
        } else {
            c->targetTexture = second ? target : nullptr;
        }
    }
    // Retries until CreatePlayer succeeds, since a start control or the human pool may become
    // available only later.
    if (!controlCreated && canNowCreateControl()) CreatePlayer();
    UpTouchsIfNeed(false);
    UpFade();
    UpBlood();
}

namespace {

// The human actor pool when it has at least one template: people can be made for the players.
RQ_ControlArray* HumanPool() {
    RQ_ControlArray* pool = RQ_ControlArray::byType(RQ_ControlArray::Type::Human);
    if (!pool) return nullptr;
    // A pool whose entries are all empty counts as no pool, which is why CreatePlayer can pick
    // from its template list without checking for an empty one.
    for (const auto& t : pool->controls)
        if (t) return pool;
    return nullptr;
}
bool HumanPoolReady() { return HumanPool() != nullptr; }

}  // namespace

bool RQ_SplitScreen::Item::canNowCreateControl() const {
    // The start person of the first streamed scene, a person from the human pool, or, while no
    // people can be made, a start car (the player then drives it without a person in it).
    RQ_Control* start = Quorvane::g_createControlFrom.get();
    // The pool serves any pane, but the start control serves pane 0 only, so the other panes wait
    // for the pool.
    if (HumanPoolReady()) return true;
    return index == 0 && start && (dynamic_cast<RQ_PlayerControl*>(start) || start->ToCar());
}

// Sets controlCreated only when the input has been given something to drive; every other exit
// leaves it false, so the next Update tries again.
void RQ_SplitScreen::Item::CreatePlayer() {
    RQ_InputControl* in = inputControl.get();
    if (!in) return;
    RQ_Control* start = index == 0 ? Quorvane::g_createControlFrom.get() : nullptr;
    if (start && start->object()->activeInHierarchy()) {
        if (dynamic_cast<RQ_PlayerControl*>(start)) {
            in->SetCurrent(start);
            controlCreated = true;
            return;
        }
        if (start->ToCar()) {
            // Kept for the code below: when people can be made, a person is created as well and
            // put into this car.
            rememberedCar = start;
            if (!HumanPoolReady()) {
                in->SetCurrent(start);
                controlCreated = true;
                return;
            }
        }
    }
    // A person from the human pool; without one the pane tries again next frame.
    RQ_ControlArray* pool = HumanPool();
    if (!pool) return;
    std::vector<RQ_Control*> templates;
    for (const auto& t : pool->controls)
        if (RQ_Control* c = t.get()) templates.push_back(c);
    // Using the list size as the bound relies on Range excluding its upper end.
    RQ_Control* tmpl = templates[size_t(RQ_mRandom::Range(0, int(templates.size())))];
    // In VR mode a template with this name replaces the random pick; if there is none, the random
    // pick stands.
    if (RQ_Game_VR::isVrMode())
        for (RQ_Control* c : templates)
            if (c->object()->name == "Girl02") {
                tmpl = c;
                break;
            }
    eng::World* w = eng::World::Current();
    eng::SceneObject* made = w ? w->Clone(tmpl->object()) : nullptr;
    RQ_Control* person = made ? made->GetComponent<RQ_Control>() : nullptr;
    if (!person) return;
    RQ_Control* car = rememberedCar.get();
    // With a remembered car the input drives the car, and the new person becomes its occupant
    // below instead of being placed at a spawn position.
    in->SetCurrent(car ? car : person);
    for (eng::Component* c : made->components())
        if (auto* look = dynamic_cast<RQ_RandomView*>(c)) {
            look->ChangeView();
            break;
        }
    if (car) person->SetParentControl(car);
    else RQ_SpawnPos::InitPos(person, index == 0);
    controlCreated = true;
}

// The touch controls are created lazily, at the first touch or when forced, and not again once the
// input has them.
void RQ_SplitScreen::Item::UpTouchsIfNeed(bool force) {
    RQ_InputControl* in = inputControl.get();
    eng::ui::RawImage* image = img.get();
    Quorvane* root = Quorvane::me();
    if (!in || !image || !root || in->touchs) return;
    if (!force && eng::Input::TouchCount() == 0) return;
    RQ_Touchs* tmpl = root->ui.menuTouchs.get();
    if (!tmpl) return;
    eng::SceneObject* t = eng::World::Current()->Clone(tmpl->object(), image->transform());
    t->transform()->SetLocalPosition(Vec3::Zero());
    t->transform()->SetLocalRotation(eng::Quat::Identity());
    if (RQ_Touchs* touchs = t->GetComponent<RQ_Touchs>()) touchs->Init(in);
}

// A request is accepted only from the opposite settled state; one made during a running
// transition, or for the state already reached, is dropped. SetFade(false) halfway through a
// fade-in of the black therefore has no effect.
void RQ_SplitScreen::Item::SetFade(bool on) {
    if (on) {
        if (fadeState != FadeState::Unfaded) return;
        fadeState = FadeState::MoveToFade;
    } else {
        if (fadeState != FadeState::Faded) return;
        fadeState = FadeState::MoveToUnfade;
    }
    fadeShowTime = RQ_Zelqa_Time::GameThisFrame;
    // Without a sprite the overlay is a plain rectangle in the color that UpFade sets.
    if (eng::ui::Image* f = imgFade.get()) f->sprite = nullptr;
}

// Each transition lasts 1200 units of the game clock: after 300 the opacity is 0.25 when fading to
// black and 0.75 when fading back.
void RQ_SplitScreen::Item::UpFade() {
    if (fadeState == FadeState::Unfaded || fadeState == FadeState::Faded) return;
    float a = (RQ_Zelqa_Time::GameThisFrame - fadeShowTime) / 1200;
    float alpha = eng::Clamp01(a);
    // Must run before the state changes below; otherwise the last step of an unfade would no
    // longer be inverted and would end at full black.
    if (fadeState == FadeState::MoveToUnfade) alpha = 1 - alpha;
    if (a > 1) fadeState = fadeState == FadeState::MoveToFade ? FadeState::Faded : FadeState::Unfaded;
    if (eng::ui::Image* f = imgFade.get()) {
        f->object()->SetActive(fadeState != FadeState::Unfaded);
        f->color = eng::Color(0, 0, 0, alpha);
    }
}

// Calling it again while the effect is visible restarts it from the beginning.
void RQ_SplitScreen::Item::ShowBlood() { bloodShowTime = RQ_Zelqa_Time::GameThisFrame; }

// A start time below 1 means no effect is running. The opacity rises for 150 clock units and falls
// for 500: it is 0.5 at 75, 1 at 150 and 0.5 again at 400, and at 650 the image is hidden.
void RQ_SplitScreen::Item::UpBlood() {
    if (bloodShowTime < 1) return;
    float t = RQ_Zelqa_Time::GameThisFrame - bloodShowTime;
    eng::ui::Image* b = imgBlood.get();
    if (t < 650) {
        float alpha = t < 150 ? t / 150 : 1 - (t - 150) / 500;
        if (b) {
            b->object()->SetActive(true);
            b->color = eng::Color(1, 1, 1, alpha);
        }
    } else {
        if (b) b->object()->SetActive(false);
        bloodShowTime = 0;
    }
}

void RQ_SplitScreen::Item::SetPointer(std::shared_ptr<eng::ui::Sprite> crosshair) {
    eng::ui::Image* p = weaponePointer.get();
    if (!p) return;
    // Taken before the move, which leaves the parameter empty. A null crosshair hides the pointer.
    bool has = crosshair != nullptr;
    p->sprite = std::move(crosshair);
    p->object()->SetActive(has);
}

// The order decides the stacking: the fade is moved last, so it ends up after the blood image and
// covers it.
void RQ_SplitScreen::Item::OverlayToTop() {
    eng::ui::Image* f = imgFade.get();
    eng::ui::Image* b = imgBlood.get();
    if (b) b->transform()->SetAsLastSibling();
    if (f) f->transform()->SetAsLastSibling();
}

QV_COMPONENT(RQ_SplitScreen);
