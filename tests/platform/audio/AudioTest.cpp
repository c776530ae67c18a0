// Audio through the loopback device: the tests listen to what the engine renders.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioModule.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "support/TestWorld.h"

using namespace eng;

namespace {

// Makes a mono tone with a peak of 12000 out of 32768, an RMS of about 0.26 at full level, which
// leaves headroom and sits well above the 0.05 the tests take as audible. The phase is computed in
// double from the sample index, so it does not drift over the clip.
std::shared_ptr<AudioClip> Sine(float hz, float seconds, int rate = 22050) {
    std::vector<int16_t> s(size_t(seconds * rate));
    for (size_t i = 0; i < s.size(); ++i) s[i] = int16_t(std::lround(12000 * std::sin(6.283185307 * hz * double(i) / rate)));
    return std::make_shared<AudioClip>("sine", std::move(s), 1, rate);
}

struct Heard {
    double left = 0, right = 0;  // mean square per channel
    // Averages the two channels' power before taking the root, so a sound on one side only still
    // counts.
    double Rms() const { return std::sqrt((left + right) / 2); }
};

// The samples are interleaved left, right, so there are half as many frames as values. An empty
// capture gives zeros and no division.
Heard Measure(const std::vector<float>& st) {
    Heard h;
    size_t n = st.size() / 2;
    for (size_t i = 0; i < n; ++i) {
        h.left += double(st[2 * i]) * st[2 * i];
        h.right += double(st[2 * i + 1]) * st[2 * i + 1];
    }
    if (n) {
        h.left /= double(n);
        h.right /= double(n);
    }
    return h;
}

// Upward zero crossings of the mid channel per second.
double Frequency(const std::vector<float>& st, int rate) {
    // Counts whole cycles between the first and the last crossing, so the partial cycles at both
    // ends of the capture do not matter. Crossings at frames 100, 200 and 300 with a rate of 44100
    // give 2 * 44100 / 200 = 441 Hz.
    size_t n = st.size() / 2;
    int crossings = 0;
    size_t first = 0, last = 0;
    float prev = 0;
    for (size_t i = 0; i < n; ++i) {
        float m = st[2 * i] + st[2 * i + 1];
        if (i > 0 && prev < 0 && m >= 0) {
            if (!crossings) first = i;
            last = i;
            ++crossings;
        }
        prev = m;
    }
    // One crossing spans no cycle and would divide by zero. Silence has none, because the previous
    // value must be below zero.
    if (crossings < 2) return 0;
    return double(crossings - 1) * rate / double(last - first);
}

// Gives each test a world, a loopback audio module, a listener at the origin and a tone. The usual
// course is to make a source with Source(), play it and judge it with Listen(), which advances the
// world.
class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The main mixer is one object shared by the whole process, so its volumes are reset
        // before and after each test.
        AudioMixer::Main().ResetParameters();
        audio = std::make_unique<AudioModule>(tw.engine().config(), AudioModule::Output::Loopback);
        if (audio->output() != AudioModule::Output::Loopback) GTEST_SKIP() << "no loopback device";
        tw.engine().AddModule(audio.get());
        listener = tw.world().CreateObject("listener");
        listener->AddComponent<AudioListener>();
        // One second of 440 Hz holds 440 whole cycles, so the looping tone joins its own start
        // without a click.
        tone = Sine(440, 1.0f);
    }
    void TearDown() override {
        AudioMixer::Main().ResetParameters();
        // The order matters: the module leaves the engine first, then the objects go, and the
        // module itself is freed last, so it still exists while sources and listener are
        // destroyed.
        if (audio) tw.engine().RemoveModule(audio.get());
        tw.world().DestroyImmediate(listener);
        for (auto* o : made) tw.world().DestroyImmediate(o);
        audio.reset();
    }
    // Returns a looping source that is not playing yet. It is fully spatial unless blend says
    // otherwise. The object goes into made, which TearDown empties from the world.
    AudioSource* Source(Vec3 pos, float blend = 1, const char* group = nullptr) {
        SceneObject* o = tw.world().CreateObject("source");
        made.push_back(o);
        o->transform()->SetPosition(pos);
        auto* s = o->AddComponent<AudioSource>();
        s->clip = tone;
        s->loop = true;
        s->spatialBlend = blend;
        s->maxDistance = 100;
        if (group) s->outputGroup = AudioMixer::Main().FindGroup(group);
        return s;
    }
    // Frames of sound after a settling frame.
    Heard Listen(int frames = 10) {
        // The step before the capture lets changes made just before the call reach the output, so
        // a measurement does not mix old and new settings. Captured() keeps this recording, which
        // some tests go on to analyse for frequency.
        tw.Step();
        audio->StartCapture();
        tw.Step(frames);
        audio->StopCapture();
        return Measure(audio->Captured());
    }

    // Declared first so that it is destroyed last: the audio module is built from this world's
    // engine.
    test::TestWorld tw;
    std::unique_ptr<AudioModule> audio;
    SceneObject* listener = nullptr;
    std::vector<SceneObject*> made;
    std::shared_ptr<AudioClip> tone;
};

}  // namespace

