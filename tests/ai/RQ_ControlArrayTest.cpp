// Actor pools and traffic items: the price filter, reuse and the creation gate, template order,
// enabling people and cars, the despawn rules and clearing an area.
#include <gtest/gtest.h>

#include <algorithm>

#include "ai/PoolSupport.h"
#include "ai/RQ_ControlArray.h"
#include "ai/RQ_Spawn.h"
#include "ai/RQ_TrafficItem.h"
#include "ai/RQ_TrafficSpawner.h"
#include "characters/RQ_PlayerControl.h"
#include "frame/RQ_Game_Camera.h"
#include "library/RQ_Zelqa_Time.h"
#include "platform/core/Log.h"
#include "players/RQ_InputControl.h"
#include "support/ExpectMath.h"
#include "support/TestWorld.h"
#include "vehicles/RQ_CarControl.h"
#include "vehicles/RQ_Created.h"

using eng::Quat;
using eng::Vec3;
using Kind = RQ_ControlArray::Type;

namespace {

// Each test gets a fresh world from this fixture. The camera position and direction are static, so
// SetUp writes them again each time: the despawn cases count on a camera at the origin looking
// along +z. The helpers build templates first, then a pool over them, and tests drive the pool
// through GetOrCreate and the Disable of its items.
class Pools : public ::testing::Test {
protected:
    eng::test::TestWorld tw;
    eng::World& w = tw.world();
    eng::LogCapture quiet;  // cars without an engine say they stay inert

    void SetUp() override {
        ai_test::MakeCreated(w);
        RQ_Game_Camera::firstCamPos = {0, 0, 0};
        RQ_Game_Camera::firstCamDir = {0, 0, 1};
    }

    // CostK is the number the price filter compares. buttomY is the height at which EnalbeCar sets
    // the car above the given point, so a car placed at y 0 ends at y 0.4.
    RQ_Control* CarTemplate(const char* name, int costK) {
        eng::SceneObject* t = w.CreateTemplate(name);
        auto* car = t->AddComponent<RQ_CarControl>();
        car->CostK = costK;
        car->buttomY = 0.4f;
        return car;
    }
    RQ_Control* PersonTemplate(const char* name) { return w.CreateTemplate(name)->AddComponent<RQ_PlayerControl>(); }

    RQ_ControlArray* Pool(Kind kind, std::vector<RQ_Control*> templates) { return ai_test::MakePool(w, kind, templates); }
    // The three prices lie far enough apart that a range can single one out: 1..9 fits only 5,
    // 10..20 fits only 15, and 100..200 fits none.
    RQ_ControlArray* Cars() { return Pool(Kind::Car, {CarTemplate("Cheap", 5), CarTemplate("Middle", 15), CarTemplate("Dear", 25)}); }

    // A filter is an ordinary spawn component of which these tests set only the two price bounds.
    // Leaving both at 0 lets a car of any price through.
    RQ_Spawn* PriceFilter(int minK, int maxK) {
        auto* s = w.CreateObject("Spot")->AddComponent<RQ_Spawn>();
        s->minK = minK;
        s->maxK = maxK;
        return s;
    }
    // Opens the creation gate as if five seconds of real time had passed.
    static void FiveSecondsLater(RQ_ControlArray* p) { p->lastTimeCreateNew = RQ_Zelqa_Time::Ms() - 5000; }
    // Adds up the creations of all templates. Handing out a free actor leaves the sum alone, so
    // comparing it before and after a call tells reuse from creation.
    static int Made(const RQ_ControlArray* p) {
        int n = 0;
        for (int c : p->CreatedCountByType) n += c;
        return n;
    }
};

}  // namespace

