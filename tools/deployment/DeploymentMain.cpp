#include "deployment/Deployment.h"
#include "deployment/JsonText.h"

#include <chrono>
#include <csignal>
#include <exception>
#include <iostream>
#include <thread>

// vnmini-deployment [--options=<file.json>] [--key=value ...]
// Starts the local deployment, prints one JSON line describing it once it serves, and runs
// until SIGINT or SIGTERM.
namespace {

volatile std::sig_atomic_t stopRequested = 0;

void RequestStop(int)
{
    stopRequested = 1;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        const auto options =
            deployment::DeploymentOptions::FromArguments(std::vector<std::string>(argv + 1, argv + argc));
        std::signal(SIGINT, RequestStop);
        std::signal(SIGTERM, RequestStop);
        // A client that hangs up while the log server answers must not end the deployment.
        std::signal(SIGPIPE, SIG_IGN);
        deployment::Deployment running(options);
        std::cout << deployment::CompactJson(running.Info().ToJson()) << std::endl;
        while (!stopRequested) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        running.Stop();
        std::cerr << "vnmini-deployment: stopped\n";
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "vnmini-deployment: " << error.what() << '\n';
        return 1;
    }
}
