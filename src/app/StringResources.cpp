/*
 * A fixed string table for this build's tag, game id and caption; unknown ids give an empty
 * string.
 */
#include "app/StringResources.h"

namespace resources {

std::wstring LoadString(int id)
{
    switch (id) {
    case kTag:
        return L"0";
    case kGameId:
        return L"1008";
    case kCaption:
        return L"安装Quellan4电脑版";
    default:
        return std::wstring();
    }
}

}  // namespace resources
