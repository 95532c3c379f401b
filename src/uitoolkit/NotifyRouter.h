#pragma once

#include <functional>
#include <string>
#include <vector>

#include "uitoolkit/UIDefines.h"

namespace SkinUI {

// Lets a window answer notifications by type and sender name instead of one long Notify:
// handlers are tried in the order they were added. Owned by the window; its thread only.
class CNotifyRouter {
public:
    using Handler = std::function<void(Notification&)>;

    // An empty `senderName` matches every sender.
    void AddNotifyHandler(const std::wstring& type, const std::wstring& senderName, Handler handler);
    // Whether a handler took the notification.
    bool RouteNotify(Notification& msg);

private:
    struct Route {
        std::wstring type;
        std::wstring senderName;
        Handler handler;
    };
    std::vector<Route> routes_;
};

}  // namespace SkinUI
