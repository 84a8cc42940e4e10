// UserDefaults: the application's settings, a set of keyed Values in two domains. The persistent
// domain holds what the program or the user set and lives in a UserDefaultsStorage (the settings
// file) or, without one, in memory only. The registration domain holds the factory defaults that
// each class registers when it is first used; it is never saved. A read looks in the persistent
// domain first, then in the registration domain; a key in neither reads as null.
//
// Writes go through at once: every change of the persistent domain hands the whole domain to the
// storage before the setter returns (settings are small and change rarely). A failed save keeps
// the values in memory, prints one warning on standard error per distinct failure, and is retried
// with the next change, by synchronize(), and once more when the UserDefaults is destroyed.
//
// Observers are per key. An observer is called synchronously, after the change, whenever the
// effective value of its key changes (a set, a removal, or a registration that is not hidden by a
// persistent value); setting a key to the value it already has calls nobody. Observers may read and
// write the defaults and add or remove observers from inside the call; one removed during a change
// is not called for it any more. Each observer lives until its scoped connection is destroyed or
// disconnected; the connection may outlive the UserDefaults. A UserDefaults must outlive the code
// that uses it and must not be destroyed from inside one of its observers.
//
// Not thread-safe: the main thread only.
#pragma once

#include "platform/PropertyListValue.h"
#include "platform/UserDefaultsStorage.h"

#include <boost/signals2.hpp>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Quillbox {

class UserDefaults {
  public:
    // Receives the new effective value of the observed key (null when it is now absent).
    using Observer = std::function<void(const PropertyListValue& newValue)>;

    // Settings in memory only, for tests and headless runs.
    UserDefaults();
    // Settings kept in `storage`, whose domain is loaded at once.
    explicit UserDefaults(std::unique_ptr<UserDefaultsStorage> storage);
    // The user's settings file in the standard folder (UserDefaultsFile::standardFolder()); in
    // memory only, with a warning, when there is no home folder to find it in.
    static std::unique_ptr<UserDefaults> makeStandard();

    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;
    ~UserDefaults();

    // Adds `defaults` to the registration domain; a key registered again takes the new value.
    void registerDefaults(const PropertyListValue::Dictionary& defaults);

    // The effective value of `key`, null when absent.
    PropertyListValue objectForKey(std::string_view key) const;
    // Conversions as in PropertyListValue: false, 0 or 0.0 when absent.
    bool boolForKey(std::string_view key) const;
    std::int64_t integerForKey(std::string_view key) const;
    double doubleForKey(std::string_view key) const;
    // A string, or the text of a number; nothing when absent or of another type.
    std::optional<std::string> stringForKey(std::string_view key) const;
    // The value when it has that exact type; nothing otherwise.
    std::optional<ByteArray> dataForKey(std::string_view key) const;
    std::optional<PropertyListValue::Array> arrayForKey(std::string_view key) const;
    std::optional<PropertyListValue::Dictionary> dictionaryForKey(std::string_view key) const;

    // What the program or the user set (the registered defaults left out), as saved.
    const PropertyListValue::Dictionary& persistentDomain() const { return persistent_; }

    // Sets the persistent value of `key`; a null value removes it.
    void setObject(PropertyListValue value, std::string_view key);
    void setBool(bool value, std::string_view key) { setObject(value, key); }
    void setInteger(std::int64_t value, std::string_view key) { setObject(value, key); }
    void setDouble(double value, std::string_view key) { setObject(value, key); }
    void setString(std::string value, std::string_view key) { setObject(std::move(value), key); }
    void setData(ByteArray value, std::string_view key) { setObject(std::move(value), key); }
    // Removes the persistent value; the registered default, if any, shows through again.
    void removeObjectForKey(std::string_view key) { setObject(PropertyListValue(), key); }

    // Calls `observer` after each change of the effective value of `key` until the returned
    // connection is destroyed or disconnected.
    [[nodiscard]] boost::signals2::scoped_connection addObserver(std::string_view key,
                                                                 Observer observer);

    // Saves now if an earlier save failed; answers the error if this save fails too (without
    // printing it), nothing when everything is saved.
    Tern::ErrorPtr synchronize();

  private:
    using Signal = boost::signals2::signal<void(const PropertyListValue&)>;

    const PropertyListValue* find(std::string_view key) const;
    bool isObserved(std::string_view key) const;
    void notifyIfChanged(std::string_view key, const PropertyListValue& before);
    Tern::ErrorPtr save();
    void saveAndWarn();

    std::unique_ptr<UserDefaultsStorage> storage_;
    PropertyListValue::Dictionary persistent_;
    PropertyListValue::Dictionary registration_;
    std::map<std::string, std::unique_ptr<Signal>, std::less<>> signals_;
    bool hasUnsavedChanges_ = false;
    // The last save failure reported on standard error, so that a full disk warns once, not on
    // every change.
    std::string lastWarning_;
};

}  // namespace Quillbox
