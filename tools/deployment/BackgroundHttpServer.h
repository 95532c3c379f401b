#pragma once

#include <httplib.h>

#include <cstdint>
#include <string>
#include <thread>

namespace deployment {

// An httplib server bound at construction and run on its own thread by Run(); stopped and
// joined by Stop() or the destructor. Its handlers usually reach into the object that owns
// it, so that owner calls Stop() first thing in its own destructor: the handler threads must
// be gone before any member they read (httplib joins them when its listening loop ends).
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
    // Returns once no handler runs any more and none will. Idempotent.
    void Stop();

private:
    httplib::Server server_;
    std::uint16_t port_ = 0;
    std::thread thread_;
};

}  // namespace deployment
