/*
 * Folds a name to lower case one wchar_t at a time with towlower, so names differing only in
 * letter case compare equal.
 */
#include "platform/AtomName.h"

#include <algorithm>
#include <cwctype>

namespace platform {

std::wstring FoldAtomName(const std::wstring& name)
{
    std::wstring folded = name;
    std::transform(folded.begin(), folded.end(), folded.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c))); });
    return folded;
}

}  // namespace platform
