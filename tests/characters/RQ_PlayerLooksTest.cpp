// A person's presentation: the hidden head, the random skin, footsteps and body-impact sounds.
#include <gtest/gtest.h>

#include <cmath>

#include "characters/OnFootSupport.h"
#include "characters/RQ_PlayerGlobalData.h"
#include "characters/RQ_PlayerHead.h"
#include "characters/RQ_PlayerMaterial.h"
#include "characters/RQ_PlayerSound.h"
#include "characters/RQ_PlayerSoundCollision.h"
#include "frame/RQ_CachParticles.h"
#include "library/RQ_Zelqa_Time.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Assets.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Particles.h"
#include "platform/render/Texture.h"
#include "vehicles/RQ_PhysicMaterialData.h"

namespace eng::test {

namespace {

std::shared_ptr<Material> NewMaterial() { return std::make_shared<Material>(); }

// The renderer sits on a child object, so hiding the head has to search below the person to find
// it.
MeshRenderer* Renderer(SceneObject* under, const char* name, std::vector<std::shared_ptr<Material>> mats) {
    SceneObject* o = under->world()->CreateObject(name, under->transform());
    MeshRenderer* r = o->AddComponent<MeshRenderer>();
    r->sharedMaterials = std::move(mats);
    return r;
}

// The given volume is the voice's own level. Impact sounds scale it by the strength of the hit,
// while a footstep writes a new value.
AudioSource* Voice(World& w, const char* name, float volume) {
    SceneObject* o = w.CreateObject(name);
    AudioSource* s = o->AddComponent<AudioSource>();
    s->clip = Assets::Get<AudioClip>("impact");
    s->volume = volume;
    return s;
}

}  // namespace

// Materials are swapped slot by slot: the body loses only its skin slot and keeps the shirt. The
// renderers are added after the person exists and no step is run, so they have to be gathered when
// the head is hidden.
TEST(RQ_PlayerHead, HidingSwapsTheHeadMaterialsAndShowingPutsThemBack) {
    OnFootWorld w;
    Quorvane::me()->materials.empty = NewMaterial();
    RQ_PlayerControl* p = w.Person({0, 0, 0});
    RQ_PlayerHead* head = p->object()->GetComponent<RQ_PlayerHead>();
    auto skin = NewMaterial(), hair = NewMaterial(), shirt = NewMaterial();
    head->HideMaterials = {skin, hair};
    MeshRenderer* face = Renderer(p->object(), "Face", {skin, hair});
    MeshRenderer* body = Renderer(p->object(), "Body", {shirt, skin});
    MeshRenderer* hat = Renderer(p->object(), "Hat", {hair});
    EXPECT_EQ(head->headTr.get(), p->animator->GetBoneTransform(HumanBone::Head));
    EXPECT_EQ(head->SpineTr.get(), p->animator->GetBoneTransform(HumanBone::Spine));

    const auto empty = Quorvane::me()->materials.empty;
    head->SetVisibleHead(false);
    EXPECT_EQ(face->sharedMaterials, (std::vector{empty, empty}));
    EXPECT_EQ(body->sharedMaterials, (std::vector{shirt, empty}));
    // A second hide changes nothing (the saved materials stay the real ones).
    head->SetVisibleHead(false);
    EXPECT_EQ(body->sharedMaterials, (std::vector{shirt, empty}));
    // The hat is destroyed while its real material is still saved. Showing the head must pass over
    // the missing renderer and still restore the other two.
    w.world().DestroyImmediate(hat->object());
    head->SetVisibleHead(true);
    EXPECT_TRUE(head->isHeadVisible);
    EXPECT_EQ(face->sharedMaterials, (std::vector{skin, hair}));
    EXPECT_EQ(body->sharedMaterials, (std::vector{shirt, skin}));
    // The saved list has to be empty again, because the next hide fills it afresh.
    EXPECT_TRUE(head->wasMats.empty());
}

// The material and its textures are put on the template before its build is finished, so both
// people made from it start with the same shared skin. Each must swap in its own copy on its
// renderer, or setting one person's texture would change everyone's.
TEST(RQ_PlayerMaterial, EachPersonGetsItsOwnSkinCopy) {
    OnFootWorld w;
    auto skin = NewMaterial();
    std::vector<std::shared_ptr<Texture>> textures = {std::make_shared<Texture2D>(2, 2), std::make_shared<Texture2D>(2, 2)};
    SceneObject* t = PersonRig::Template(w.world());
    auto* m = t->AddComponent<RQ_PlayerMaterial>();
    m->mat = skin;
    m->textures = textures;
    SceneObject* look = w.world().NewObject("Look", t->transform(), true);
    look->AddComponent<MeshRenderer>()->sharedMaterials = {skin};
    w.world().FinishBuild(t);
    RQ_PlayerControl* a = w.Person({0, 0, 0}, 0, false);
    RQ_PlayerControl* b = w.Person({2, 0, 0}, 0, false);
    for (RQ_PlayerControl* p : {a, b}) {
        auto* pm = p->object()->GetComponent<RQ_PlayerMaterial>();
        MeshRenderer* r = p->transform()->Find("Look")->object()->GetComponent<MeshRenderer>();
        ASSERT_NE(pm->usedMatreial, nullptr);
        EXPECT_NE(pm->usedMatreial, skin);
        EXPECT_EQ(r->sharedMaterial(), pm->usedMatreial);
        // Either texture is a valid pick, and both people may draw the same one. That is why only
        // their materials are compared with each other below, not their textures.
        EXPECT_TRUE(pm->texture == textures[0] || pm->texture == textures[1]);
        EXPECT_EQ(pm->usedMatreial->mainTexture(), pm->texture);
    }
    EXPECT_NE(a->object()->GetComponent<RQ_PlayerMaterial>()->usedMatreial,
              b->object()->GetComponent<RQ_PlayerMaterial>()->usedMatreial);
    EXPECT_EQ(skin->mainTexture(), nullptr);  // the template's material is left alone
}

TEST(RQ_PlayerSound, AStepFiresWhenTheFootStopsGoingForward) {
    OnFootWorld w;
    // A surface with one foot voice; the person stands on it.
    SceneObject* surf = w.world().CreateObject("Surface");
    auto* data = surf->AddComponent<RQ_PhysicMaterialData>();
    data->mat = std::make_shared<PhysicMaterial>("Stone");
    AudioSource* step = Voice(w.world(), "Step", 1);
    data->foot.sounds.push_back(step);
    w.ground->GetComponent<Collider>()->SetMaterial(data->mat);
    RQ_PlayerControl* p = w.Person({0, 0, 0}, 0, false);
    // The foot finds its sound through the surface the person is touching, so the contact must
    // already be known before the foot is moved.
    ASSERT_EQ(p->physics->contactInfo.phMatData(), data);
    auto* sound = p->object()->GetComponent<RQ_PlayerSound>();
    // The foot swings out to 0.4 m ahead and stops: one step at 0.4^0.85.
    RQ_PlayerSound::Foot foot;
    SceneObject* footObj = w.world().CreateObject("Foot", p->transform());
    foot.footTr = footObj->transform();
    foot.playerTr = p->transform();
    // The foot is still moving forward at each of these updates, so none may sound. The step fires
    // on the next update, where z stays at 0.4. Its volume comes from the reach: 0.4 to the power
    // 0.85 is about 0.459.
    for (float z : {0.0f, 0.2f, 0.4f}) {
        footObj->transform()->SetLocalPosition({0, 0.05f, z});
        foot.Update(*sound);
        EXPECT_FALSE(step->isPlaying()) << z;
    }
    foot.Update(*sound);
    EXPECT_TRUE(step->isPlaying());
    EXPECT_NEAR(step->volume, std::pow(0.4f, 0.85f), 1e-4f);
    EXPECT_NEAR(step->volume, 0.46f, 0.01f);
    // Disarmed until the foot comes back behind 1.5 cm.
    step->Stop();
    footObj->transform()->SetLocalPosition({0, 0.05f, 0.3f});
    foot.Update(*sound);
    foot.Update(*sound);
    EXPECT_FALSE(step->isPlaying());
}

TEST(RQ_PlayerSound, WalkingPlaysFootstepsStandingDoesNot) {
    OnFootWorld w(true);  // no camera looks: the rig, which has no renderer, is never culled
    SceneObject* surf = w.world().CreateObject("Surface");
    auto* data = surf->AddComponent<RQ_PhysicMaterialData>();
    data->mat = std::make_shared<PhysicMaterial>("Stone");
    // This marks the foot sounds as the fallback for ground that has no surface data of its own.
    data->foot.isDefault = true;
    AudioSource* step = Voice(w.world(), "Step", 1);
    data->foot.sounds.push_back(step);
    RQ_PlayerControl* p = w.Person({0, 0, 0});
    w.tw.Step(60);
    EXPECT_FALSE(step->isPlaying());
    OnFootWorld::Set(p, RQ_InputControl::But::Human_Up, 1);
    OnFootWorld::Set(p, RQ_InputControl::But::Human_Run, 1);
    // Every step sets its voice's volume: count the frames that did.
    step->volume = 0;
    int steps = 0;
    for (int i = 0; i < 120; ++i) {
        w.tw.Step(1);
        // The whole list is searched every frame, so a step counts whichever voice plays it.
        for (const auto& r : data->foot.sounds)
            if (AudioSource* s = r.get(); s && s->volume > 0) {
                ++steps;
                s->volume = 0;
            }
    }
    // The ground has no surface data: the default foot sound plays, about twice per stride.
    EXPECT_GE(steps, 4);
    EXPECT_LE(steps, 12);
}

// The fixture sets up three effect templates, two voices and one person. The raw pointers own
// nothing: the objects belong to the world in w and are valid only as long as it is.
class ImpactSounds : public ::testing::Test {
protected:
    void SetUp() override {
        data = w.world().CreateObject("PlayerGlobalData")->AddComponent<RQ_PlayerGlobalData>();
        // The order counts, because a template's index is the effect number the cases expect: 0
        // weak, 1 medium, 2 strong.
        for (const char* n : {"Weak", "Medium", "Strong"}) {
            SceneObject* t = w.world().CreateTemplate(n);
            t->AddComponent<ParticleSystem>();
            data->impactParticles.push_back(t);
        }
        // The ranges overlap between 100 and 120, so the strengths used in the tests stay outside
        // that band and only one of these two voices can match.
        for (auto [name, lo, hi] : {std::tuple{"Soft", 30.0f, 120.0f}, {"Hard", 100.0f, 100000.0f}}) {
            AudioSource* s = Voice(w.world(), name, 0.8f);
            auto* v = s->object()->AddComponent<RQ_PlayerSoundCollision>();
            v->impactMin = lo;
            v->impactMax = hi;
            voices.push_back(v);
        }
        p = w.Person({0, 0, 0}, 0, false);
    }
    // Which effect template the pool played last (-1: none).
    int LastEffect() const {
        // The pool may not exist yet or may hold nothing, and both mean that no effect has played.
        // Otherwise its last item is the newest, and the template it was made from gives the
        // number.
        RQ_CachParticles* pool = RQ_CachParticles::me();
        if (!pool || pool->items.empty()) return -1;
        SceneObject* from = pool->items.back()->fromObject.get();
        for (size_t i = 0; i < data->impactParticles.size(); ++i)
            if (data->impactParticles[i].get() == from) return int(i);
        return -1;
    }
    int Playing() const {
        int n = 0;
        for (auto* v : voices) n += v->sound->isPlaying();
        return n;
    }
    // Moving the time of the last sound back makes it look older without running the world, so
    // voices keep playing and the person stays in place.
    void Later(float ms) { p->lastCollisionSound -= ms; }

