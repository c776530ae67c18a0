#pragma once
// Race music: random tracks while a lap race or a time trial runs, each with a 3 s fade in and
// out, and a slow fade to silence when none runs.
#include <memory>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Handle.h"
#include "platform/core/Object.h"

class RQ_MusicPlayer : public eng::Component {
public:
    std::vector<std::shared_ptr<eng::AudioClip>> musicsList;
    int curIndex = 0;
    eng::Ref<eng::AudioSource> audio;
    static inline bool isNeedMusic = false;

    static void Describe(eng::Fields& f) {
        eng::Component::Describe(f);
        f.Add("musicsList", &RQ_MusicPlayer::musicsList);
    }

    // Music is wanted while a lap race or a time trial exists.
    static void CheckNeedMusic();

    void OnCreate() override;
    void OnUpdate() override;

    static constexpr float kFadeSeconds = 3;
    static constexpr float kStopStep = 0.005f;  // volume lost per frame once no race runs

private:
    void PlayNext();
};
