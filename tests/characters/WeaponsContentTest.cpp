// The weapons' content: every template loads cleanly, the saloon's mounts arm it with the four
// car weapons, the armour bubble sits on it hidden, and the main scene hands the projectile
// templates to the scene root.
#include <gtest/gtest.h>

#include "characters/RQ_Bomb.h"
#include "characters/RQ_Bonus.h"
#include "characters/RQ_BonusBox.h"
#include "characters/RQ_Chainsaw.h"
#include "characters/RQ_PlayerGlobalData.h"
#include "characters/RQ_Shots.h"
#include "characters/RQ_WeaponeInfo.h"
#include "characters/RQ_WeaponMine.h"
#include "characters/RQ_WeaponeAzot1.h"
#include "characters/RQ_WeaponeGun1.h"
#include "characters/RQ_WeaponeMine1.h"
#include "characters/RQ_WeaponeRocket1.h"
#include "characters/RQ_WeaponeSetup.h"
#include "frame/Quorvane.h"
#include "platform/core/Content.h"
#include "platform/core/Log.h"
#include "tests/characters/WeaponsSupport.h"
#include "vehicles/RQ_CarBron.h"
#include "vehicles/RQ_CarControl.h"

using namespace weapons_test;

TEST(WeaponsContent, EveryWeaponTemplateLoadsWithoutAComplaint) {
    WeaponsWorld w;
    // The capture starts before the first template is loaded, so the counts after the loop cover
    // the loading of each one.
    eng::LogCapture log;
    for (const char* name : {"WeaponeGun1", "WeaponeRocket1", "WeaponeMine1", "WeaponeCarAzot1", "Bullet", "Rocket", "Mine",
                             "BonusMine", "BonusRoket", "BonusBullet", "BonusKey", "BonusBron", "BonusAzot", "AmmoBox",
                             "BulletImpact", "ShotHit", "RocketTrail", "RocketImpact", "MineExplosion", "BombExplosion",
                             "PickupTake", "MuzzleFlashA", "MuzzleFlashB", "PunchHit", "ChainsawSparks", "HandGun", "HandUzi",
                             "HandAk47", "HandDetonator", "HandBomb", "Chainsaw"})
        EXPECT_NE(eng::Content::Template(w.W(), name), nullptr) << name;
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 0);
    EXPECT_EQ(log.Count(eng::LogLevel::Warning), 0);

    // The pickups: one of each kind.
    const RQ_Bonus::BonusType kinds[] = {RQ_Bonus::BonusType::BonusMine, RQ_Bonus::BonusType::BonusRoket,
                                         RQ_Bonus::BonusType::BonusBullet, RQ_Bonus::BonusType::BonusKey,
                                         RQ_Bonus::BonusType::BonusBron, RQ_Bonus::BonusType::BonusAzot};
    // names and kinds are read with the same index, so the two lists must keep the same order and
    // length; the loop below runs over 6.
    const char* names[] = {"BonusMine", "BonusRoket", "BonusBullet", "BonusKey", "BonusBron", "BonusAzot"};
    for (int i = 0; i < 6; ++i) {
        RQ_Bonus* b = eng::Content::Template(w.W(), names[i])->GetComponent<RQ_Bonus>();
        ASSERT_NE(b, nullptr) << names[i];
        EXPECT_EQ(b->type, kinds[i]) << names[i];
    }
    EXPECT_EQ(eng::Content::Template(w.W(), "AmmoBox")->GetComponent<RQ_BonusBox>()->type, RQ_Bonus::BonusType::BonusBullet);
}

TEST(WeaponsContent, TheSaloonsMountsArmItAndItCarriesAHiddenArmourBubble) {
    WeaponsWorld w;
    eng::LogCapture log;
    SceneObject* car = w.W().Clone(eng::Content::Template(w.W(), "Saloon"));
    car->transform()->SetPosition({0, 0.6f, 0});
    // Ten steps pass before the first checks, so an unarmed car is not just one whose mounts had
    // no time to act.
    w.Step(10);
    auto* cc = car->GetComponent<RQ_CarControl>();
    ASSERT_NE(cc, nullptr);
    ASSERT_TRUE(cc->bron);
    EXPECT_FALSE(cc->bron->GetUse());
    EXPECT_FALSE(cc->bron->mesh->enabled());
    EXPECT_TRUE(cc->weapones.empty()) << "unarmed until a zone or the wheel arms it";

    std::vector<RQ_WeaponeSetup*> mounts = car->GetComponentsInChildren<RQ_WeaponeSetup>();
    ASSERT_EQ(mounts.size(), 4u);
    // Create is what arms the car. Each mount adds its weapon to the car's list, which goes from
    // empty to four entries.
    for (RQ_WeaponeSetup* m : mounts) EXPECT_NE(m->Create(), nullptr) << m->object()->name;
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 0);
    ASSERT_EQ(cc->weapones.size(), 4u);
    // dynamic_cast gives null for a missing weapon as well as for one of the wrong class, so the
    // one ASSERT further down covers both and guards the reads after it.
    auto* gun = dynamic_cast<RQ_WeaponeGun1*>(cc->GetWeapone(RQ_Weapone::Type::CarBullet));
    auto* rockets = dynamic_cast<RQ_WeaponeRocket1*>(cc->GetWeapone(RQ_Weapone::Type::CarRocket));
    auto* mines = dynamic_cast<RQ_WeaponeMine1*>(cc->GetWeapone(RQ_Weapone::Type::CarMine));
    auto* nitro = dynamic_cast<RQ_WeaponeAzot1*>(cc->GetWeapone(RQ_Weapone::Type::CarAzot));
    ASSERT_TRUE(gun && rockets && mines && nitro);
    EXPECT_EQ(gun->itemCount(), 30);
    EXPECT_TRUE(gun->root && gun->Stvol && gun->ShotSound);
    EXPECT_EQ(rockets->GetMaxCount(), 4);
    // The rocket count equals the maximum of 4, so these come in full.
    EXPECT_EQ(rockets->itemCount(), 4);
    EXPECT_EQ(mines->itemCount(), 4);
    ASSERT_TRUE(mines->useMine);
    EXPECT_EQ(mines->useMine->name, "Mine");
    EXPECT_EQ(nitro->itemCount(), 7);
    EXPECT_EQ(nitro->lights.size(), 2u) << "a flame at both exhausts";
    EXPECT_EQ(cc->selectWeapone.get(), rockets) << "the first weapon to come in empty";
    // The muzzle sits ahead of the roof, the mine hatch under the boot.
    const Vec3 muzzle = car->transform()->InverseTransformPoint(gun->Stvol->position());
    // The muzzle is measured in the car's own frame, so the height the car was placed at or has
    // sunk to does not matter: more than 0.5 ahead of the origin and more than 1.3 above it.
    EXPECT_GT(muzzle.z, 0.5f);
    EXPECT_GT(muzzle.y, 1.3f);
}