TEST_F(AudioTest, SourceToTheRightIsLouderOnTheRight) {
    // 'R' louder right, 'L' louder left, 'C' balanced. A yaw of 90 turns the listener to face +x,
    // which puts +z on its left.
    struct Case {
        Vec3 pos;
        float listenerYaw;
        char side;
    } cases[] = {{{5, 0, 1}, 0, 'R'},   {{-5, 0, 1}, 0, 'L'},  {{5, 0, 1}, 180, 'L'},
                 {{-5, 0, 1}, 180, 'R'}, {{0, 0, 5}, 90, 'L'},  {{5, 0, 0}, 90, 'C'}};
    AudioSource* s = Source({0, 0, 0});
    s->Play();
    for (const Case& c : cases) {
        listener->transform()->SetEulerAngles({0, c.listenerYaw, 0});
        s->transform()->SetPosition(c.pos);
        Heard h = Listen();
        // The ratios below mean something only if there is a sound to compare.
        ASSERT_GT(h.Rms(), 0.01);
        const std::string what = "source " + std::to_string(c.pos.x) + " " + std::to_string(c.pos.z) +
                                 ", yaw " + std::to_string(c.listenerYaw);
        if (c.side == 'R') {
            // The values are mean squares, so a factor of 2 in them is about 1.41 in amplitude, or
            // 3 dB.
            EXPECT_GT(h.right, 2 * h.left) << what;
        } else if (c.side == 'L') {
            EXPECT_GT(h.left, 2 * h.right) << what;
        } else {
            EXPECT_NEAR(h.left / h.right, 1.0, 0.1) << what;
        }
    }
    // The position follows the object: moved from the right to the left while playing.
    listener->transform()->SetEulerAngles({0, 0, 0});
    s->transform()->SetPosition({5, 0, 0});
    Heard right = Listen();
    s->transform()->SetPosition({-5, 0, 0});
    Heard left = Listen();
    EXPECT_GT(right.right / right.left, 2.0);
    EXPECT_GT(left.left / left.right, 2.0);
    // Without spatial blend the sound stays in the middle, at full level wherever it is.
    s->spatialBlend = 0;
    Heard flat = Listen();
    EXPECT_NEAR(flat.left / flat.right, 1.0, 0.05);
}

// The sound is not spatial, so only pitch is at work. Fifteen frames are a quarter of a second,
// about 110 cycles of the tone, which is enough for the 2% tolerance.
TEST_F(AudioTest, PitchChangesTheFrequency) {
    AudioSource* s = Source({0, 0, 1}, 0);
    s->Play();
    tw.Step();
    audio->StartCapture();
    tw.Step(15);
    EXPECT_NEAR(Frequency(audio->Captured(), audio->SampleRate()), 440, 440 * 0.02);
    s->pitch = 1.5f;
    // One frame lets the new pitch take effect before the capture starts, so the recording holds
    // no stretch of the old one.
    tw.Step();
    audio->StartCapture();
    tw.Step(15);
    EXPECT_NEAR(Frequency(audio->Captured(), audio->SampleRate()), 660, 660 * 0.02);
}

