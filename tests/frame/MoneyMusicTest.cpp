// Money, the shared random numbers and the race music.
#include <gtest/gtest.h>

#include <set>

#include "ai/RQ_Race.h"
#include "frame/RQ_MusicPlayer.h"
#include "frame/RQ_mRandom.h"
#include "frame/SettingsFixture.h"

using quorvane::test::SettingsWorld;

namespace {

TEST(MoneyTest, StartsAt6000WithoutWritingAndSavesEveryChange) {
    eng::test::TestWorld tw;
    // isInit is static and outlasts a test world, so it is cleared to make the next access load
    // again; with no key "M" stored the balance starts at 6000.
    RQ_Money::isInit = false;
    EXPECT_EQ(RQ_Money::Count(), 6000);
    EXPECT_FALSE(eng::Prefs::HasKey("M"));
    RQ_Money::Add(5000, "win race");
    EXPECT_EQ(eng::Prefs::GetString("M"), "11000");
    RQ_Money::Minus(20000, "Buy car: Van");  // no floor
    EXPECT_EQ(eng::Prefs::GetString("M"), "-9000");
    EXPECT_EQ(RQ_Money::AddedText(5000), "+ 5 000 $");
    EXPECT_EQ(RQ_Money::AddedText(1234567), "+ 1 234 567 $");
    EXPECT_EQ(RQ_Money::AddedText(500), "+ 500 $");
}

TEST(MoneyTest, AddingAndSubtractingStopAtTheEndsOfTheRange) {
    eng::test::TestWorld tw;
    RQ_Money::isInit = false;
    eng::Prefs::SetString("M", "2147483000");
    // 2147483000 is only 647 below the top of the range, so adding 5000 must stop at 2147483647
    // instead of wrapping round, in memory and in the stored text alike.
    RQ_Money::Add(5000, "win race");
    EXPECT_EQ(RQ_Money::Count(), 2147483647);
    EXPECT_EQ(eng::Prefs::GetString("M"), "2147483647");
    RQ_Money::Add(-5000, "refund");
    EXPECT_EQ(RQ_Money::Count(), 2147478647);
    RQ_Money::isInit = false;
    eng::Prefs::SetString("M", "-2147483000");
    RQ_Money::Minus(5000, "Buy car: Van");
    EXPECT_EQ(RQ_Money::Count(), -2147483647 - 1);
    // The lowest int has no positive counterpart in an int, so negating the amount first would
    // overflow; the exact result is -2147483648 + 2147483648 = 0.
    RQ_Money::Minus(-2147483647 - 1, "odd");
    EXPECT_EQ(RQ_Money::Count(), 0);
}

TEST(MoneyTest, StoredTextLoadsOnceAndUnparsableTextIsZero) {
    eng::test::TestWorld tw;
    for (auto [text, expected] : {std::pair{"250", 250}, std::pair{"lots", 0}}) {
        RQ_Money::isInit = false;
        eng::Prefs::SetString("M", text);
        EXPECT_EQ(RQ_Money::Count(), expected);
        eng::Prefs::SetString("M", "1");
        EXPECT_EQ(RQ_Money::Count(), expected);  // never reloaded during a run
    }
}

TEST(RandomTest, IntegerRangesExcludeTheTopAndFloatsIncludeBothEnds) {
    // The draws are random, so one draw could meet a wrong bound by luck; 200 rounds make that
    // unlikely.
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(RQ_mRandom::Range(0, 1), 0);
        // An empty range gives back its lower bound.
        EXPECT_EQ(RQ_mRandom::Range(5, 5), 5);
        int v = RQ_mRandom::Range(-2, 3);
        EXPECT_GE(v, -2);
        EXPECT_LT(v, 3);
        float f = RQ_mRandom::Range(1.0f, 2.0f);
        EXPECT_GE(f, 1.0f);
        EXPECT_LE(f, 2.0f);
    }
}

