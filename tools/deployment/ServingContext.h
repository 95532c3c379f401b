#pragma once

#include "deployment/Content.h"
#include "deployment/RequestLog.h"
#include "deployment/SourceMap.h"
#include "deployment/SourceRateBudget.h"
#include "deployment/SwitchBoard.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace deployment {

struct Resource {
    std::shared_ptr<const Content> content;
    std::string contentType;
    // Set for a resource the source's switches reshape (the configuration answer): what to
    // serve instead of `content` under them.
    std::function<std::shared_ptr<const Content>(const SourceFaults&)> contentUnder;
};

// What every source connection needs: where it is, what it serves and how it misbehaves.
// Filled before the first connection is accepted and not changed afterwards, except for
// the switch board and the rate budget, which have their own locks.
struct ServingContext {
    SwitchBoard& switches;
    SourceRateBudget& rateBudget;
    RequestLog& requestLog;
    const SourceMap& sources;
    std::map<std::string, Resource> resources;  // by path, served by every source
    std::chrono::milliseconds headTimeout{10000};  // for each request head, idle time included
};

}  // namespace deployment
