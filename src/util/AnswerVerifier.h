#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "util/AnswerVerification.h"
#include "util/PublisherKeySet.h"

// Decides whether a configuration answer's exact bytes come from the publisher and are still
// current. The checks, in order: the answer's size, its [Signature] section (SignatureSection),
// the key id among the trusted keys, the Ed25519 signature over the signed part, the signed
// part's [Publish] section (Expires= as UtcTimestamp, Serial= as a decimal number below 2^64),
// and Expires against `now`. Whether the Serial has grown is the caller's check: it alone
// keeps the highest one accepted before. Holds its keys; Verify is const, so any thread may
// call it.
class AnswerVerifier {
public:
    // Configuration answers are a few hundred bytes; anything this large is refused unread.
    static constexpr std::size_t kMaxAnswerBytes = 1024 * 1024;

    explicit AnswerVerifier(PublisherKeySet keys);

    AnswerVerification Verify(std::string_view answer, std::chrono::sys_seconds now) const;

    const PublisherKeySet& Keys() const { return keys_; }

private:
    std::string TrustedKeyIds() const;

    PublisherKeySet keys_;
};