TEST(WeaponsContent, TheMainSceneGivesTheSceneRootItsProjectilesAndShots) {
    eng::test::TestWorld tw(true);
    eng::Layers::Load(eng::App::ContentDir() + "/layers.xml");  // as the game does before its first scene
    // Started after the layers are loaded, so the count covers the scene and nothing before it.
    eng::LogCapture log;
    eng::Content::LoadScene(tw.world(), "Main", 0);
    Quorvane* root = Quorvane::me();
    ASSERT_NE(root, nullptr);
    // Exactly one template of each sort is expected; the ASSERTs also make the [0] reads below
    // valid.
    ASSERT_EQ(root->weapones.bullets.size(), 1u);
    ASSERT_EQ(root->weapones.rockets.size(), 1u);
    ASSERT_EQ(root->weapones.mines.size(), 1u);
    EXPECT_TRUE(root->weapones.bullets[0]->GetComponent<RQ_WeaponeBullet>());
    EXPECT_TRUE(root->weapones.rockets[0]->GetComponent<RQ_WeaponRoket>());
    EXPECT_EQ(root->weapones.mines[0]->name, "Mine");
    // me is a static that is set once the scene is loaded; it is tested before testParticles is
    // read through it.
    ASSERT_TRUE(RQ_Shots::me);
    EXPECT_TRUE(RQ_Shots::me->testParticles);
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 0);
}

TEST(WeaponsContent, TheMainScenesPeopleDataHoldsTheSixHandWeaponModels) {
    eng::test::TestWorld tw(true);
    eng::Layers::Load(eng::App::ContentDir() + "/layers.xml");  // as the game does before its first scene
    eng::LogCapture log;
    eng::Content::LoadScene(tw.world(), "Main", 0);
    RQ_PlayerGlobalData* data = RQ_PlayerGlobalData::me.get();
    ASSERT_NE(data, nullptr);
    EXPECT_FALSE(data->armShots.empty());
    const RQ_PlayerGlobalData::Weapones& m = data->weapones;
    struct Case {
        const char* name;
        SceneObject* model;
        bool shoots;  // a muzzle with flashes and a crosshair
    };
    // The first three must have the parts for shooting. For the other three the loop checks just
    // the model and its info; the Bomb and the Chainsaw get their own checks after it.
    for (Case c : {Case{"Gun", m.Gun.get(), true}, Case{"Uzi", m.Uzi.get(), true}, Case{"Ak47", m.Ak47.get(), true},
                   Case{"Detonator", m.Detonator.get(), false}, Case{"Bomb", m.Bomb.get(), false},
                   Case{"Chainsaw", m.Chainsaw.get(), false}}) {
        ASSERT_NE(c.model, nullptr) << c.name;
        auto* info = c.model->GetComponentInChildren<RQ_WeaponeInfo>(true);
        ASSERT_NE(info, nullptr) << c.name;
        if (c.shoots) {
            EXPECT_TRUE(info->pointer) << c.name;
            ASSERT_TRUE(info->firePoint) << c.name;
            // Taken in the model's own frame, so the muzzle must lie more than 0.1 ahead of the
            // model's origin along z wherever the template stands.
            EXPECT_GT(c.model->transform()->InverseTransformPoint(info->firePoint->position()).z, 0.1f) << c.name;
            // With two entries the flashes alternate, as GetPartiles steps through the list.
            EXPECT_EQ(info->firePartiles.size(), 2u) << c.name;
        }
    }
    // The left side of && keeps explosion from being read when the component is missing.
    EXPECT_TRUE(m.Bomb->GetComponent<RQ_Bomb>() && m.Bomb->GetComponent<RQ_Bomb>()->explosion);
    EXPECT_TRUE(m.Bomb->GetComponent<eng::Body>());
    auto* saw = m.Chainsaw->GetComponent<RQ_Chainsaw>();
    ASSERT_NE(saw, nullptr);
    EXPECT_TRUE(saw->enableSound && saw->workSound);
    // This info is read from the Chainsaw's root object itself, not from its children; the saw
    // needs a firePoint although the table lists it as not shooting.
    EXPECT_TRUE(m.Chainsaw->GetComponent<RQ_WeaponeInfo>()->firePoint);
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 0);
}
