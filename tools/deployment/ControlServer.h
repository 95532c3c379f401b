#pragma once

#include "deployment/BackgroundHttpServer.h"
#include "deployment/SwitchBoard.h"

namespace deployment {

// Changes the fault switches while the deployment runs. GET /__control answers the current
// switches; POST /__control with {"sources": {name: switches}, "dns": switches} replaces
// the switches of the sources named (and of the DNS server when given) and answers the new
// state, or 400 with the reason when anything in the request is wrong (nothing changes then).
class ControlServer {
public:
    static constexpr const char* kPath = "/__control";

    ControlServer(const std::string& address, std::uint16_t port, SwitchBoard& switches);
    ~ControlServer();
    ControlServer(const ControlServer&) = delete;
    ControlServer& operator=(const ControlServer&) = delete;

    std::uint16_t Port() const { return server_.Port(); }

private:
    BackgroundHttpServer server_;
};

}  // namespace deployment
