// SoundPlayer: plays one of the program's short sounds (such as the copy sound "StaplePaper") at a
// volume from 0 to 1, without waiting for it to end. Implementations: memory/MemorySoundPlayer
// (records what it was asked to play) and the desktop's sound service.
//
// Threads: main thread only.
#pragma once

#include <string>

namespace Quillbox {

class SoundPlayer {
  public:
    virtual ~SoundPlayer() = default;

    // Answers whether the sound could be started.
    virtual bool play(const std::string& soundName, double volume) = 0;
};

}  // namespace Quillbox
