/*
 * Runs one lap race from its start animation to its payout. Init hands two callbacks to the start
 * animation: the first builds the route, cars and drivers in StartLoad, the second starts the
 * clock in BeginRace. From then on OnUpdate sorts the racers each frame and checks whether a
 * player is still racing. A finishing player plays a finish animation and then leaves through
 * AnimFinished, and the last one out destroys the race object. OnDestroy does the cleanup and
 * reports the result. The clock and progress values are static, so they are shared by every race
 * and must be reset at each start.
 */
#include "ai/RQ_Race.h"

#include <algorithm>
#include <cfloat>
#include <exception>

#include "ai/RQ_AI.h"
#include "ai/RQ_AI_Racing.h"
#include "ai/RQ_AI_Trassa.h"
#include "ai/RQ_ControlArray.h"
#include "ai/RQ_EventNames.h"
#include "ai/RQ_EventRace.h"
#include "ai/RQ_RaceDirection.h"
#include "ai/RQ_RaceFireZone.h"
#include "ai/RQ_RaceSettings.h"
#include "ai/RQ_RaceUI.h"
#include "ai/RQ_TrafficItem.h"
#include "characters/RQ_BonusBox.h"
#include "characters/RQ_CarToFire.h"
#include "characters/RQ_PlayerControl.h"
#include "characters/RQ_Weapone.h"
#include "frame/RQ_CachObj.h"
#include "frame/RQ_Money.h"
#include "frame/RQ_MusicPlayer.h"
#include "frame/RQ_Weather.h"
#include "frame/RQ_mRandom.h"
#include "library/RQ_Zelqa_Help.h"
#include "library/RQ_Zelqa_Time.h"
#include "platform/core/App.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/input/KeyCodes.h"
#include "platform/physics/Body.h"
#include "platform/physics/Physics.h"
#include "platform/ui/RectTransform.h"
#include "players/RQ_Cam.h"
#include "players/RQ_Control.h"
#include "players/RQ_InputControl.h"
#include "players/RQ_SplitScreen.h"
#include "vehicles/RQ_CarControl.h"
#include "vehicles/RQ_CarPh.h"

using eng::Vec3;

namespace {

// Null stands for "not driving in this race" and covers a missing input, a missing slot and a slot
// without a racing driver alike, so callers need just one test.
RQ_AI_Racing* DriverOf(const RQ_InputControl* in) {
    RQ_AI* slot = in ? in->ai.get() : nullptr;
    return slot ? slot->GetAiRacing() : nullptr;
}

// Accepts null and controls without a body, which lets callers pass an input's current control
// unchecked.
void ZeroVelocities(RQ_Control* c) {
    if (eng::Body* b = c ? c->body.get() : nullptr) {
        b->SetVelocity(Vec3::Zero());
        b->SetAngularVelocity(Vec3::Zero());
    }
}

// A car from the car pool, enabled; null when the pool gives none.
RQ_CarControl* PoolCar() {
    RQ_ControlArray* pool = RQ_ControlArray::byType(RQ_ControlArray::Type::Car);
    RQ_TrafficItem* item = pool ? pool->GetOrCreate() : nullptr;
    if (!item) return nullptr;
    item->BaseEnable();
    RQ_Control* c = item->control.get();
    return c ? c->ToCar() : nullptr;
}

}  // namespace

// ---- start --------------------------------------------------------------------------------------

void RQ_Race::Init(RQ_EventRace* event) {
    fromEvent = event;
    me = this;
    // These statics survive the previous race. A time_start_race of 0 keeps OnUpdate idle until
    // BeginRace, and a stale value would make BeginRace return without releasing the racers.
    isFinalLap = false;
    complite_player = 0;
    time_start_race = 0;
    complite_player_CurLap = 0;
    // A zone left open by an earlier race must not arm this one.
    RQ_RaceFireZone::isOpened = false;
    // The animations can outlive the race, so the callbacks hold a handle and test it instead of
    // capturing a bare pointer. PlayStart may also run both callbacks before it returns, which is
    // why all state is reset above this point.
    eng::Ref<RQ_Race> self(this);
    RQ_RaceSettings::PlayStart(
        [self] {
            if (RQ_Race* r = self.get(); r && !r->IsDestroyed()) r->StartLoad();
        },
        [self](RQ_InputControl* in) {
            if (RQ_Race* r = self.get(); r && !r->IsDestroyed()) r->FinishAnim(in);
        });
}