TEST_F(Pools, PriceFilterPassesCarsOfTheRangeAndEveryCarWithoutAnUpperBound) {
    RQ_Control* person = PersonTemplate("Walker");
    struct Case {
        int minK, maxK, costK;
        bool pass;
    };
    // Both bounds are inclusive: with 10..20 the prices 10 and 20 pass while 9 and 21 fail. With
    // 0..0 even 900 passes, so a maxK of 0 is no limit rather than a limit of zero.
    for (Case c : {Case{0, 0, 5, true}, Case{0, 0, 900, true}, Case{10, 20, 9, false}, Case{10, 20, 10, true},
                   Case{10, 20, 20, true}, Case{10, 20, 21, false}}) {
        RQ_Control* car = CarTemplate("Car", c.costK);
        EXPECT_EQ(RQ_ControlArray::CheckFilter(PriceFilter(c.minK, c.maxK), {}, car), c.pass) << c.minK << ".." << c.maxK << " " << c.costK;
    }
    // A filter only ever lets cars through; a name must match the object's name.
    EXPECT_FALSE(RQ_ControlArray::CheckFilter(PriceFilter(0, 0), {}, person));
    // Without a filter the kind of actor does not matter, so the person refused just above now
    // passes. A requested name is then the one remaining condition.
    EXPECT_TRUE(RQ_ControlArray::CheckFilter(nullptr, {}, person));
    EXPECT_TRUE(RQ_ControlArray::CheckFilter(nullptr, "Walker", person));
    EXPECT_FALSE(RQ_ControlArray::CheckFilter(nullptr, "Runner", person));
}

TEST_F(Pools, FreeActorsAreReusedAndNewOnesMadeAtMostOncePerFiveSeconds) {
    RQ_ControlArray* pool = Cars();
    ASSERT_EQ(RQ_ControlArray::byType(Kind::Car), pool);
    // Nothing has been made yet, so this first call creates an actor without any help from
    // FiveSecondsLater.
    RQ_TrafficItem* first = pool->GetOrCreate();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->ourType, Kind::Car);
    EXPECT_EQ(first->control->ToCar() != nullptr, true);
    EXPECT_EQ(first->transform()->parent(), RQ_Created::me->Cars.get());
    EXPECT_EQ(Made(pool), 1);

    // Right after a creation the free actor comes back, though two templates have no actor yet.
    first->Disable();
    EXPECT_FALSE(first->object()->activeSelf());
    // Disable does more than hide the object: it also moves the item to free_items, where the next
    // GetOrCreate looks for it.
    EXPECT_EQ(pool->free_items.size(), 1u);
    EXPECT_EQ(pool->GetOrCreate(), first);
    EXPECT_EQ(Made(pool), 1);
    // Five seconds on, a template without an actor gets one first.
    first->Disable();
    FiveSecondsLater(pool);
    // The free actor stays where it is, which is why free_items still holds one entry after this
    // call.
    RQ_TrafficItem* second = pool->GetOrCreate();
    EXPECT_NE(second, first);
    EXPECT_EQ(Made(pool), 2);
    EXPECT_EQ(pool->free_items.size(), 1u);
    // A name request always tries the free actors first.
    FiveSecondsLater(pool);
    // The gate is open and one template still has no actor, so a call without a name would create
    // here. Asking by name returns the free actor instead and the sum stays at 2.
    const std::string name = first->object()->name;
    EXPECT_EQ(pool->GetOrCreate(nullptr, name), first);
    EXPECT_EQ(Made(pool), 2);
    // Once every template has an actor, free ones are reused whatever the clock says.
    pool->GetOrCreate();  // nothing free: the third template
    EXPECT_EQ(Made(pool), 3);
    // Disable takes the item out of used_items, so the loop walks a copy of the list. Walking the
    // live list would change it under the iterator.
    for (auto& r : std::vector<eng::Ref<RQ_TrafficItem>>(pool->used_items)) r->Disable();
    FiveSecondsLater(pool);
    // Three free actors serve three calls. A creation on any of them would show up as a sum of 4
    // and leave an entry in free_items.
    for (int i = 0; i < 3; ++i) ASSERT_NE(pool->GetOrCreate(), nullptr);
    EXPECT_EQ(Made(pool), 3);
    EXPECT_TRUE(pool->free_items.empty());
    // Nothing was made since the gate was last opened, so the clock is not what refuses here. With
    // three actors in existence the argument decides: 3 is refused and 4 is accepted.
    EXPECT_FALSE(pool->CanCreateNew(3));
    EXPECT_TRUE(pool->CanCreateNew(4));
}

