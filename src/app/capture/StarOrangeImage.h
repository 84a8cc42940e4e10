// The image "StarOrange" of the first user list: an orange five-pointed star, 20 × 20 pixels,
// drawn here so that the program carries no image file for it.
#pragma once

#include "platform/ByteArray.h"

namespace Quillbox {

// PNG data.
ByteArray starOrangeImage();

}  // namespace Quillbox
