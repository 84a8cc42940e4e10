/*
 * Keeps settings in two layers: persistent values, loaded from a UserDefaultsStorage and saved
 * after each change, are looked up ahead of registered defaults, which are never saved. The typed
 * getters either convert (bool, number, string) or demand the exact type (data, array,
 * dictionary). Each observed key gets a lazily created signal. A change records the effective
 * value, updates, then fires only if the effective value differs. A failed save keeps the change
 * in memory and warns once per distinct message; it is retried on the next change, synchronize or
 * destruction.
 */
#include "platform/UserDefaults.h"

#include "platform/UserDefaultsFile.h"
#include "platform/Warning.h"
#include "tern/Assert.h"

#include <vector>

namespace Quillbox {

namespace {

// No conversion here: an integer stored under a data key gives nothing.
template <class T>
std::optional<T> exactly(const PropertyListValue& value) {
    if (const T* stored = value.getIf<T>()) {
        return *stored;
    }
    return std::nullopt;
}

}  // namespace

// Without storage, save succeeds without writing, so the settings live only in memory.
UserDefaults::UserDefaults() = default;

UserDefaults::UserDefaults(std::unique_ptr<UserDefaultsStorage> storage)
    : storage_(std::move(storage)) {
    TERN_ASSERT(storage_ != nullptr, "Platform/UserDefaults");
    persistent_ = storage_->load();
}

std::unique_ptr<UserDefaults> UserDefaults::makeStandard() {
    if (auto folder = UserDefaultsFile::standardFolder()) {
        return std::make_unique<UserDefaults>(std::make_unique<UserDefaultsFile>(*folder));
    }
    printWarning(
        "There is no home folder to keep the settings in; they are kept in memory until quitting.");
    return std::make_unique<UserDefaults>();
}

// setObject saves at once, so the flag is still set here only when the last save failed; this is
// one more try.
UserDefaults::~UserDefaults() {
    if (!hasUnsavedChanges_) {
        return;
    }
    if (Tern::ErrorPtr error = save()) {
        printWarning(error->message() + "; the last changes of the settings are lost.");
    }
}

void UserDefaults::registerDefaults(const PropertyListValue::Dictionary& defaults) {
    // Observers see the registration as a whole, so collect what they would see first.
    std::vector<std::pair<std::string, PropertyListValue>> before;
    for (const auto& [key, value] : defaults) {
        if (isObserved(key)) {
            before.emplace_back(key, objectForKey(key));
        }
    }
    for (const auto& [key, value] : defaults) {
        registration_.insert_or_assign(key, value);
    }
    // When a persistent value hides the default, the effective value is unchanged, so its
    // observers are not called.
    for (const auto& [key, value] : before) {
        notifyIfChanged(key, value);
    }
}

const PropertyListValue* UserDefaults::find(std::string_view key) const {
    // A stored value hides the registered default for the same key.
    if (auto found = persistent_.find(key); found != persistent_.end()) {
        return &found->second;
    }
    if (auto found = registration_.find(key); found != registration_.end()) {
        return &found->second;
    }
    return nullptr;
}

PropertyListValue UserDefaults::objectForKey(std::string_view key) const {
    const PropertyListValue* value = find(key);
    return value ? *value : PropertyListValue();
}

bool UserDefaults::boolForKey(std::string_view key) const {
    const PropertyListValue* value = find(key);
    // A missing key reads as false, 0 or nothing, like a null value.
    return value && value->toBool();
}

std::int64_t UserDefaults::integerForKey(std::string_view key) const {
    const PropertyListValue* value = find(key);
    return value ? value->toInteger() : 0;
}

double UserDefaults::doubleForKey(std::string_view key) const {
    const PropertyListValue* value = find(key);
    return value ? value->toDouble() : 0;
}

std::optional<std::string> UserDefaults::stringForKey(std::string_view key) const {
    const PropertyListValue* value = find(key);
    return value ? value->toString() : std::nullopt;
}

std::optional<ByteArray> UserDefaults::dataForKey(std::string_view key) const {
    const PropertyListValue* value = find(key);
    return value ? exactly<ByteArray>(*value) : std::nullopt;
}

std::optional<PropertyListValue::Array> UserDefaults::arrayForKey(std::string_view key) const {
    const PropertyListValue* value = find(key);
    return value ? exactly<PropertyListValue::Array>(*value) : std::nullopt;
}

std::optional<PropertyListValue::Dictionary> UserDefaults::dictionaryForKey(
    std::string_view key) const {
    const PropertyListValue* value = find(key);
    return value ? exactly<PropertyListValue::Dictionary>(*value) : std::nullopt;
}

void UserDefaults::setObject(PropertyListValue value, std::string_view key) {
    auto found = persistent_.find(key);
    // Returns when the key is unstored and the value is null, or when the stored value equals the
    // new one. Equality is strict, so replacing the integer 1 with the double 1.0 still counts as
    // a change. This return also guarantees `found` is valid when the null branch erases it.
    if (found == persistent_.end() ? value.isNull() : found->second == value) {
        return;
    }
    PropertyListValue before = isObserved(key) ? objectForKey(key) : PropertyListValue();
    if (value.isNull()) {
        persistent_.erase(found);
    } else if (found != persistent_.end()) {
        found->second = std::move(value);
    } else {
        persistent_.emplace(std::string(key), std::move(value));
    }
    hasUnsavedChanges_ = true;
    // Saving comes before notifying, so an observer that changes another key triggers its own
    // save.
    saveAndWarn();
    notifyIfChanged(key, before);
}

boost::signals2::scoped_connection UserDefaults::addObserver(std::string_view key,
                                                             Observer observer) {
    // Signals are kept once created; the returned scoped_connection disconnects when it is
    // destroyed.
    auto found = signals_.find(key);
    if (found == signals_.end()) {
        found = signals_.emplace(std::string(key), std::make_unique<Signal>()).first;
    }
    return found->second->connect(std::move(observer));
}

bool UserDefaults::isObserved(std::string_view key) const {
    auto found = signals_.find(key);
    return found != signals_.end() && !found->second->empty();
}

void UserDefaults::notifyIfChanged(std::string_view key, const PropertyListValue& before) {
    auto found = signals_.find(key);
    if (found == signals_.end()) {
        return;
    }
    // A copy: observers may change the key again while they are being called.
    PropertyListValue now = objectForKey(key);
    if (now != before) {
        (*found->second)(now);
    }
}

Tern::ErrorPtr UserDefaults::save() {
    if (!storage_) {
        hasUnsavedChanges_ = false;
        return nullptr;
    }
    Tern::ErrorPtr error = storage_->save(persistent_);
    // On failure the flag and lastWarning_ stay, so the next change retries and an identical
    // message is not printed again.
    if (!error) {
        hasUnsavedChanges_ = false;
        lastWarning_.clear();
    }
    return error;
}

void UserDefaults::saveAndWarn() {
    Tern::ErrorPtr error = save();
    if (error && error->message() != lastWarning_) {
        lastWarning_ = error->message();
        printWarning(error->message() +
                     "; the settings are kept in memory and saved with the next change.");
    }
}

// Saves only when a change is still unsaved.
Tern::ErrorPtr UserDefaults::synchronize() {
    return hasUnsavedChanges_ ? save() : nullptr;
}

}  // namespace Quillbox
