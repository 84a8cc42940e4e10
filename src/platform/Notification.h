// Notification: what NotificationCenter delivers. The object is the sender, compared by identity
// only and never dereferenced by the centre (it may be null); the user info carries the details as
// plain values.
#pragma once

#include "platform/PropertyListValue.h"

#include <string>

namespace Quillbox {

struct Notification {
    std::string name;
    const void* object = nullptr;
    PropertyListValue::Dictionary userInfo;
};

}  // namespace Quillbox