bool RQ_Race::CloneTrassa() {
    const RQ_EventRace* ev = fromEvent.get();
    const std::string name = ev ? ev->object()->name : std::string();
    RQ_AI_Trassa* tmpl = RQ_EventNames::GetByNameRace(name);
    if (!tmpl) {
        eng::Log::Error("Not found Race Trassa, name " + name);
        return false;
    }
    eng::World* w = object()->world();
    // The race works on a copy because it alters the route: CreateCars switches the start poses
    // off, and OnDestroy removes the whole route. The template stays usable for the next start.
    eng::SceneObject* copy = w->Clone(tmpl->object());
    if (!copy) return false;
    copy->name = "USED " + tmpl->object()->name;
    copy->SetActive(true);
    RQ_AI_Trassa* route = copy->GetComponent<RQ_AI_Trassa>();
    trassa_select = route;
    // Recorded even when null; OnDestroy skips empty entries.
    trasses.push_back(route);
    return route != nullptr;
}

void RQ_Race::StartLoad() {
    // Each pane's start animation calls this. With two players it runs twice, and the second call
    // stops here because the route is already selected.
    if (trassa_select || !racers.empty()) return;
    if (!CloneTrassa()) return;
    RQ_AI_Trassa* route = trassa_select.get();
    // Clears the start area before CreateCars, so the pool cars about to be placed on the grid are
    // not there to be removed.
    if (!route->startRacePoses.empty())
        if (eng::Transform* first = route->startRacePoses.front().get())
            RQ_ControlArray::RemoveCarsNear(first->position(), 50);
    CreateCars();
    route->Init();
    // Checkpoint setup measures distances on the route's blocks, so it has to follow the route's
    // own Init.
    RQ_RaceDirection::Init(route);

    // The loop below uses each racer without a null test, so dead entries must go first.
    std::erase_if(racers, [](const eng::Ref<RQ_InputControl>& r) { return !r.get() || r->IsDestroyed(); });
    int gridIndex = 0;
    for (const auto& r : racers) {
        RQ_InputControl* in = r.get();
        if (RQ_RaceUI* hud = in->ui.race.get()) hud->SetLaps(1, route->lap_count);
        RQ_Control* c = in->current.get();
        ZeroVelocities(c);
        // Players get a racing driver too, not just computer cars: it holds the route, the grid
        // place, the race position and the finished flag that ranking and Finish rely on.
        if (RQ_AI* slot = in->ai.get())
            if (RQ_AI_Racing* driver = slot->InitAIRace()) {
                driver->trassa = route;
                driver->grid_index = gridIndex;
            }
        if (c) c->angry_level = RQ_mRandom::Range(0.6f, 1.0f);
        // Everyone is held on the grid until BeginRace clears this flag.
        in->isInputBlocked = true;
        ++gridIndex;
    }
    // UpdateRacerPoses reorders racers every frame, so the start order is kept separately as the
    // tie-break for ranking.
    grid = racers;

    // A route whose minimap mesh fails is logged and the race goes on without it.
    try {
        route->ShowMeshForMiniMap();
    } catch (const std::exception& e) {
        eng::Log::Error(std::string("Race route ") + route->object()->name + ": " + e.what());
    }
    RQ_MusicPlayer::CheckNeedMusic();
    RQ_Weather::RandomIfNeed();
}

