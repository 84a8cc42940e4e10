// Tern::Color: an sRGB colour with alpha, each component from 0 to 1, as a text attribute value.
#pragma once

namespace Tern {

struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    bool operator==(const Color&) const = default;
};

}  // namespace Tern
