#pragma once
// A small race world for the lap-race tests: the main scene (scene root, settings, split screen)
// and a loop of road on flat ground with its route template, start poses, checkpoints, an event
// marker named like the route, a car pool of saloons and the race settings with the HUD and the
// start and finish animations. Players get cars from the test.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "ai/RQ_AI.h"
#include "ai/RQ_AI_Racing.h"
#include "ai/RQ_AI_Trassa.h"
#include "ai/RQ_EventRace.h"
#include "ai/RQ_Race.h"
#include "ai/RQ_RaceDirection.h"
#include "ai/RQ_RaceUI.h"
#include "frame/RQ_Game_Camera.h"
#include "platform/core/App.h"
#include "platform/core/Content.h"
#include "platform/core/Layers.h"
#include "platform/core/World.h"
#include "players/RQ_InputControl.h"
#include "players/RQ_SplitScreen.h"
#include "support/TestWorld.h"
#include "vehicles/RQ_CarControl.h"

namespace race_test {

// The ground-plane part of a point or direction.
inline eng::Vec3 Flat(eng::Vec3 v) { return {v.x, 0, v.z}; }

struct LoopOptions {
    int poses = 6;
    int laps = 2;
    std::vector<int> checkpoints = {4, 10};  // way point indices
    bool withRoute = true;                   // the route template exists
};

// The loop: 12 way points round a 160 x 60 m rectangle (a 440 m lap), starting at (40, 0) along
// +x, road 16 m wide; poses two abreast behind the start line.
inline std::string LoopSceneXml(const LoopOptions& o) {
    const float pts[12][2] = {{40, 0},   {80, 0},  {120, 0}, {160, 0}, {160, 30}, {160, 60},
                              {120, 60}, {80, 60}, {40, 60}, {0, 60},  {0, 30},   {0, 0}};
    auto str = [](float v) {
        std::ostringstream s;
        s << v;
        return s.str();
    };
    std::ostringstream x;
    x << "<scene>\n"
         "  <object name=\"Ground\" layer=\"Static\" pos=\"80 0 30\"><BoxCollider size=\"600 1 600\" center=\"0 -0.5 0\"/></object>\n"
         "  <object name=\"Created\"><RQ_Created Cars=\"Created/Cars\" Humans=\"Created/Humans\"/>\n"
         "    <object name=\"Cars\"/><object name=\"Humans\"/></object>\n"
         "  <object name=\"Car Pool\"><RQ_ControlArray type=\"Car\" controls=\"Saloon\"/></object>\n"
         "  <object name=\"Loop\"><RQ_EventRace/></object>\n"
         "  <object name=\"Events\"><RQ_EventNames/>\n";
    if (o.withRoute) {
        std::string poses;
        for (int i = 0; i < o.poses; ++i) poses += (i ? ";" : "") + std::string("Events/Loop/Poses/P") + std::to_string(i);
        x << "    <object name=\"Loop\" active=\"false\">\n"
             "      <MeshFilter/><MeshRenderer/>\n"
             "      <RQ_AI_Trassa type=\"Race\" start_id=\"Events/Loop/WP0\" finish_id=\"Events/Loop/WP0\" lap_count=\""
          << o.laps << "\" startRacePoses=\"" << poses << "\"/>\n";
        for (int i = 0; i < 12; ++i) {
            const float* p = pts[i];
            const float* n = pts[(i + 1) % 12];
            const float* b = pts[(i + 11) % 12];
            // Across the road, left to right: the right of the way in and the way out, blended.
            float ix = p[0] - b[0], iz = p[1] - b[1], ox = n[0] - p[0], oz = n[1] - p[1];
            const float li = std::hypot(ix, iz), lo = std::hypot(ox, oz);
            const float dx = iz / li + oz / lo, dz = -ix / li - ox / lo, ld = std::hypot(dx, dz);
            x << "      <object name=\"WP" << i << "\" pos=\"" << str(p[0]) << " 0 " << str(p[1])
              << "\"><RQ_WayPoint radius=\"8\" dir=\"" << str(dx / ld) << " 0 " << str(dz / ld)
              << "\" connect_to=\"Events/Loop/WP" << (i + 1) % 12 << "\"/></object>\n";
        }
        x << "      <object name=\"Poses\">\n";
        for (int i = 0; i < o.poses; ++i)
            x << "        <object name=\"P" << i << "\" pos=\"" << 34 - 8 * (i / 2) << " 0 " << (i % 2 ? 3 : -3)
              << "\" rot=\"0 90 0\"/>\n";
        x << "      </object>\n      <object name=\"Checkpoints\">\n";
        for (size_t k = 0; k < o.checkpoints.size(); ++k) {
            const float* p = pts[o.checkpoints[k]];
            x << "        <object name=\"CP" << k << "\" pos=\"" << str(p[0]) << " 1 " << str(p[1])
              << "\"><BoxCollider isTrigger=\"true\" size=\"16 4 2\"/><RQ_RaceDirection/></object>\n";
        }
        x << "      </object>\n    </object>\n";
    }
    x << "  </object>\n</scene>\n";
    return x.str();
}

struct RaceScene {
    eng::test::TestWorld tw;

    explicit RaceScene(const LoopOptions& o = {}, int players = 1,
                       eng::test::TestWorld::Renderer renderer = eng::test::TestWorld::Renderer::Null)
        : tw(true, eng::test::TestWorld::HeadlessConfig(), renderer) {
        RQ_Game_Camera::firstCam = nullptr;
        eng::Layers::Load(eng::App::ContentDir() + "/layers.xml");
        eng::Content::LoadScene(tw.world(), "Main", 0);
        eng::Content::LoadSceneText(tw.world(), LoopSceneXml(o), "RaceLoop", 1);
        tw.Step(1);
        if (players > 1) RQ_SplitScreen::me->SetCount(players);
        tw.Step(1);
    }
    ~RaceScene() { RQ_Race::me = nullptr; }

    RQ_InputControl* Player(int i) const { return RQ_SplitScreen::GetUserInputByIndex(i); }
    // A saloon of its own for player i, standing near the loop.
    RQ_CarControl* GiveCar(int i) {
        eng::SceneObject* car = tw.world().Clone(eng::Content::Template(tw.world(), "Saloon"));
        car->transform()->SetPosition({80, 0.6f, -20.0f - 8 * float(i)});
        RQ_CarControl* c = car->GetComponent<RQ_CarControl>();
        Player(i)->SetCurrent(c);
        return c;
    }
    // The race the event marker "Loop" starts.
    RQ_Race* Start() {
        RQ_Race* r = tw.world().CreateObject("Race")->AddComponent<RQ_Race>();
        r->Init(tw.world().Find("Loop")->GetComponent<RQ_EventRace>());
        return r;
    }
    void Seconds(float s) { tw.Step(int(std::lround(s * 60))); }
};

}  // namespace race_test
