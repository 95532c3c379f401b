/*
 * Serves the fault switches over HTTP. GET reads them; POST parses a JSON body and hands it to
 * SwitchBoard::Apply. Both answer the resulting switches as one line of compact JSON. The handlers
 * hold a reference to the SwitchBoard, so it must outlive this object.
 */
#include "deployment/ControlServer.h"

#include "deployment/JsonText.h"

#include <stdexcept>

namespace deployment {
namespace {

void AnswerJson(httplib::Response& response, const Json::Value& json)
{
    response.set_content(CompactJson(json) + "\n", "application/json");
}

}  // namespace

ControlServer::ControlServer(const std::string& address, std::uint16_t port, SwitchBoard& switches)
    : server_(address, port, "control server")
{
    auto& server = server_.Server();
    // Handlers are registered before Run() starts listening, as BackgroundHttpServer requires.
    server.Get(kPath, [&switches](const httplib::Request&, httplib::Response& response) {
        AnswerJson(response, switches.ToJson());
    });
    server.Post(kPath, [&switches](const httplib::Request& request, httplib::Response& response) {
        std::string errors;
        const auto json = ParseJson(request.body, &errors);
        // A body that does not parse as JSON gets a 400 with the parser's messages.
        if (!json) {
            response.status = 400;
            response.set_content("not JSON: " + errors, "text/plain");
            return;
        }
        try {
            switches.Apply(*json);
        } catch (const std::exception& error) {
            // Whatever the body holds, a bad request is the client's mistake, never a 500.
            response.status = 400;
            response.set_content(std::string(error.what()) + "\n", "text/plain");
            return;
        }
        AnswerJson(response, switches.ToJson());
    });
    server_.Run();
}

ControlServer::~ControlServer()
{
    // Stops and joins the handler threads first, so none is left running with its reference to the
    // switch board.
    server_.Stop();
}

}  // namespace deployment
