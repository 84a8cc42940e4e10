/*
 * Plays event sounds through a libcanberra context made on first use. If the context cannot be
 * made, or the driver or daemon is missing, every later play answers false without trying.
 */
#include "linux/sound/CanberraSoundPlayer.h"

#include <canberra.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Quillbox {

CanberraSoundPlayer::~CanberraSoundPlayer() {
    if (context_) {
        ca_context_destroy(context_);
    }
}

bool CanberraSoundPlayer::play(const std::string& soundName, double volume) {
    if (unavailable_) {
        return false;
    }
    if (!context_) {
        // A failed creation marks the player unavailable for good.
        if (ca_context_create(&context_) != CA_SUCCESS) {
            context_ = nullptr;
            unavailable_ = true;
            return false;
        }
        ca_context_change_props(context_, CA_PROP_APPLICATION_NAME, "Quillbox",
                                CA_PROP_APPLICATION_ID, "quillbox", nullptr);
    }
    // The service takes the volume in decibels.
    char decibels[32];
    // The volume is turned into decibels: 0.5 gives -6.02 and 1 gives 0.00. Clamping to 0.001
    // keeps log10 finite, so a volume of 0 plays at -60 dB.
    std::snprintf(decibels, sizeof decibels, "%.2f",
                  20 * std::log10(std::clamp(volume, 0.001, 1.0)));
    int result = ca_context_play(context_, 0, CA_PROP_EVENT_ID, soundName.c_str(),
                                 CA_PROP_CANBERRA_VOLUME, decibels, nullptr);
    // Only a sound missing from the theme is retried as "complete"; any other result is kept.
    if (result == CA_ERROR_NOTFOUND) {
        result = ca_context_play(context_, 0, CA_PROP_EVENT_ID, "complete", CA_PROP_CANBERRA_VOLUME,
                                 decibels, nullptr);
    }
    // No device, no daemon: stay silent from now on rather than retry on every copy.
    if (result == CA_ERROR_NODRIVER || result == CA_ERROR_DISCONNECTED) {
        unavailable_ = true;
    }
    return result == CA_SUCCESS;
}

}  // namespace Quillbox
