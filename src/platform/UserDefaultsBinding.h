// UserDefaultsBinding: keeps a bool, integer or string property of some object in step with one
// user-defaults key, both ways. On creation and after every change of the key's effective value
// the property's setter is called with the value (for a negated bool binding, with its NOT; an
// absent key reads as false, 0 or the empty string). When the property changes on its own side,
// its owner calls propertyChanged(), which stores the value (or its NOT) under the key; the
// binding does not echo that value back into the setter, but passes on any other value that an
// observer stores under the key meanwhile.
//
// The binding is an observer of the UserDefaults and ends when it is destroyed or unbound. The
// UserDefaults must outlive every call of propertyChanged(); the object that owns the property
// must outlive the binding. Main thread only, like UserDefaults.
#pragma once

#include "platform/UserDefaults.h"

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

namespace Quillbox {

template <class T>
requires std::same_as<T, bool> || std::same_as<T, std::int64_t> || std::same_as<T, std::string>
class UserDefaultsBinding {
  public:
    using Setter = std::function<void(const T& value)>;

    // An unbound binding, to be assigned later.
    UserDefaultsBinding() = default;
    UserDefaultsBinding(UserDefaults& defaults, std::string key, Setter setProperty)
        : UserDefaultsBinding(defaults, std::move(key), std::move(setProperty), false) {}

    // The property is the NOT of the key's bool value: the binding of "recording is on" to the
    // key "StopRecordingNewClippings".
    static UserDefaultsBinding negated(UserDefaults& defaults, std::string key,
                                       Setter setProperty) requires std::same_as<T, bool> {
        return UserDefaultsBinding(defaults, std::move(key), std::move(setProperty), true);
    }

    UserDefaultsBinding(UserDefaultsBinding&&) = default;
    UserDefaultsBinding& operator=(UserDefaultsBinding&& other) {
        if (this == &other) {
            return *this;
        }
        unbind();
        state_ = std::move(other.state_);
        connection_ = std::move(other.connection_);
        return *this;
    }

    bool isBound() const { return state_ != nullptr; }

    // Stores the property's new value under the key. Does nothing when unbound.
    void propertyChanged(const T& value) {
        if (!state_) {
            return;
        }
        PropertyListValue stored;
        if constexpr (std::same_as<T, bool>) {
            stored = PropertyListValue(value != state_->negated);
        } else {
            stored = PropertyListValue(value);
        }
        state_->storing = value;
        state_->defaults->setObject(std::move(stored), state_->key);
        state_->storing.reset();
    }

    void unbind() {
        connection_.disconnect();
        state_.reset();
    }

  private:
    // Kept on the heap so that the observer's pointer stays valid when the binding moves.
    struct State {
        UserDefaults* defaults;
        std::string key;
        Setter setProperty;
        bool negated;
        // The property value being stored by propertyChanged(), not to be echoed back.
        std::optional<T> storing;
    };

    UserDefaultsBinding(UserDefaults& defaults, std::string key, Setter setProperty, bool negated)
        : state_(
              new State{&defaults, std::move(key), std::move(setProperty), negated, std::nullopt}) {
        State* state = state_.get();
        connection_ = defaults.addObserver(state->key, [state](const PropertyListValue& value) {
            T property = propertyValue(value, state->negated);
            // A change made by another observer during the store is passed on.
            if (state->storing != property) {
                state->setProperty(property);
            }
        });
        state->setProperty(propertyValue(defaults.objectForKey(state->key), negated));
    }

    static T propertyValue(const PropertyListValue& value, bool negated) {
        if constexpr (std::same_as<T, bool>) {
            return value.toBool() != negated;
        } else if constexpr (std::same_as<T, std::int64_t>) {
            return value.toInteger();
        } else {
            return value.toString().value_or(std::string());
        }
    }

    std::unique_ptr<State> state_;
    // Declared after the state, so it is disconnected before the state goes.
    boost::signals2::scoped_connection connection_;
};

}  // namespace Quillbox