    OnFootWorld w;
    RQ_PlayerGlobalData* data = nullptr;
    std::vector<RQ_PlayerSoundCollision*> voices;
    RQ_PlayerControl* p = nullptr;
};

// Strength 20 is below both ranges and stays silent. 90 takes the soft voice at 90 / 400 * 0.8 =
// 0.18 with no effect, while 150, 200 and 250 take the hard voice at 0.3, 0.4 and 0.5 and step
// through the three effects.
TEST_F(ImpactSounds, StrengthPicksTheVoiceTheVolumeAndTheEffect) {
    struct Case {
        float s;
        int voice;   // -1: none
        int effect;  // -1: none
    };
    for (Case c : {Case{20, -1, -1}, Case{90, 0, -1}, Case{150, 1, 0}, Case{200, 1, 1}, Case{250, 1, 2}}) {
        for (auto* v : voices) v->sound->Stop();
        // The size is noted before the hit because the last effect alone cannot show that nothing
        // new was played.
        const size_t before = RQ_CachParticles::me()->items.size();
        // Each case starts well past the shortest gap between two sounds, so none is dropped for
        // coming too soon.
        Later(100);
        const Vec3 at = p->body_pos + Vec3(1, 0.2f, 0);
        RQ_PlayerSoundCollision::NewImpact(c.s, at, p);
        EXPECT_EQ(Playing(), c.voice < 0 ? 0 : 1) << c.s;
        if (c.voice >= 0) {
            RQ_PlayerSoundCollision* v = voices[size_t(c.voice)];
            EXPECT_TRUE(v->sound->isPlaying()) << c.s;
            EXPECT_NEAR(v->sound->volume, Clamp01(c.s / 400) * 0.8f, 1e-5f);
            // Low points are raised half a metre.
            EXPECT_NEAR(v->transform()->position().y, at.y + 0.5f, 1e-4f);
        }
        if (c.effect < 0) EXPECT_EQ(RQ_CachParticles::me()->items.size(), before) << c.s;
        else EXPECT_EQ(LastEffect(), c.effect) << c.s;
    }
}

// The hit dropped at 50 ms must not renew the time of the last sound. If it did, the third hit
// would come only 30 ms after it and be dropped too, but it plays because 80 ms have passed since
// the real sound.
TEST_F(ImpactSounds, TwoHits50msApartMakeOneSoundAndFarPeopleNone) {
    Later(100);
    RQ_PlayerSoundCollision::NewImpact(60, p->body_pos, p);
    EXPECT_EQ(Playing(), 1);
    for (auto* v : voices) v->sound->Stop();
    Later(50);
    RQ_PlayerSoundCollision::NewImpact(60, p->body_pos, p);
    EXPECT_EQ(Playing(), 0);
    Later(30);  // 80 ms since the sound
    RQ_PlayerSoundCollision::NewImpact(60, p->body_pos, p);
    EXPECT_EQ(Playing(), 1);
    for (auto* v : voices) v->sound->Stop();
    // The gap is made long enough again, so the distance of 60 to the camera is the only reason
    // left for silence.
    Later(100);
    p->distToCam = 60;
    RQ_PlayerSoundCollision::NewImpact(60, p->body_pos, p);
    EXPECT_EQ(Playing(), 0);
}

// Strength 300 is above the soft voice's limit of 120, which leaves the two hard ones. The second
// was last played at 5 and the other at 10, so the second goes first. The next hit finds it busy
// and takes the other, and the third finds neither idle and must not cut one off.
TEST_F(ImpactSounds, TheOldestIdleVoiceOfTheRangeIsUsed) {
    AudioSource* s = Voice(w.world(), "Hard 2", 1);
    auto* second = s->object()->AddComponent<RQ_PlayerSoundCollision>();
    second->impactMin = 100;
    voices.push_back(second);
    voices[1]->lastPlay = 10;
    second->lastPlay = 5;
    Later(100);
    RQ_PlayerSoundCollision::NewImpact(300, p->body_pos, p);
    EXPECT_TRUE(second->sound->isPlaying());
    Later(100);
    RQ_PlayerSoundCollision::NewImpact(300, p->body_pos, p);
    EXPECT_TRUE(voices[1]->sound->isPlaying());  // the other one was busy
    Later(100);
    RQ_PlayerSoundCollision::NewImpact(300, p->body_pos, p);
    EXPECT_EQ(Playing(), 2);  // both busy: nothing more
}

}  // namespace eng::test
