/*
 * Checks a set of update configuration values and returns the first problem as readable text, or
 * an empty string when every check passes. The checks run in this order: hashes, size, version,
 * then the download, mirror and block-list URLs, and last the CDN host. Helpers in the anonymous
 * namespace check the hex form, control characters, parts of file names and URLs. PackageSize
 * reuses ParseSize.
 */
#include "updater/ConfigurationValues.h"

#include <algorithm>
#include <cwctype>

#include "text/Format.h"
#include "text/StringUtils.h"

namespace {

bool IsHexOfLength(const std::wstring& text, std::size_t length)
{
    return text.size() == length &&
           std::all_of(text.begin(), text.end(), [](wchar_t c) { return std::iswxdigit(static_cast<wint_t>(c)); });
}

bool HasControlCharacter(const std::wstring& text)
{
    // C0 control characters and DEL count as control characters.
    return std::any_of(text.begin(), text.end(), [](wchar_t c) { return c < 0x20 || c == 0x7F; });
}

// Why `name` cannot be part of a file name, or empty.
std::wstring NamePartProblem(const std::wstring& name)
{
    // An empty name passes every check, so a URL whose path ends in "/" or has no path passes the
    // file-name test.
    if (name.size() > ConfigurationValues::kMaxNamePart) {
        return L"is longer than a file name may be";
    }
    if (HasControlCharacter(name)) {
        return L"holds a control character";
    }
    if (name.find_first_of(L"\\/:*?\"<>|") != std::wstring::npos) {
        return L"holds a path separator, a drive or a character no file name may hold";
    }
    if (name.find(L"..") != std::wstring::npos) {
        return L"holds \"..\"";
    }
    return std::wstring();
}

// Only http and https reach the network; any other scheme would make curl read or write
// something else (a local file, a mail server).
std::wstring UrlProblem(const std::wstring& url)
{
    // The scheme test works on a lowercased copy. The later checks use the URL as given.
    const std::wstring lower = ToLower(url);
    if (!lower.starts_with(L"http://") && !lower.starts_with(L"https://")) {
        return L"is not an http or https URL";
    }
    if (HasControlCharacter(url) || url.find(L' ') != std::wstring::npos) {
        return L"holds a control character or a blank";
    }
    std::wstring path = url.substr(url.find(L"//") + 2);
    path = path.substr(0, path.find_first_of(L"?#"));
    const auto slash = path.rfind(L'/');
    const std::wstring fileName = slash == std::wstring::npos ? std::wstring() : path.substr(slash + 1);
    const std::wstring nameProblem = NamePartProblem(fileName);
    return nameProblem.empty() ? std::wstring() : L"names a file that " + nameProblem;
}

bool ParseSize(const std::wstring& text, std::int64_t& size)
{
    // Only ASCII digits are allowed, and at most 12 of them, so the largest value is 999999999999.
    // std::stoll therefore cannot fail or overflow here, and signs and blanks are refused.
    if (text.empty() || text.size() > 12 ||
        !std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; })) {
        return false;
    }
    size = std::stoll(text);
    return true;
}

}  // namespace

std::wstring ConfigurationValues::Problem(bool sha256Required) const
{
    if (!IsHexOfLength(md5, 32)) {
        return L"Md5 is missing or not 32 hexadecimal digits";
    }
    // Sha256 is checked when the caller requires it, and also whenever one is given.
    if ((sha256Required || !sha256.empty()) && !IsHexOfLength(sha256, 64)) {
        return L"Sha256 is missing or not 64 hexadecimal digits";
    }
    std::int64_t bytes = 0;
    if (!ParseSize(size, bytes) || bytes <= 0 || bytes > kMaxPackageSize) {
        // The size is cut to 40 characters so a long value cannot swell the message.
        return FormatW(L"Size \"%s\" is not a size from 1 byte to 64 GiB", size.substr(0, 40).c_str());
    }
    if (const std::wstring problem = NamePartProblem(version); !problem.empty()) {
        return L"Version " + problem;
    }
    // sslUrl, when set, replaces url as the package address, and only that one is checked.
    const std::wstring packageUrl = sslUrl.empty() ? url : sslUrl;
    if (const std::wstring problem = UrlProblem(packageUrl); !problem.empty()) {
        return (sslUrl.empty() ? L"Url " : L"SSLUrl ") + problem;
    }
    if (!murl.empty()) {
        if (const std::wstring problem = UrlProblem(murl); !problem.empty()) {
            return L"murl " + problem;
        }
    }
    // The block list and its hash go together: giving either one requires both to be valid.
    if (!blockList.empty() || !blockListSha256.empty()) {
        if (const std::wstring problem = UrlProblem(blockList); !problem.empty()) {
            return L"BlockList " + problem;
        }
        if (!IsHexOfLength(blockListSha256, 64)) {
            return L"BlockListSha256 is missing or not 64 hexadecimal digits";
        }
    }
    // An empty host passes. Otherwise slashes, backslashes, "@" and blanks are refused.
    if (HasControlCharacter(thirdCdnHost) || thirdCdnHost.find_first_of(L"/\\@ ") != std::wstring::npos) {
        return L"ThirdCDNHost is not a host name";
    }
    return std::wstring();
}

std::int64_t ConfigurationValues::PackageSize() const
{
    std::int64_t bytes = 0;
    // A size that cannot be parsed gives 0.
    return ParseSize(size, bytes) ? bytes : 0;
}
