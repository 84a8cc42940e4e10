// CanberraSoundPlayer: the program's sounds through libcanberra, the desktop's event-sound
// service. A sound name of the program is played as the sound theme's event of that name, falling
// back to the theme's "complete" event; without a sound device nothing plays and play() answers
// false.
//
// Threads: main thread only. The context is made on the first play, so a program that never plays
// a sound never opens the sound system.
#pragma once

#include <string>

#include "platform/SoundPlayer.h"

struct ca_context;

namespace Quillbox {

class CanberraSoundPlayer final : public SoundPlayer {
  public:
    CanberraSoundPlayer() = default;
    ~CanberraSoundPlayer() override;
    CanberraSoundPlayer(const CanberraSoundPlayer&) = delete;
    CanberraSoundPlayer& operator=(const CanberraSoundPlayer&) = delete;

    bool play(const std::string& soundName, double volume) override;

  private:
    ca_context* context_ = nullptr;
    bool unavailable_ = false;
};

}  // namespace Quillbox
