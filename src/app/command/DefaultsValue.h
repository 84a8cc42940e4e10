// The values of `quillbox defaults write KEY -TYPE VALUE`, read as the familiar defaults tool reads
// them: -bool takes YES/NO, true/false or 1/0 (any case), -int a whole number, -float a number,
// -string the text as it is, -json any JSON value (objects become dictionaries, as in the
// settings file).
#pragma once

#include <optional>
#include <string>

#include "platform/PropertyListValue.h"

namespace Quillbox {

// Whether `type` is one of the five type options.
bool isDefaultsValueType(const std::string& type);
// None when the text is not a value of that type.
std::optional<PropertyListValue> defaultsValue(const std::string& type, const std::string& text);

}  // namespace Quillbox
