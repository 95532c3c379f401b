#pragma once

#include <json/value.h>

#include <string>

namespace deployment {

// How the DNS server answers A queries. Modes ("mode"):
//   "answer"           the addresses from the table (the default)
//   "silent"           no answer at all
//   "wrong_id"         a correct answer under another identifier
//   "truncated"        the truncation flag set and the answer records cut off
//   "malformed"        no flag, but the datagram ends inside the first answer record
//   "error"            response code "rcode" (default 2, server failure), no answer
//   "cname"            "cname_chain" CNAME records (default 2), then the A records of the last alias
//   "compression_loop" an answer whose name is a compression pointer to itself
struct DnsSwitches {
    enum class Mode { Answer, Silent, WrongId, Truncated, Malformed, Error, Cname, CompressionLoop };

    Mode mode = Mode::Answer;
    int rcode = 2;
    int cnameChain = 2;

    static DnsSwitches FromJson(const Json::Value& json);  // throws std::invalid_argument
    Json::Value ToJson() const;
    static std::string ModeName(Mode mode);
};

}  // namespace deployment
