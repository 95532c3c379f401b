#include "deployment/BackgroundHttpServer.h"

#include <chrono>
#include <stdexcept>

namespace deployment {

BackgroundHttpServer::BackgroundHttpServer(const std::string& address, std::uint16_t port, const char* purpose)
{
    // Short keep-alive so that stopping never waits long for an idle client.
    server_.set_keep_alive_timeout(1);
    server_.set_keep_alive_max_count(1000);
    const int bound = port == 0 ? server_.bind_to_any_port(address) : (server_.bind_to_port(address, port) ? port : -1);
    if (bound <= 0) {
        throw std::runtime_error(std::string("cannot bind the ") + purpose + " to " + address + ":" +
                                 std::to_string(port));
    }
    port_ = static_cast<std::uint16_t>(bound);
}

BackgroundHttpServer::~BackgroundHttpServer()
{
    Stop();
}

void BackgroundHttpServer::Stop()
{
    if (!thread_.joinable()) {
        return;
    }
    server_.stop();
    thread_.join();
}

void BackgroundHttpServer::Run()
{
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() before the listening loop runs would be lost, and the join would then hang.
    while (!server_.is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace deployment
