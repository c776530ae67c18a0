// Save and load of a settings-sized tree through the two-way XML routines and the preference
// store: 100 elements of 10 values each (1,000 values: floats, vectors, colours, ints, bools and
// strings), written to and read back from one preference key.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "library/RQ_Zelqa_Help.h"
#include "platform/prefs/Prefs.h"

namespace {

using H = RQ_Zelqa_Help;

// Times writing 100 filled items as XML to one preference key, and reading them back. One SaveLoad
// serves both directions: SaveTree calls NowSave on the root before adding the items, while
// LoadTree passes in elements of the stored document. Each benchmark opens a temporary preference
// store first and closes it at the end, and the load benchmark saves once before timing so that
// there is something to read.
struct Item {
    float speed = 0, grip = 0, mass = 0;
    eng::Vec3 pos, rot;
    eng::Color color;
    int count = 0, level = 0;
    bool on = false;
    std::string name;

    void SaveLoad(const eng::XmlNode& el) {
        H::Float(el, "speed", speed, 1);
        H::Float(el, "grip", grip, 1);
        H::Float(el, "mass", mass, 1);
        H::Vec3(el, "pos", pos);
        H::Vec3(el, "rot", rot);
        H::Color(el, "color", color);
        H::Int(el, "count", count, 0);
        H::Int(el, "level", level, 0);
        H::Bool(el, "on", on, false);
        H::String(el, "name", name, "");
    }
};

std::vector<Item> MakeItems() {
    std::vector<Item> items(100);
    for (int i = 0; i < 100; ++i) {
        Item& it = items[size_t(i)];
        it.speed = 0.37f * float(i);
        // The offset keeps the divisor above zero: item 0 gets 1/3, item 42 gets 1/45.
        it.grip = 1.0f / float(i + 3);
        it.mass = 950.25f + float(i);
        it.pos = {float(i) * 1.5f, -2.25f, 1e-3f * float(i)};
        it.rot = {0, float(i) * 3.6f, 0};
        it.color = {0.1f * float(i % 10), 0.5f, 1.0f / 3.0f, 1};
        it.count = i * 7;
        it.level = -i;
        it.on = i % 2 == 0;
        it.name = "item_" + std::to_string(i);
    }
    return items;
}

void SaveTree(std::vector<Item>& items) {
    eng::XmlDoc doc;
    eng::XmlNode root = H::Add(doc, "Items");
    H::NowSave(root, true);
    for (Item& it : items) it.SaveLoad(H::Child(root, "Item"));
    eng::Prefs::SetString("BenchItems", doc.OuterXml());
}

bool LoadTree(std::vector<Item>& items) {
    eng::XmlDoc doc;
    eng::XmlNode root = H::LoadFromPrefs(doc, "BenchItems");
    if (!root) return false;
    size_t i = 0;
    for (eng::XmlNode el = root.Child("Item"); el && i < items.size(); el = el.Next("Item")) items[i++].SaveLoad(el);
    // Fewer elements than slots counts as failure; elements beyond the last slot are not read.
    return i == items.size();
}

void BM_XmlSave1000Values(benchmark::State& state) {
    eng::Prefs::OpenTemporary();
    std::vector<Item> items = MakeItems();
    for (auto _ : state) {
        SaveTree(items);
        benchmark::ClobberMemory();
    }
    state.counters["values"] = 1000;
    eng::Prefs::Close();
}
BENCHMARK(BM_XmlSave1000Values)->Unit(benchmark::kMillisecond);

void BM_XmlLoad1000Values(benchmark::State& state) {
    eng::Prefs::OpenTemporary();
    std::vector<Item> items = MakeItems();
    SaveTree(items);
    // LoadTree fills existing slots and never grows the vector, so it needs its full size here.
    std::vector<Item> back(items.size());
    for (auto _ : state) {
        bool ok = LoadTree(back);
        benchmark::DoNotOptimize(ok);
        if (!ok) state.SkipWithError("load failed");
    }
    // The float is compared exactly: 1/45 has no finite decimal form, so the stored value must
    // keep enough precision to give back the same float.
    if (back[42].name != items[42].name || back[42].grip != items[42].grip) state.SkipWithError("round trip differs");
    state.counters["values"] = 1000;
    eng::Prefs::Close();
}
BENCHMARK(BM_XmlLoad1000Values)->Unit(benchmark::kMillisecond);

}  // namespace