void RQ_Race::CreateCars() {
    RQ_AI_Trassa* route = trassa_select.get();
    if (!route) return;
    const std::vector<eng::Ref<eng::Transform>> poses = route->startRacePoses;
    // Pose i belongs to split-screen player i, and poses without a usable player get a computer
    // car. With two players in cars and six poses, poses 0 and 1 take the players and poses 2 to 5
    // take pool cars. When the pool gives no car the pose stays empty, so there can be fewer
    // racers than poses.
    for (size_t i = 0; i < poses.size(); ++i) {
        eng::Transform* pose = poses[i].get();
        if (!pose) continue;
        pose->object()->SetActive(false);
        RQ_InputControl* user = RQ_SplitScreen::GetUserInputByIndex(int(i));
        RQ_Control* control = nullptr;
        RQ_InputControl* input = nullptr;
        RQ_Control* now = user ? user->current.get() : nullptr;
        if (now && now->ToCar()) {
            // A player on foot is first attached to a pool car, then the player's input is
            // switched to that car.
            control = now;
        } else if (RQ_PlayerControl* person = now ? dynamic_cast<RQ_PlayerControl*>(now) : nullptr) {
            RQ_CarControl* car = PoolCar();
            if (!car) continue;
            person->SetParentControl(car);
            user->SetCurrent(car);
            control = car;
        }
        if (control) {
            input = user;
            InitRaceUI(user);
        } else {
            RQ_CarControl* car = PoolCar();
            if (!car) continue;
            control = car;
            input = RQ_InputControl::Create("Input AI. " + car->object()->name, RQ_InputControl::Type::Ai, car);
        }
        const Vec3 pos = pose->position();
        const eng::Quat rot = pose->rotation();
        control->transform()->SetPositionAndRotation(pos, rot);
        if (RQ_CarControl* car = control->ToCar()) car->Align(pos, rot, 3);
        // A player's car may have been moving when the race started; without this it would carry
        // its old speed onto the grid.
        ZeroVelocities(control);
        if (input == user)
            if (RQ_Cam* rig = user->cam.get()) rig->ResetRotation(control->transform()->rotation());
        racers.push_back(input);
    }
}

// Without settings, a template or a pane the player simply races without a HUD, so code that uses
// ui.race tests it for null.
void RQ_Race::InitRaceUI(RQ_InputControl* input) {
    RQ_RaceSettings* s = RQ_RaceSettings::me.get();
    RQ_RaceUI* tmpl = s ? s->raceUi.get() : nullptr;
    eng::ui::RectTransform* pane = input ? input->rectUI() : nullptr;
    if (!tmpl || !pane) return;
    eng::SceneObject* copy = object()->world()->Clone(tmpl->object(), pane->transform());
    RQ_RaceUI* hud = copy ? copy->GetComponent<RQ_RaceUI>() : nullptr;
    input->ui.race = hud;
    if (hud) hud->Init(input);
}

// ---- running ------------------------------------------------------------------------------------

void RQ_Race::FinishAnim(RQ_InputControl* input) {
    // Start animations leave their input empty, so null means "start" here and a player means that
    // player's finish animation has ended.
    if (!input) BeginRace();
    else AnimFinished(input);
}

void RQ_Race::BeginRace() {
    // The first start animation to end begins the race for everyone; the calls from other panes
    // return here.
    if (time_start_race > FLT_MIN) return;
    time_start_race = RQ_Zelqa_Time::Game();
    // A race that begins at game time 0 still reads as begun.
    if (!(time_start_race > FLT_MIN)) time_start_race = FLT_MIN * 2;
    for (const auto& r : racers)
        if (RQ_InputControl* in = r.get()) in->isInputBlocked = false;
}

int RQ_Race::GridIndex(const RQ_InputControl* in) const {
    for (size_t i = 0; i < grid.size(); ++i)
        if (grid[i].get() == in) return int(i);
    // An input that was never on the grid sorts behind everyone who was.
    return int(grid.size());
}

