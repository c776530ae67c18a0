#include "frame/RQ_MusicPlayer.h"

#include "ai/RQ_Race.h"
#include "ai/RQ_RaceTime.h"
#include "frame/RQ_mRandom.h"

void RQ_MusicPlayer::CheckNeedMusic() { isNeedMusic = RQ_Race::me.IsLive() || RQ_RaceTime::me.IsLive(); }

void RQ_MusicPlayer::OnCreate() {
    audio = object()->GetComponent<eng::AudioSource>();
    CheckNeedMusic();
}

void RQ_MusicPlayer::PlayNext() {
    // Another track than the last one, chosen uniformly. With no other usable track the only one is
    // played again, and with none at all the player stays silent (asking for "another track" then
    // would never find one).
    std::vector<int> others;
    for (int i = 0; i < int(musicsList.size()); ++i)
        if (i != curIndex && musicsList[i]) others.push_back(i);
    int pick;
    if (!others.empty()) pick = others[RQ_mRandom::Range(0, int(others.size()))];
    else if (curIndex >= 0 && curIndex < int(musicsList.size()) && musicsList[curIndex]) pick = curIndex;
    else return;
    curIndex = pick;
    audio->Stop();
    audio->clip = musicsList[pick];
    audio->SetTime(0);
    audio->Play();
}

void RQ_MusicPlayer::OnUpdate() {
    eng::AudioSource* a = audio.get();
    if (!a) return;
    if (isNeedMusic) {
        if (!a->isPlaying()) PlayNext();
        if (a->clip) {
            float t = a->time();
            float left = a->clip->length() - t;
            if (t < kFadeSeconds) a->volume = t / kFadeSeconds;
            else if (left < kFadeSeconds) a->volume = left / kFadeSeconds;
            else a->volume = 1;
        }
    } else if (a->isPlaying()) {
        a->volume -= kStopStep;
        if (a->volume <= 0) {
            a->volume = 0;
            a->Stop();
        }
    }
}

QV_COMPONENT(RQ_MusicPlayer);