TEST_F(Pools, AFilterSkipsFreeActorsOutsideItsRangeAndMakesOneThatFits) {
    RQ_ControlArray* pool = Cars();
    RQ_Spawn* cheapOnly = PriceFilter(1, 9);
    RQ_TrafficItem* cheap = pool->GetOrCreate(cheapOnly);
    ASSERT_NE(cheap, nullptr);
    EXPECT_EQ(cheap->control->ToCar()->CostK, 5);
    cheap->Disable();
    // The cheap car is free and the last creation was only a moment ago, yet its price of 5 fails
    // 10..20. A free actor that does not pass the filter does not hold back a new one.
    RQ_TrafficItem* mid = pool->GetOrCreate(PriceFilter(10, 20));
    ASSERT_NE(mid, nullptr);
    EXPECT_EQ(mid->control->ToCar()->CostK, 15);
    EXPECT_EQ(pool->free_items.size(), 1u);  // the cheap one waits
    // Nothing passes: nothing is handed out.
    EXPECT_EQ(pool->GetOrCreate(PriceFilter(100, 200)), nullptr);
    // A pool without templates hands out only free actors that pass.
    RQ_ControlArray* empty = Pool(Kind::Human, {});
    // With no template and no free actor the result is null, so a caller has to check what it
    // gets.
    EXPECT_EQ(empty->GetOrCreate(), nullptr);
}

TEST_F(Pools, NextFromWrapsAndReportsAnUnknownName) {
    RQ_Control* a = PersonTemplate("Ann");
    RQ_Control* b = PersonTemplate("Bob");
    RQ_ControlArray* pool = Pool(Kind::Human, {a, b});
    EXPECT_EQ(pool->NextFrom(a), b);
    EXPECT_EQ(pool->NextFrom(b), a);
    // This control is a valid person but not one of the pool's templates, and its object's name is
    // what the error message quotes.
    RQ_Control* stranger = w.CreateObject("X")->AddComponent<RQ_PlayerControl>();
    eng::LogCapture log;
    // An unknown template is logged as an error, but the caller still gets one of the pool's own
    // templates. Which one is left open, so the check below accepts either.
    RQ_Control* fallback = pool->NextFrom(stranger);
    EXPECT_TRUE(log.Contains(eng::LogLevel::Error, "ControlArray.NextFrom (X) not found in arr"));
    EXPECT_TRUE(fallback == a || fallback == b);
    // With no templates there is nothing to fall back on, and the answer is null.
    EXPECT_EQ(Pool(Kind::Human, {})->NextFrom(stranger), nullptr);
}

TEST_F(Pools, PedestriansGetTheirOwnInputAndEverySecondOneFacesTheOtherWay) {
    RQ_ControlArray* people = Pool(Kind::Human, {PersonTemplate("Walker")});
    RQ_TrafficItem* p1 = people->GetOrCreate();
    // The only template already has an actor, and that actor is in use, so the second call makes
    // another one from the same template.
    FiveSecondsLater(people);
    RQ_TrafficItem* p2 = people->GetOrCreate();
    ASSERT_TRUE(p1 && p2 && p1 != p2);
    ASSERT_NE(p1->ourInput.get(), nullptr);
    EXPECT_EQ(p1->ourInput->type, RQ_InputControl::Type::Ai);
    EXPECT_EQ(p1->transform()->parent(), RQ_Created::me->Humans.get());
    // Both pedestrians get the same place and rotation. The second is turned by 180 degrees from
    // it, so the dot product of the two forward vectors is -1.
    const Quat rot = Quat::Euler(0, 30, 0);
    p1->EnalbeHuman({1, 0, 2}, rot);
    p2->EnalbeHuman({1, 0, 2}, rot);
    EXPECT_EQ(p1->ourInput->current.get(), p1->control.get());
    EXPECT_NEAR(Vec3::Dot(p1->transform()->forward(), p2->transform()->forward()), -1, 1e-5f);
    eng::test::ExpectVec(p2->transform()->position(), {1, 0, 2}, 1e-6f);
    // Pedestrians start calm, at 0.2 or less, whereas the computer drivers of a race get 0.6 to
    // 1.0.
    EXPECT_LE(p1->control->angry_level, 0.2f);
    EXPECT_EQ(p1->MinDist, 30);  // no pedestrian spawner: the default
}

