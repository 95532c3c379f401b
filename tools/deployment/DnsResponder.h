#pragma once

#include "deployment/DnsSwitches.h"
#include "deployment/DnsTable.h"

#include <optional>
#include <string>
#include <string_view>

namespace deployment {

// Builds the answer datagram to one DNS query, as the switches ask.
class DnsResponder {
public:
    struct Exchange {
        std::optional<std::string> reply;  // none: the query goes unanswered
        std::string name;                  // the question, dotted, empty when unreadable
        int type = 0;
        int answers = 0;  // records announced in the reply
    };

    explicit DnsResponder(const DnsTable& table) : table_(table) {}

    Exchange Respond(std::string_view query, const DnsSwitches& switches) const;

private:
    const DnsTable& table_;
};

}  // namespace deployment