bool RQ_Race::RanksAhead(RQ_InputControl* a, RQ_InputControl* b) const {
    const RQ_AI_Racing* da = DriverOf(a);
    const RQ_AI_Racing* db = DriverOf(b);
    // A negative result from SortForRace means da is ahead.
    if (da && db) return da->SortForRace(*db) < 0;
    // Racers without a driver (leaving) come after those with one, in grid order among themselves.
    if (da != db) return da != nullptr;
    return GridIndex(a) < GridIndex(b);
}

void RQ_Race::UpdateRacerPoses() {
    std::erase_if(racers, [](const eng::Ref<RQ_InputControl>& r) { return !r.get(); });
    std::sort(racers.begin(), racers.end(),
              [this](const eng::Ref<RQ_InputControl>& a, const eng::Ref<RQ_InputControl>& b) {
                  return RanksAhead(a.get(), b.get());
              });
    // Only racers with a driver take a position, while the total counts everyone listed. With
    // three racers, one of them without a driver, the HUDs show 1 of 3 and 2 of 3.
    int pos = 0;
    const int total = int(racers.size());
    for (const auto& r : racers) {
        RQ_InputControl* in = r.get();
        RQ_AI_Racing* d = DriverOf(in);
        if (!d) continue;
        d->pos_index = pos++;
        if (RQ_RaceUI* hud = in->ui.race.get()) hud->SetPos(d->pos_index + 1, total);
    }
}

void RQ_Race::ChackWillDelete() {
    // Computer cars do not keep a race alive. A player who has finished stays in racers until the
    // finish animation ends, so the race lasts at least that long.
    for (const auto& r : racers) {
        const RQ_InputControl* in = r.get();
        if (in && in->type == RQ_InputControl::Type::User && in->splitItem && in->splitItem->isUsed()) return;
    }
    if (!IsDestroyed()) object()->world()->Destroy(object());
}

void RQ_Race::OnUpdate() {
    if (!(time_start_race > FLT_MIN)) return;
    // Development shortcut on the Q key ('q' - 'a' is 16 places after A): finishes every player
    // still racing, as a win for pos_index 0 to 2.
    if (eng::App::IsDevelopmentBuild() && eng::Input::GetKeyDown(eng::KeyCode::A + ('q' - 'a'))) {
        // Finish can remove a racer from the list before it returns, when there is no animation to
        // play, so the loop walks a copy.
        const std::vector<eng::Ref<RQ_InputControl>> now = racers;
        for (const auto& r : now) {
            RQ_InputControl* in = r.get();
            const RQ_AI_Racing* d = DriverOf(in);
            if (in && in->type == RQ_InputControl::Type::User && d && !d->is_finish) Finish(in, d->pos_index < 3);
        }
    }
    UpdateRacerPoses();
    ChackWillDelete();
}

void RQ_Race::Finish(RQ_InputControl* input, bool won) {
    RQ_AI_Racing* d = DriverOf(input);
    // The flag is set before the animation starts, so a second call for the same racer does
    // nothing.
    if (!d || d->is_finish) return;
    d->is_finish = true;
    // The result is shared by all players: once one has won it stays true, and this shared value
    // also selects the finish animation.
    isWon = won || isWon;
    eng::Ref<RQ_Race> self(this);
    RQ_RaceSettings::FinishAnim(isWon, input, [self](RQ_InputControl* in) {
        if (RQ_Race* r = self.get(); r && !r->IsDestroyed()) r->FinishAnim(in);
    });
}

void RQ_Race::AnimFinished(RQ_InputControl* input) {
    // The racer is released while its input is still at hand, then dropped from the list. The
    // check that follows may end the race.
    DeInitInput(input);
    std::erase_if(racers, [input](const eng::Ref<RQ_InputControl>& r) { return !r.get() || r.get() == input; });
    ChackWillDelete();
}

