// iconScaledToFit: the size at which source applications' icons are kept. The history shows an
// application's icon at 20 × 20 pixels at most, so a larger icon is redrawn once when it is stored
// instead of being carried around, and scaled again, at full size.
#pragma once

#include "platform/ByteArray.h"

namespace Quillbox {

struct IconSize {
    int width = 0;
    int height = 0;

    bool operator==(const IconSize&) const = default;
};

// The largest size with the aspect ratio of `size` that fits within `bounds`: `size` itself when it
// already fits; otherwise the limiting side takes the bound and the other side is rounded to the
// nearest pixel (halves up), never below 1. `size` and `bounds` must be at least 1 × 1.
IconSize iconSizeToFit(IconSize size, IconSize bounds);

// PNG data of an icon fitting within `maxWidth` × `maxHeight`: `png` unchanged, byte for byte, when
// it is a PNG that decodes and already fits; else the picture redrawn at iconSizeToFit by area
// averaging, as PNG. Data that is not a PNG that decodes, including none at all, gives an empty
// result (no icon), with a warning on standard error unless the data was empty.
ByteArray iconScaledToFit(const ByteArray& png, int maxWidth = 20, int maxHeight = 20);

}  // namespace Quillbox
