/*
 * Keeps one signal per notification name, created by the first addObserver for that name and never
 * removed; post() looks the name up and fires that signal.
 */
#include "platform/NotificationCenter.h"

namespace Quillbox {

NotificationCenter::NotificationCenter() = default;
NotificationCenter::~NotificationCenter() = default;

boost::signals2::scoped_connection NotificationCenter::addObserver(std::string_view name,
                                                                   const void* object,
                                                                   Observer observer) {
    // The map's transparent comparator finds the name from the string_view without building a
    // string.
    auto found = signals_.find(name);
    if (found == signals_.end()) {
        found = signals_.emplace(std::string(name), std::make_unique<Signal>()).first;
    }
    if (object == nullptr) {
        return found->second->connect(std::move(observer));
    }
    // With a sender, the observer is wrapped so that it compares notification.object by address
    // only.
    return found->second->connect(
        [object, observer = std::move(observer)](const Notification& notification) {
            if (notification.object == object) {
                observer(notification);
            }
        });
}

void NotificationCenter::post(const Notification& notification) {
    auto found = signals_.find(notification.name);
    // A name that no observer was ever added for has no signal, so posting it does nothing.
    if (found != signals_.end()) {
        (*found->second)(notification);
    }
}

}  // namespace Quillbox