TEST_F(Pools, DisablingATrafficCarUnseatsAndReturnsItsPooledDriver) {
    RQ_ControlArray* cars = Cars();
    RQ_ControlArray* people = Pool(Kind::Human, {PersonTemplate("Driver")});
    RQ_TrafficItem* driver = people->GetOrCreate();
    RQ_TrafficItem* car = cars->GetOrCreate();
    const Quat rot = Quat::Euler(0, 90, 0);
    // Seating links both sides: the person's parent_control becomes the car, and the driver's
    // input now controls the car instead of the person.
    car->EnalbeCar(driver, {10, 0, 10}, rot);
    // The person is read from the item, not from its input, whose current is the car by now. The
    // pointer is kept to check the unseating after the car is disabled.
    RQ_Control* seated = driver->control.get();
    EXPECT_EQ(seated->parent_control.get(), car->control.get());
    EXPECT_EQ(driver->ourInput->current.get(), car->control.get());
    eng::test::ExpectVec(car->transform()->position(), {10, car->control->ToCar()->buttomY, 10}, 1e-5f);
    EXPECT_EQ(car->MinDist, 60);

    // One call returns two actors to two pools. If the driver were not handed back along with the
    // car, its item would stay in used_items and could not be reused.
    car->Disable();
    EXPECT_FALSE(car->object()->activeSelf());
    EXPECT_FALSE(driver->object()->activeSelf());
    EXPECT_EQ(seated->parent_control.get(), nullptr);
    EXPECT_TRUE(car->control->child_controls.empty());
    EXPECT_EQ(cars->free_items.size(), 1u);
    EXPECT_EQ(people->free_items.size(), 1u);
    EXPECT_TRUE(people->used_items.empty());
}

TEST_F(Pools, OnlyActorsTheSpawnerHandedOutLowerItsCount) {
    eng::SceneObject* s = w.CreateObject("Car Spawner");
    // The object is off while type is set, so whatever the spawner does on activation already sees
    // the kind Car.
    s->SetActive(false);
    auto* spawner = s->AddComponent<RQ_TrafficSpawner>();
    spawner->type = Kind::Car;
    s->SetActive(true);
    RQ_ControlArray* cars = Cars();
    RQ_TrafficItem* parked = cars->GetOrCreate();
    // The first car is in use and nothing is free, so a second is made at once, without waiting
    // for the gate.
    RQ_TrafficItem* traffic = cars->GetOrCreate();
    // The test marks one of the two cars by hand and sets the count to match. Only the item with
    // the flag takes 1 off the count when disabled, so the parked car leaves it at 1.
    traffic->countedBySpawner = true;
    spawner->count = 1;
    parked->Disable();
    EXPECT_EQ(spawner->count, 1);
    traffic->Disable();
    EXPECT_EQ(spawner->count, 0);
    traffic->Disable();  // a second disable counts nothing more
    EXPECT_EQ(spawner->count, 0);
}