// Puts a player and its audio source on one object. Whether music is needed hangs on the static
// RQ_Race::me, so each test begins and ends with no race.
class MusicTest : public ::testing::Test {
protected:
    void SetUp() override {
        RQ_Race::me.Reset();
        obj = tw.world().CreateObject("Music");
        source = obj->AddComponent<eng::AudioSource>();
        player = obj->AddComponent<RQ_MusicPlayer>();
        player->audio = source;
    }
    void TearDown() override {
        RQ_Race::me.Reset();
        // Runs after the race reference is cleared, so that the static isNeedMusic does not stay
        // set for the next test.
        RQ_MusicPlayer::CheckNeedMusic();
    }
    static std::shared_ptr<eng::AudioClip> Clip(const char* name, float seconds) {
        // Silent samples at 1000 a second, so a 20 second clip holds 20000 of them.
        return std::make_shared<eng::AudioClip>(name, std::vector<int16_t>(size_t(seconds * 1000), 0), 1, 1000);
    }
    void StartRace() {
        RQ_Race::me = obj->AddComponent<RQ_Race>();
        RQ_MusicPlayer::CheckNeedMusic();
    }
    eng::test::TestWorld tw;
    eng::SceneObject* obj = nullptr;
    eng::AudioSource* source = nullptr;
    RQ_MusicPlayer* player = nullptr;
};

TEST_F(MusicTest, TracksNeverRepeatAndEveryTrackPlays) {
    player->musicsList = {Clip("a", 1), Clip("b", 1), Clip("c", 1)};
    StartRace();
    std::set<int> seen;
    // -1 is no track index, so the first round cannot count as a repeat.
    int last = -1;
    for (int i = 0; i < 60; ++i) {
        source->Stop();  // the track ended
        tw.Step(1);
        ASSERT_TRUE(source->isPlaying());
        EXPECT_NE(player->curIndex, last);
        last = player->curIndex;
        seen.insert(last);
    }
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(MusicTest, FewerThanTwoUsableTracksReplayTheOnlyOneOrStaySilent) {
    player->musicsList = {Clip("only", 1)};
    StartRace();
    tw.Step(1);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_EQ(source->clip, player->musicsList[0]);
    source->Stop();
    tw.Step(1);
    EXPECT_TRUE(source->isPlaying());

    source->Stop();
    // Without this the source would still hold the earlier clip; now neither it nor the list,
    // whose two entries are null, has anything to play.
    source->clip = nullptr;
    player->musicsList = {nullptr, nullptr};
    tw.Step(3);
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(MusicTest, TracksFadeInAndTheEndOfTheRaceFadesOutBySteps) {
    player->musicsList = {Clip("a", 20), Clip("b", 20)};
    StartRace();
    tw.Step(1);
    // With two tracks and the start index ruled out only index 1 is left, so the outcome is
    // certain.
    EXPECT_EQ(player->curIndex, 1);  // never the start index first
    // Half volume at 1.5 seconds fits a fade-in of 3 seconds; the clips last 20 seconds, so
    // neither this position nor 10 comes near their end.
    source->SetTime(1.5f);
    tw.Step(1);
    EXPECT_NEAR(source->volume, 0.5f, 0.02f);
    source->SetTime(10);
    tw.Step(1);
    EXPECT_FLOAT_EQ(source->volume, 1);

    obj->world()->Destroy(obj->GetComponent<RQ_Race>());
    tw.Step(1);
    RQ_MusicPlayer::CheckNeedMusic();
    EXPECT_FALSE(RQ_MusicPlayer::isNeedMusic);
    int frames = 0;
    // The limit of 1000 frames ends the loop even if the music never stops.
    while (source->isPlaying() && frames < 1000) {
        tw.Step(1);
        ++frames;
    }
    // Going from volume 1 to 0 in about 200 frames means steps of about 0.005 a frame.
    EXPECT_NEAR(frames, 200, 2);
    EXPECT_FLOAT_EQ(source->volume, 0);
}

}  // namespace
