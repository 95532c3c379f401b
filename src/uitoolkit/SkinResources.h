#pragma once

#include <memory>
#include <string>

#include "uitoolkit/SkinArchive.h"

namespace SkinUI {

// Where skin files come from, for the whole process: 1 files under the resource path,
// 2 a zip file there, 3 markup by resource id, 4 the zip archive compiled into the program.
enum class SkinSourceKind { File = 1, ZipFile = 2, Resource = 3, ZipResource = 4 };

// The process's skin files: the resource path and the cached archive, kept from the first
// skinned window until the program entry releases them at exit. Main thread only.
class CSkinResources {
public:
    static CSkinResources& Instance();

    // A system path; a trailing separator is added. The Once form leaves a path already set.
    void SetResourcePath(const std::wstring& path);
    void SetResourcePathOnce(const std::wstring& path);
    const std::wstring& ResourcePath() const { return resourcePath_; }

    // Copies the compiled-in archive "ZIPRES"/`id` once; false when it is missing or empty.
    bool LoadResourceArchiveOnce(int id);
    // Opens a zip file under the resource path as the archive (replacing any other).
    void UseZipFile(const std::wstring& archiveName);
    // Uses these bytes as the archive (replacing any other), for programs that carry their
    // skin elsewhere and for tests.
    void UseArchiveBytes(std::span<const unsigned char> bytes);
    void ReleaseArchive();
    bool HasArchive() const { return archive_ != nullptr; }

    // From the archive when one is open, else from disk under the resource path.
    SkinFileResult ReadFile(const std::wstring& name) const;

private:
    std::wstring resourcePath_;
    bool pathSet_ = false;
    std::unique_ptr<CSkinArchive> archive_;
};

}  // namespace SkinUI
