// NotificationCenter: named notifications between objects that do not know each other. Posting is
// synchronous: post() calls every matching observer on the caller's thread, in the order they were
// added, before it returns. An observer names the notification it wants and, optionally, the one
// sender it wants it from; without a sender it gets the notification from every sender.
//
// Observers may post, add and remove observers from inside a delivery: one added during a delivery
// gets the next notifications, not the current one; one removed during a delivery is not called
// again, not even by the delivery in progress. An observer lives until its scoped connection is
// destroyed or disconnected; the connection may outlive the centre. There is no shared default
// centre: whoever needs one gets it passed in. Not thread-safe: the main thread only.
#pragma once

#include "platform/Notification.h"

#include <boost/signals2.hpp>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace Quillbox {

class NotificationCenter {
  public:
    using Observer = std::function<void(const Notification& notification)>;

    NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;
    ~NotificationCenter();

    // Calls `observer` for every notification named `name` whose object is `object`, or for every
    // one named `name` when `object` is null.
    [[nodiscard]] boost::signals2::scoped_connection addObserver(std::string_view name,
                                                                 const void* object,
                                                                 Observer observer);

    void post(const Notification& notification);
    void post(std::string name, const void* object = nullptr,
              PropertyListValue::Dictionary userInfo = {}) {
        post(Notification{std::move(name), object, std::move(userInfo)});
    }

  private:
    using Signal = boost::signals2::signal<void(const Notification&)>;
    std::map<std::string, std::unique_ptr<Signal>, std::less<>> signals_;
};

}  // namespace Quillbox
