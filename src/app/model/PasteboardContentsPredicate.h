// pasteboardContentsPredicate: the store predicate that selects the clippings of one presentation
// type by bit tests on their stored kind bits ("(itemsWrapper.kinds & mask) == value"), so that
// filtering the history by type runs as one SQL query. Built once per type and kept for the life of
// the process; a value outside PresentationType is a programming error and aborts.
#pragma once

#include "app/model/PresentationType.h"
#include "store/Predicate.h"

namespace Quillbox {

const Predicate& pasteboardContentsPredicate(PresentationType contentType);

// The same translation for any condition on the kind bits, on the key path that holds them.
Predicate predicateOfKindsCondition(const KindsCondition& condition, const std::string& keyPath);

}  // namespace Quillbox
