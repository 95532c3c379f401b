#pragma once

#include <httplib.h>

#include <cstdint>
#include <string>
#include <thread>

namespace deployment {

// An httplib server bound at construction and run on its own thread by Run(); stopped and
// joined by the destructor.
class BackgroundHttpServer {
public:
    BackgroundHttpServer(const std::string& address, std::uint16_t port, const char* purpose);
    ~BackgroundHttpServer();
    BackgroundHttpServer(const BackgroundHttpServer&) = delete;
    BackgroundHttpServer& operator=(const BackgroundHttpServer&) = delete;

    httplib::Server& Server() { return server_; }
    std::uint16_t Port() const { return port_; }
    // Register the handlers first; returns once the server accepts connections.
    void Run();

private:
    httplib::Server server_;
    std::uint16_t port_ = 0;
    std::thread thread_;
};

}  // namespace deployment
