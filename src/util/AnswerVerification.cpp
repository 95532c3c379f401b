/*
 * Turns a verification outcome into log words: the check's fixed name, followed by its detail when
 * there is one.
 */
#include "util/AnswerVerification.h"

const char* AnswerCheckName(AnswerCheck check)
{
    switch (check) {
    case AnswerCheck::Verified:
        return "verified";
    case AnswerCheck::TooLarge:
        return "answer too large";
    case AnswerCheck::NoSignatureSection:
        return "no signature section";
    case AnswerCheck::MalformedSignatureSection:
        return "malformed signature section";
    case AnswerCheck::UnknownKeyId:
        return "unknown key id";
    case AnswerCheck::BadSignature:
        return "bad signature";
    case AnswerCheck::NoPublishSection:
        return "no [Publish] section";
    case AnswerCheck::MalformedPublishSection:
        return "malformed [Publish] section";
    case AnswerCheck::Expired:
        return "expired";
    }
    // Reached only for a value outside the listed enumerators, such as one cast from an integer.
    return "unknown check";
}

std::string AnswerVerification::Describe() const
{
    std::string text = AnswerCheckName(check);
    // With an empty detail, the name stands alone: BadSignature gives "bad signature", with no
    // trailing colon.
    if (!detail.empty()) {
        text += ": " + detail;
    }
    return text;
}
