#include "library/RQ_LinesOnScreen.h"

#include "library/RQ_Consts.h"
#include "platform/core/Log.h"
#include "platform/render/Debug.h"
#include "platform/render/Material.h"

QV_COMPONENT(RQ_LinesOnScreen);

void RQ_LinesOnScreen::Describe(eng::Fields& f) {
    eng::Component::Describe(f);
    f.Add("mat", &RQ_LinesOnScreen::mat);
    f.Add("startVertex", &RQ_LinesOnScreen::startVertex);
    f.Add("mousePos", &RQ_LinesOnScreen::mousePos);
}

void RQ_LinesOnScreen::Append(eng::Vec2 p, eng::Vec2 p2) {
    if (!RQ_Consts::accesToHidden()) return;
    points.push_back(p);
    points.push_back(p2);
}

void RQ_LinesOnScreen::OnCreate() { me = this; }

void RQ_LinesOnScreen::OnDestroy() { me = nullptr; }

void RQ_LinesOnScreen::OnPostRender() {
    if (points.empty()) return;
    if (!mat) {
        eng::Log::Error("Please Assign a material on the inspector");
        points.clear();  // nothing can draw them; do not let the queue grow
        return;
    }
    // Screen lines are pixels of the camera's viewport, drawn right after this hook.
    for (size_t i = 0; i + 1 < points.size(); i += 2) eng::ScreenLines::Line(points[i], points[i + 1], eng::Color::Red());
    points.clear();
}
