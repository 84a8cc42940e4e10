// PresentationType: how a clipping is presented and filtered (text, image, file, link, other),
// derived from its stored kind bits. The values are stored in settings and never change.
#pragma once

#include "app/model/KindsCondition.h"

#include <cstdint>

namespace Quillbox {

enum class PresentationType : std::uint32_t {
    Text = 1,
    Image = 2,
    File = 3,
    Link = 4,
    OtherTypes = 255,
};

PresentationType presentationTypeOfKinds(std::uint64_t kinds);

// The condition on stored kind bits that holds exactly when presentationTypeOfKinds gives
// `contentType`. Built once per type and kept for the life of the process. A value outside the
// enumeration is a programming error and aborts.
const KindsCondition& kindsConditionOfPresentationType(PresentationType contentType);

}  // namespace Quillbox