TEST_F(AudioTest, GroupVolumesScaleTheirSources) {
    AudioSource* fx = Source({0, 0, 1}, 0, "effects");
    fx->Play();
    // Every later level is divided by this one, so the test does not depend on the device's
    // absolute output level.
    const double full = Listen().Rms();
    ASSERT_GT(full, 0.05);

    // -6.0206 dB is a factor of one half: 10 to the power of -6.0206 / 20 is 0.5.
    ASSERT_TRUE(AudioMixer::Main().SetFloat("effects", -6.0206f));
    EXPECT_NEAR(Listen().Rms() / full, 0.5, 0.02);
    ASSERT_TRUE(AudioMixer::Main().SetFloat("effects", -80));
    // -80 dB taken literally would be a factor of 0.0001 and leave an RMS above this limit, so the
    // bottom of the range has to mean real silence.
    EXPECT_LT(Listen().Rms(), 1e-6);
    ASSERT_TRUE(AudioMixer::Main().SetFloat("effects", 0));
    EXPECT_NEAR(Listen().Rms() / full, 1.0, 0.02);

    // Music is not an effect; master is above both.
    fx->outputGroup = AudioMixer::Main().FindGroup("music");
    AudioMixer::Main().SetFloat("effects", -80);
    EXPECT_NEAR(Listen().Rms() / full, 1.0, 0.02);
    AudioMixer::Main().SetFloat("master", -80);
    EXPECT_LT(Listen().Rms(), 1e-6);
    fx->outputGroup = nullptr;  // no group: master
    EXPECT_LT(Listen().Rms(), 1e-6);
    // Effects is still at -80 here. The source without a group is heard again as soon as master is
    // back at 0, so it follows master alone.
    AudioMixer::Main().SetFloat("master", 0);
    fx->volume = 0.25f;
    EXPECT_NEAR(Listen().Rms() / full, 0.25, 0.02);
}

// The fixture's sources have a maxDistance of 100. 55 is midway between 10 and 100, so a straight
// fade would halve the level, and the limits 0.3 and 0.7 leave room around that. 150 lies beyond
// the end.
TEST_F(AudioTest, DistanceFadesToSilenceAtMaxDistance) {
    AudioSource* s = Source({0, 0, 10});
    s->Play();
    const double near = Listen().Rms();
    s->transform()->SetPosition({0, 0, 55});
    const double mid = Listen().Rms();
    s->transform()->SetPosition({0, 0, 150});
    const double far = Listen().Rms();
    EXPECT_GT(near, 0.05);
    EXPECT_LT(mid, near * 0.7);
    EXPECT_GT(mid, near * 0.3);
    EXPECT_LT(far, 1e-6);
    // Without a listener nothing is heard.
    s->transform()->SetPosition({0, 0, 10});
    tw.world().DestroyImmediate(listener);
    // TearDown destroys whatever listener points to, so the pointer gets a new object, one without
    // an AudioListener.
    listener = tw.world().CreateObject("listener (none)");
    EXPECT_LT(Listen().Rms(), 1e-6);
}

