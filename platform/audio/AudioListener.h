#pragma once
// Where the game is heard from (put one on the camera). When several are active the first made is
// used; with none, nothing is heard.
#include <vector>

#include "platform/core/Object.h"

namespace eng {

class AudioListener : public Component {
public:
    AudioListener();
    ~AudioListener() override;
    static const std::vector<AudioListener*>& All();
};

}  // namespace eng