TEST_F(Pools, DespawnFollowsTheFirstCameraDistanceAndFacing) {
    RQ_ControlArray* cars = Cars();
    struct Case {
        const char* name;
        Vec3 pos;        // camera at the origin looking along +z
        float minDist;
        float since;     // game ms since the actor was last near enough
        bool gone;
    };
    // With a MinDist of 30 an actor at 45 or nearer is kept. At 60 it goes only when it is behind
    // the camera and more than 3000 ms have passed; at 100 it goes after more than 800 ms, whether
    // ahead or behind.
    const Case cases[] = {
        {"far, 800 ms", {0, 0, 100}, 30, 800, false},
        {"far, 801 ms", {0, 0, 100}, 30, 801, true},
        {"far behind, 801 ms", {0, 0, -100}, 30, 801, true},
        {"mid ahead, long ago", {0, 0, 60}, 30, 100000, false},
        {"mid behind, 3000 ms", {0, 0, -60}, 30, 3000, false},
        {"mid behind, 3001 ms", {0, 0, -60}, 30, 3001, true},
        {"mid aside, long ago", {60, 0, 0}, 30, 100000, false},  // f 0.5 is not below 0.5
        {"near, long ago", {0, 0, -45}, 30, 100000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RQ_TrafficItem* item = cars->GetOrCreate();
        ASSERT_NE(item, nullptr);
        item->BaseEnable();
        item->MinDist = c.minDist;
        // The distance is taken from body_pos, so the test sets that field and need not move the
        // object itself.
        item->control->body_pos = c.pos;
        item->last_time_ok = 1000;
        // The rule compares game time with last_time_ok, so the elapsed time is exactly the case's
        // since value: 1801 - 1000 = 801 ms is just over the limit of 800.
        RQ_Zelqa_Time::GameThisFrame = 1000 + c.since;
        item->OnUpdate();
        EXPECT_EQ(!item->object()->activeSelf(), c.gone);
        if (!c.gone) {
            // Near enough refreshes the time; farther keeps it.
            EXPECT_EQ(item->last_time_ok, Vec3::Distance(c.pos, {}) <= 45 ? 1000 + c.since : 1000);
            item->Disable();
        }
    }
    // Held, seated, player-driven actors stay wherever they are.
    RQ_TrafficItem* held = cars->GetOrCreate();
    held->BaseEnable();
    held->control->body_pos = {0, 0, 500};
    // At a distance of 500 and 100000 ms late, the item would go on its next update. Each guard is
    // thus tested alone: first the hold flag, then the user's input. Once neither is left, the
    // last OnUpdate removes it.
    held->last_time_ok = 0;
    RQ_Zelqa_Time::GameThisFrame = 100000;
    held->holdNotBackToCach = true;
    held->OnUpdate();
    EXPECT_TRUE(held->object()->activeSelf());
    held->holdNotBackToCach = false;
    RQ_InputControl* player = RQ_InputControl::Create("Player", RQ_InputControl::Type::User, held->control.get());
    held->OnUpdate();
    EXPECT_TRUE(held->object()->activeSelf());
    player->type = RQ_InputControl::Type::Ai;
    held->OnUpdate();
    EXPECT_FALSE(held->object()->activeSelf());
}

TEST_F(Pools, RemoveCarsNearDisablesEveryLooseCarInTheRadius) {
    RQ_ControlArray* cars = Cars();
    auto place = [&](Vec3 p) {
        FiveSecondsLater(cars);
        RQ_TrafficItem* i = cars->GetOrCreate();
        // No driver is passed, so the cars stand empty and only what is added below can protect
        // one from removal.
        i->EnalbeCar(nullptr, p, Quat::Identity());
        return i;
    };
    RQ_TrafficItem* near = place({10, 0, 0});
    // The radius is 50, so 49.5 falls just inside and 51 just outside. The held and the driven car
    // both stand 5 away, well inside, so their distance is not what saves them.
    RQ_TrafficItem* edge = place({0, 0, 49.5f});
    RQ_TrafficItem* far = place({0, 0, 51});
    RQ_TrafficItem* held = place({0, 0, 5});
    held->holdNotBackToCach = true;
    RQ_TrafficItem* driven = place({5, 0, 0});
    RQ_InputControl::Create("Player", RQ_InputControl::Type::User, driven->control.get());
    RQ_ControlArray::RemoveCarsNear({0, 0, 0}, 50);
    EXPECT_FALSE(near->object()->activeSelf());
    EXPECT_FALSE(edge->object()->activeSelf());
    EXPECT_TRUE(far->object()->activeSelf());
    EXPECT_TRUE(held->object()->activeSelf());
    EXPECT_TRUE(driven->object()->activeSelf());
}
