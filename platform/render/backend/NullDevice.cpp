// The null backend: draws nothing; when asked, records every draw it is handed.
#include "platform/render/backend/Device.h"
#include "platform/core/Prefetch.h"
#include "platform/render/MeshRenderer.h"

namespace eng::gfx {

namespace {

// Turns each frame's camera work and UI overlays into a flat list of text-labelled records that a
// caller reads back through Records(), with no pixels behind it. BeginFrame opens a fresh list,
// RenderCamera, DrawScreenLines and DrawUi append to it in call order, and the list stays readable
// until the next BeginFrame. Two vectors trade places each frame so the strings of old records can
// be refilled. The keep_ flag, fixed at construction, gates all recording; window size and
// full-screen state are plain stored values that the display queries report back.
class NullDevice : public Device {
public:
    NullDevice(int w, int h, bool keepRecords) : w_(w), h_(h), keep_(keepRecords) {
        if (!keep_) return;
        // Both lists get the room because they swap roles every frame.
        records_.reserve(4096);
        spare_.reserve(4096);
    }
    bool IsNull() const override { return true; }
    bool TakesDrawLists() const override { return keep_; }
    std::string Name() const override { return "null"; }
    void ScreenSize(int& w, int& h) override {
        w = w_;
        h = h_;
    }
    void BeginFrame() override {
        // Swap before clearing: the finished frame must land in spare_ for ReusedRecord to take
        // from, and the clear then drops only the older list while keeping its capacity.
        spare_.swap(records_);
        records_.clear();
    }

    // A new record at the end of this frame's list, every field empty. It is one of the last
    // frame's, so its texts keep their buffers: a frame's records need no allocations of their own.
    DrawRecord& NewRecord() {
        DrawRecord& r = ReusedRecord();
        r.camera.clear();
        r.pass.clear();
        r.target.clear();
        r.object.clear();
        return r;
    }
    // The same with its texts as they were: the caller sets every one.
    DrawRecord& ReusedRecord() {
        // Past the last frame's count there is nothing to reuse. With 3 spare records, the first
        // three calls take spare_[0] to spare_[2] and the fourth builds a new one. The reference
        // returned may dangle once a later append grows the vector, so fill the record before
        // asking for another.
        if (records_.size() >= spare_.size()) return records_.emplace_back();
        DrawRecord& r = records_.emplace_back(std::move(spare_[records_.size()]));
        r.mesh = nullptr;
        r.material = nullptr;
        r.skin = nullptr;
        r.skinWeights = 0;
        return r;
    }

    void Add(const CameraFrame& f, const char* pass, const char* target, const DrawItem& d) {
        DrawRecord& r = ReusedRecord();
        r.camera = f.name;
        r.pass = pass;
        r.target = target;
        // A reused record still holds last frame's object name, so a draw without a renderer has
        // to clear it.
        if (d.renderer) r.object = d.renderer->object()->name;
        else r.object.clear();
        r.mesh = d.mesh.get();
        r.material = d.material;
        r.skin = d.skin;
        r.skinWeights = d.skin ? d.skinWeights : 0;
    }

    // The records of a list of draws; each names the drawn renderer's object, whose line is asked
    // for a few draws ahead so the reads overlap.
    void AddAll(const CameraFrame& f, const char* pass, const char* target, const std::vector<DrawItem>& items) {
        for (size_t i = 0; i < items.size(); ++i) {
            // The bound check keeps the look-ahead inside the list, and a draw may have no
            // renderer to follow.
            if (i + kPrefetchAhead < items.size() && items[i + kPrefetchAhead].renderer) {
                const SceneObject* o = items[i + kPrefetchAhead].renderer->object();
                PrefetchLines(o);
                PrefetchLines(&o->name);
            }
            Add(f, pass, target, items[i]);
        }
    }

