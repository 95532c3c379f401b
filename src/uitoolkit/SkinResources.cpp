/*
 * Process-wide holder that decides where skin files are read from: the open archive if there is
 * one, otherwise files under the resource path. The path can be fixed once by the first call to
 * SetResourcePathOnce. The archive is loaded once from a compiled-in resource, or replaced by a
 * zip file or by given bytes.
 */
#include "uitoolkit/SkinResources.h"

#include "platform/PathMapping.h"
#include "platform/Resources.h"

namespace SkinUI {

CSkinResources& CSkinResources::Instance()
{
    // Allocated on the heap and never deleted; ReleaseArchive is how the archive is freed.
    static auto* instance = new CSkinResources;
    return *instance;
}

void CSkinResources::SetResourcePathOnce(const std::wstring& path)
{
    if (!pathSet_) {
        SetResourcePath(path);
    }
}

void CSkinResources::SetResourcePath(const std::wstring& path)
{
    // Any explicit set, even to an empty path, blocks later Once calls.
    pathSet_ = true;
    resourcePath_ = path;
    // Example: "C:\\app\\skin" becomes "C:\\app\\skin\\". An empty path gets no separator.
    if (!resourcePath_.empty() && resourcePath_.back() != L'\\' && resourcePath_.back() != L'/') {
        resourcePath_.push_back(L'\\');
    }
}

bool CSkinResources::LoadResourceArchiveOnce(int id)
{
    if (archive_) {
        return true;
    }
    const auto bytes = platform::FindResource(L"ZIPRES", id);
    // A missing or empty resource leaves no archive, so a later call tries again.
    if (!bytes || bytes->empty()) {
        return false;
    }
    archive_ = CSkinArchive::FromMemory(*bytes);
    return true;
}

void CSkinResources::UseZipFile(const std::wstring& archiveName)
{
    const auto hostPath = platform::ToHostPath(resourcePath_ + archiveName);
    // A path that cannot be mapped gives an archive with an empty host path, whose reads return an
    // error text.
    archive_ = CSkinArchive::FromFile(hostPath.value_or(std::string()));
}

void CSkinResources::UseArchiveBytes(std::span<const unsigned char> bytes)
{
    archive_ = CSkinArchive::FromMemory(bytes);
}

void CSkinResources::ReleaseArchive()
{
    archive_.reset();
}

SkinFileResult CSkinResources::ReadFile(const std::wstring& name) const
{
    if (archive_) {
        return archive_->Read(name);
    }
    // Without an archive each name is joined to the resource path and mapped to the host; a name
    // that cannot be mapped fails without touching the disk.
    const auto hostPath = platform::ToHostPath(resourcePath_ + name);
    if (!hostPath) {
        return std::wstring(L"Error opening file");
    }
    return ReadSkinFileFromDisk(*hostPath);
}

}  // namespace SkinUI