TEST_F(AudioTest, PlayStopPauseAndPosition) {
    AudioSource* s = Source({0, 0, 1}, 0);
    s->clip = Sine(440, 0.25f);
    s->loop = false;
    EXPECT_FALSE(s->isPlaying());
    s->Play();
    EXPECT_TRUE(s->isPlaying());
    tw.Step(6);  // 0.1 s
    // The position may be off by nearly two frames, as the mix does not advance exactly in step
    // with the world.
    EXPECT_NEAR(s->time(), 0.1f, 0.03f);
    s->Pause();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_TRUE(s->isPaused());
    const float paused = s->time();
    tw.Step(6);
    EXPECT_NEAR(s->time(), paused, 0.001f);
    EXPECT_LT(Listen(3).Rms(), 1e-6);
    s->UnPause();
    EXPECT_TRUE(s->isPlaying());
    // About 0.1 s had been played before the pause, so another 0.25 s takes the clip past its end.
    // A source that ends by itself goes back to position 0.
    tw.Step(15);  // well past the end of a quarter-second clip
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(s->time(), 0.0f);

    // A set position is where the next play starts; Stop goes back to the start.
    s->SetTime(0.2f);
    s->Play();
    EXPECT_NEAR(s->time(), 0.2f, 0.01f);
    // From 0.2 s another 0.1 s passes the end at 0.25, so the clip stops. Had Play started from 0
    // it would still be running.
    tw.Step(6);
    EXPECT_FALSE(s->isPlaying());
    s->loop = true;
    s->Play();
    tw.Step(30);  // 0.5 s of a 0.25 s loop
    EXPECT_TRUE(s->isPlaying());
    EXPECT_LT(s->time(), 0.25f);
    s->Stop();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(s->time(), 0.0f);
    EXPECT_LT(Listen(3).Rms(), 1e-6);

    // Disabling a source stops it; a disabled source does not start.
    s->Play();
    s->SetEnabled(false);
    EXPECT_FALSE(s->isPlaying());
    s->Play();
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioTest, StoppedSourcesGiveTheirVoicesBack) {
    // More sources than the device has voices, each played and stopped in turn.
    for (int i = 0; i < 300; ++i) {
        AudioSource* s = Source({0, 0, 1}, 0);
        s->Play();
        tw.Step();
        s->Stop();
        // The step after Stop gives the module a frame to take the voice back. The sources
        // themselves stay alive until TearDown, so only stopping can free voices here.
        tw.Step();
    }
    AudioSource* last = Source({0, 0, 1}, 0);
    last->Play();
    // Judged by ear and not by isPlaying(), since a source without a voice might still count as
    // playing.
    EXPECT_GT(Listen().Rms(), 0.05);
}

TEST_F(AudioTest, AVoiceTakenAfreshGetsEveryParameterAgain) {
    // The output is only told what changed since a voice was last set up. A voice handed back and
    // taken again (by the same source or another) starts from the device's own defaults, so it
    // must be given everything again, even values equal to what its last owner had.
    AudioSource* a = Source({5, 0, 1});
    a->volume = 0.25f;
    a->pitch = 1.5f;
    a->Play();
    const Heard first = Listen();
    // Analyses the recording Listen() has just made, so level and frequency come from the same
    // stretch of sound.
    const double firstHz = Frequency(audio->Captured(), audio->SampleRate());
    ASSERT_GT(first.Rms(), 0.01);
    ASSERT_GT(first.right, 2 * first.left);

    struct Case {
        const char* what;
        bool otherSource;
    } cases[] = {{"the same source played again", false}, {"another source on the freed voice", true}};
    for (const Case& c : cases) {
        a->Stop();
        tw.Step(2);  // the stopped source's voice goes back
        AudioSource* s = a;
        if (c.otherSource) {
            // The first source is disabled so that the new one, with equal settings, is the only
            // one that can be heard.
            a->SetEnabled(false);
            s = Source({5, 0, 1});
            s->volume = 0.25f;
            s->pitch = 1.5f;
        }
        s->Play();
        const Heard again = Listen();
        EXPECT_NEAR(again.Rms() / first.Rms(), 1.0, 0.05) << c.what;
        EXPECT_GT(again.right, 2 * again.left) << c.what;
        EXPECT_NEAR(Frequency(audio->Captured(), audio->SampleRate()), firstHz, firstHz * 0.02) << c.what;
        // The source now playing becomes the one the next round stops, and the one still sounding
        // when the listener is switched off.
        a = s;
    }

    // The listener gone silences everything; one back brings it all back at once.
    listener->GetComponent<AudioListener>()->SetEnabled(false);
    EXPECT_LT(Listen().Rms(), 1e-6);
    listener->GetComponent<AudioListener>()->SetEnabled(true);
    EXPECT_NEAR(Listen().Rms() / first.Rms(), 1.0, 0.05);
}