    void RenderCamera(const CameraFrame& f) override {
        if (!keep_) return;
        // The order of these blocks is the order of the records: shadows, opaque, command lists
        // when deferred, transparent, UI, particles.
        AddAll(f, "Shadow", "ShadowMap", f.shadowCasters);
        AddAll(f, f.deferred ? "GBuffer" : "Forward", f.deferred ? "GBuffer" : "Camera", f.opaque);
        if (f.deferred) {
            // Command lists: follow the targets they set.
            for (const CommandList* cl : f.beforeLighting) {
                // Each list starts over at the camera, whatever target the list before it set.
                std::string target = "Camera";
                for (const CommandList::Command& c : cl->commands()) {
                    if (c.op == CommandList::Op::SetRenderTargets) {
                        target.clear();
                        // Labels are joined with a plus: colours labelled A and B give "A+B".
                        // Setting no colours leaves the text empty.
                        for (size_t i = 0; i < c.colors.size(); ++i) target += (i ? "+" : "") + c.colors[i].Label();
                    } else if (c.op == CommandList::Op::DrawMesh) {
                        DrawRecord& r = NewRecord();
                        r.camera = f.name;
                        r.pass = "CommandList";
                        r.target = target;
                        r.object = cl->name;
                        r.mesh = c.mesh.get();
                        r.material = c.material.get();
                    }
                }
            }
        }
        AddAll(f, "Transparent", "Camera", f.transparent);
        for (const WorldUiItem& u : f.worldUi) AddUi(f.name, "UI", "Camera", u.name, *u.list);
        for (const ParticleBatch& b : f.particleBatches) {
            // NewRecord rather than ReusedRecord, since the object text is not set here and would
            // otherwise keep last frame's name.
            DrawRecord& r = NewRecord();
            r.camera = f.name;
            r.pass = "Particles";
            r.target = "Camera";
            r.material = b.material;
        }
    }
    void DrawScreenLines(const CameraFrame& f, const std::vector<LineSegment>&) override {
        if (!keep_) return;
        DrawRecord& r = NewRecord();
        r.camera = f.name;
        r.pass = "ScreenLines";
        r.target = "Camera";
    }
    void DrawUi(const UiOverlay& o) override {
        if (keep_ && o.list) AddUi(o.name, "Overlay", o.target ? "Texture" : "Screen", o.canvas, *o.list);
    }
    // One record per run of the list.
    void AddUi(const std::string& camera, const char* pass, const char* target, const std::string& canvas,
               const UiDrawList& list) {
        for (const UiDrawCmd& c : list.cmds) {
            if (c.indexCount == 0) continue;
            DrawRecord& r = NewRecord();
            r.camera = camera;
            r.pass = pass;
            r.target = target;
            r.object = canvas;
            // The list's own address stands in as the mesh, so runs of one list share it. The
            // record does not keep the list alive.
            r.mesh = &list;
            r.material = c.material.get();
        }
    }
    void EndFrame() override {}
    bool ReadScreen(std::vector<Color32>&, int&, int&) override { return false; }
    bool ReadTexture(const RenderTexture&, std::vector<Color32>&) override { return false; }
    // Never null: without recording it points to an empty list.
    const std::vector<DrawRecord>* Records() const override { return &records_; }

    void SetWindowMode(int w, int h, bool fs) override {
        // A size of zero or less keeps the current one: (0, 720) on a 1280 by 800 window gives
        // 1280 by 720. The full-screen flag changes either way.
        if (w > 0) w_ = w;
        if (h > 0) h_ = h;
        fs_ = fs;
    }
    bool FullScreen() const override { return fs_; }
    std::vector<DisplayInfo> Displays() override { return {DisplayInfo{"null", w_, h_, 96}}; }
    std::vector<Resolution> Modes() override { return {Resolution{w_, h_, 60}}; }

private:
    int w_, h_;
    bool fs_ = false;
    bool keep_;  // records the draws
    std::vector<DrawRecord> records_;
    std::vector<DrawRecord> spare_;  // the last frame's records, their texts' buffers reused
};

}  // namespace

std::unique_ptr<Device> CreateNullDevice(int w, int h, bool keepRecords) { return std::make_unique<NullDevice>(w, h, keepRecords); }

// Empties a frame for refilling. The name and the deferred flag are left as they were, so whoever
// reuses the frame must set them again.
void CameraFrame::Reset() {
    opaque.clear();
    transparent.clear();
    shadowCasters.clear();
    lights.clear();
    beforeLighting.clear();
    effects.clear();
    particleVerts.clear();
    particleBatches.clear();
    shadows = false;
    lines = nullptr;
    worldUi.clear();
    target.reset();
}

}  // namespace eng::gfx