void RQ_Race::DeInitInput(RQ_InputControl* input) {
    if (!input) return;
    eng::World* w = object()->world();
    if (RQ_RaceUI* hud = input->ui.race.get()) w->Destroy(hud->object());
    input->ui.race = nullptr;
    if (RQ_AI* slot = input->ai.get()) slot->DeInitRacing();
    RQ_Control* c = input->current.get();
    if (c)
        if (RQ_CarToFire* picker = c->object()->GetComponent<RQ_CarToFire>()) w->Destroy(picker);
    // Players keep their car, weapons and input object; the rest applies to computer-driven
    // racers.
    if (input->type == RQ_InputControl::Type::User) return;
    if (c) {
        // Walks a copy, so the loop does not depend on the car's own list staying unchanged while
        // weapons are removed.
        const std::vector<eng::Ref<RQ_Weapone>> weapons = c->weapones;
        for (const auto& wr : weapons)
            if (RQ_Weapone* wp = wr.get()) wp->DestroyAfterRace();
    }
    // Detaches the car before the input object is destroyed; the car itself is left in the world.
    input->SetCurrent(nullptr);
    w->Destroy(input->object());
}

// ---- end ----------------------------------------------------------------------------------------

void RQ_Race::OnDestroy() {
    eng::Log::Info(std::string("EventRace: isWon: ") + (isWon ? "True" : "False"));
    const std::vector<eng::Ref<RQ_InputControl>> left = racers;
    // After a normal end these are the computer-driven racers, plus players whose pane is no
    // longer in use.
    for (const auto& r : left) DeInitInput(r.get());
    for (const auto& t : trasses)
        if (RQ_AI_Trassa* route = t.get()) route->DestroySelf();
    trasses.clear();
    racers.clear();
    grid.clear();
    if (RQ_CachObj* pool = RQ_CachObj::me()) pool->AllByTypeReturnToCach<RQ_BonusBox>();
    // A lost race is reported as well, but with false, which leaves the event's completed flag as
    // it was.
    if (RQ_EventRace* ev = fromEvent.get()) ev->CompliteEvent(isWon);
    // Paid once per race, however many players placed.
    if (isWon) RQ_Money::Add(5000, "win race");
    trassa_select = nullptr;
    // A newer race may already have registered itself here and must not be cleared.
    if (me.get() == this) me = nullptr;
    RQ_MusicPlayer::CheckNeedMusic();
}

// ---- placement ----------------------------------------------------------------------------------

void RQ_Race::Align(eng::Transform* pose, RQ_Control* racer) {
    if (!pose || !racer) return;
    const Vec3 down = pose->rotation() * Vec3::Down();
    // The ray starts 1.5 above the pose along the pose's own down axis and is 3 long, so it finds
    // ground from 1.5 above to 1.5 below. The nearest hit that is not the racer's own body wins;
    // with no hit the pose position is used as it is.
    const eng::Ray ray(pose->position() - down * 1.5f, down);
    eng::RaycastHit hits[32];
    const int n = eng::Physics::RaycastAll(ray, hits, 3);
    const eng::Body* own = racer->body.get();
    Vec3 p = pose->position();
    float best = FLT_MAX;
    for (int i = 0; i < n; ++i)
        if (hits[i].body != own && hits[i].distance < best) {
            best = hits[i].distance;
            p = hits[i].point;
        }
    const eng::Quat rot = racer->transform()->rotation();
    RQ_CarControl* car = racer->ToCar();
    // Lifts the origin along the racer's own up axis so that its underside meets the ground. For a
    // level car with buttomY 0.4 and ground at height 10 the origin goes to 10.4; anything that is
    // not a car is lifted by 0.5.
    racer->transform()->SetPosition(p + rot * Vec3(0, car ? car->buttomY : 0.5f, 0));
    // The physics side must see the new position before the car's forces are reset.
    eng::Physics::SyncTransforms();
    if (car)
        if (RQ_CarPh* ph = car->ph_car.get()) ph->WasMovedResetForces();
}

QV_COMPONENT(RQ_Race);