TEST_F(AudioTest, AOneShotPlayedAgainTheMomentItEndsPlaysAtOnce) {
    // The game's pattern: "if it is not playing, play it", asked right after the mix ended the clip.
    AudioSource* s = Source({0, 0, 1}, 0);
    s->clip = Sine(440, 0.25f);
    s->loop = false;
    s->Play();
    int frames = 0;
    // The clip should take about 15 frames. The limit of 60 keeps a source that never ends from
    // hanging the test.
    while (s->isPlaying() && frames < 60) {
        tw.Step();
        ++frames;
    }
    ASSERT_FALSE(s->isPlaying()) << "a quarter-second clip still playing after a second";
    // The lower limit is 12 and not 15, because the mix may reach the end a little before the
    // world's clock does.
    EXPECT_GE(frames, 12);
    s->Play();
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), 0.0f, 0.001f);
    // These three frames and the four Listen(3) takes add up to about 0.12 s, so the second play
    // is still inside the 0.25 s clip. The fifteen after them finish it.
    tw.Step(3);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_GT(Listen(3).Rms(), 0.05);
    tw.Step(15);
    EXPECT_FALSE(s->isPlaying());
}

// With no output there is no mix to report a position, so the source's time has to follow the
// world's. At pitch 2, six steps of 1/60 s cover 0.2 s of the clip, and twelve more would reach
// 0.6 s, past its end at 0.5.
TEST(AudioSilent, WithoutAnOutputSourcesKeepTheirTime) {
    test::TestWorld tw;
    AudioModule audio(tw.engine().config(), AudioModule::Output::None);
    tw.engine().AddModule(&audio);
    auto* s = tw.world().CreateObject("s")->AddComponent<AudioSource>();
    s->clip = std::make_shared<AudioClip>("half", std::vector<int16_t>(11025), 1, 22050);  // 0.5 s
    s->pitch = 2;
    s->Play();
    tw.Step(6);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), 0.2f, 0.001f);
    tw.Step(12);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(s->time(), 0.0f);
    // The module is a local that dies before the world does, so it has to leave the engine first.
    tw.engine().RemoveModule(&audio);
}

TEST(AudioClip, ReadsPcmWavAndRefusesOthers) {
    // Builds a small WAV file in memory. Samples are written as 16-bit values or else as single
    // bytes, which is why the 24-bit case below passes none.
    auto wav = [](int channels, int bits, int rate, const std::vector<int>& samples, int format = 1) {
        std::string d;
        // WAV numbers are little-endian, so the low byte goes first.
        auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) d += char((v >> (8 * i)) & 0xff); };
        auto u16 = [&](uint16_t v) { d += char(v & 0xff); d += char(v >> 8); };
        uint32_t bytes = uint32_t(samples.size() * size_t(bits / 8));
        d += "RIFF";
        // The RIFF size counts everything after itself: 4 for "WAVE", 24 for the format chunk and
        // 8 for the data header make 36, then the samples, then 10 for the extra LIST chunk.
        u32(36 + bytes + 10);
        d += "WAVE";
        d += "LIST";  // an unrelated chunk first
        u32(2);
        d += "ab";
        d += "fmt ";
        u32(16);
        u16(uint16_t(format));
        u16(uint16_t(channels));
        u32(uint32_t(rate));
        u32(uint32_t(rate * channels * bits / 8));
        u16(uint16_t(channels * bits / 8));
        u16(uint16_t(bits));
        d += "data";
        u32(bytes);
        for (int s : samples) {
            if (bits == 16) u16(uint16_t(int16_t(s)));
            else d += char(uint8_t(s));
        }
        return d;
    };
    std::string err;
    auto c = AudioClip::FromWav("st", wav(2, 16, 8000, {1, -2, 300, -32768}), &err);
    ASSERT_TRUE(c) << err;
    EXPECT_EQ(c->channels(), 2);
    EXPECT_EQ(c->frequency(), 8000);
    // Four values in two channels are two sample frames.
    EXPECT_EQ(c->samples(), 2);
    EXPECT_EQ(c->data(), (std::vector<int16_t>{1, -2, 300, -32768}));
    auto c8 = AudioClip::FromWav("b", wav(1, 8, 11025, {128, 255, 0}), &err);
    ASSERT_TRUE(c8) << err;
    // 8-bit WAV samples are unsigned with 128 as the middle, so each becomes (value - 128) * 256:
    // 255 gives 127 * 256 and 0 gives -128 * 256.
    EXPECT_EQ(c8->data(), (std::vector<int16_t>{0, 127 * 256, -128 * 256}));

    // In the built file the data header starts at byte 46 and the samples at 54. Cutting at 56
    // leaves two of the four sample bytes, a truncated chunk. Cutting at 50 leaves the chunk's
    // name without its size, so no data chunk is found.
    const std::pair<std::string, const char*> bad[] = {
        {"RIFX....WAVE", "not a WAV file"},
        {wav(1, 16, 8000, {1}, 3), "only PCM WAV files are supported"},
        {wav(3, 16, 8000, {1, 2, 3}), "only mono and stereo WAV files are supported"},
        {wav(1, 24, 8000, {}), "only 8 and 16-bit WAV files are supported"},
        {wav(1, 16, 8000, {1, 2}).substr(0, 56), "truncated WAV chunk"},
        {wav(1, 16, 8000, {1, 2}).substr(0, 50), "WAV file without data"},
    };
    for (auto& [bytes, want] : bad) {
        EXPECT_FALSE(AudioClip::FromWav("x", bytes, &err));
        EXPECT_EQ(err, want);
    }
}

