/*
 * Keeps routes in the order they were added and gives a notification to the first route whose type
 * matches exactly and whose sender name matches, or to any sender when that name is empty. Later
 * matching routes are not called.
 */
#include "uitoolkit/NotifyRouter.h"

#include "uitoolkit/ControlUI.h"

namespace SkinUI {

void CNotifyRouter::AddNotifyHandler(const std::wstring& type, const std::wstring& senderName, Handler handler)
{
    routes_.push_back({type, senderName, std::move(handler)});
}

bool CNotifyRouter::RouteNotify(Notification& msg)
{
    for (const Route& route : routes_) {
        if (route.type != msg.type) {
            continue;
        }
        if (!route.senderName.empty() && (msg.sender == nullptr || msg.sender->GetName() != route.senderName)) {
            continue;
        }
        route.handler(msg);
        return true;
    }
    return false;
}

}  // namespace SkinUI
