#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Ipv4Address.h"

// The datagrams of the name lookup: the query for a host's A records and the reply it accepts.

struct DnsAnswer {
    std::vector<platform::Ipv4Address> addresses;  // A records, in answer order
    std::vector<std::string> aliases;              // CNAME records, in answer order

    // The addresses in dotted form joined by ";".
    std::string AddressText() const;
};

// The query for the A records of `host`: the identifier in host byte order (low byte first),
// a recursive standard query, and one label per non-empty "."-separated part. Nothing when a
// part is longer than a label may be (63 bytes) or the name than a question name (255 bytes).
std::optional<std::vector<std::uint8_t>> BuildDnsQuery(std::uint16_t queryId, std::string_view host);

// A reply worth reading: the query's identifier, a response to a recursive standard query that
// is neither truncated nor an error (authoritative and recursion-available aside), and at
// least one answer record.
bool IsAcceptableDnsReply(std::span<const std::uint8_t> reply, std::uint16_t queryId);

// The A and CNAME records of an acceptable reply; nothing when the reply is malformed (a
// record past the end, a compressed question name, an unreadable answer name).
std::optional<DnsAnswer> ParseDnsReply(std::span<const std::uint8_t> reply);

// Decodes the possibly compressed name at `offset` and moves `offset` past its bytes in place.
// Every pointer must lead to a name written earlier than the part being read, so that a
// pointer that leads forward, to itself or round a loop fails instead of reading for ever.
// Nothing too when the name runs past the end or is longer than 126 characters.
std::optional<std::string> DecodeDnsName(std::span<const std::uint8_t> message, std::size_t& offset);