TEST(AudioClip, GameClipsLoadFromContent) {
    for (const char* name : {"engine_loop", "impact", "footstep"}) {
        std::string err;
        auto c = Assets::Get<AudioClip>(name, &err);
        ASSERT_TRUE(c) << name << ": " << err;
        EXPECT_EQ(c->channels(), 1);
        EXPECT_EQ(c->frequency(), 22050);
        EXPECT_GT(c->length(), 0.05f);
        EXPECT_LT(c->length(), 1.0f);
    }
    std::string err;
    EXPECT_FALSE(Assets::Get<AudioClip>("no_such_sound", &err));
    // The message names the file that was looked for, with the extension the caller did not give.
    EXPECT_NE(err.find("no_such_sound.wav"), std::string::npos);
}

TEST(AudioMixer, GroupsAndExposedParameters) {
    AudioMixer& m = AudioMixer::Main();
    m.ResetParameters();
    auto fx = Assets::Get<AudioMixerGroup>("effects");
    ASSERT_TRUE(fx);
    EXPECT_EQ(fx->parent(), m.FindGroup("master").get());
    EXPECT_EQ(fx->audioMixer(), &m);
    EXPECT_FALSE(Assets::Get<AudioMixerGroup>("voices"));
    // Starts at a value the group does not have, so reading 0 proves that GetFloat wrote it.
    float db = 1;
    EXPECT_TRUE(m.GetFloat("music", db));
    EXPECT_EQ(db, 0.0f);
    EXPECT_FALSE(m.SetFloat("voices", -3));
    EXPECT_FALSE(m.GetFloat("voices", db));
    // Values are clamped to -80 to 20 dB, as the read-backs here and below show. At the bottom the
    // gain is exactly 0.
    m.SetFloat("effects", -200);
    m.GetFloat("effects", db);
    EXPECT_EQ(db, -80.0f);
    EXPECT_EQ(fx->LinearGain(), 0.0f);
    m.SetFloat("effects", 6);
    m.SetFloat("master", -6);
    // A group's gain includes its parent's: +6 dB and master's -6 dB add up to 0 dB, a factor of
    // 1.
    EXPECT_NEAR(fx->LinearGain(), 1.0f, 1e-5f);
    m.SetFloat("effects", 100);
    m.GetFloat("effects", db);
    EXPECT_EQ(db, 20.0f);
    // Leaves the shared mixer at its defaults for the tests that follow.
    m.ResetParameters();
}
