#pragma once

#include <cstdint>
#include <string>

#include "platform/File.h"

// Paths, directories and files by system path ("D:\Games\x"). Failures come back as false, an
// empty text or -1, with the Win32 code in the platform's last error where a system call failed.
namespace FileUtils {

// Creates every missing directory of `path` ("D:\a\b" or "D:/a/b"); an existing one is
// success. A network path or a path without a drive fails.
bool CreateDirByVn(const std::wstring& path);
// Creates a new file of the program's own, open for writing in `file`: "<stem><extension>", or
// when that name is taken "<stem>_1<extension>", "<stem>_2<extension>" ... A name that exists,
// a symbolic link planted there included, is never opened, followed or truncated. The path
// created, or empty (and the last error) when none could be.
std::wstring CreateFreshFile(const std::wstring& stem, const std::wstring& extension, platform::File& file);
// True when the file did not exist or was deleted.
bool DeleteFileIfExists(const std::wstring& path);
// Replaces `to`; tries `retries` more times after a failure, waiting a little longer each time.
// A missing `from` fails at once with last error 2 (or 3).
bool MoveFileRetry(const std::wstring& from, const std::wstring& to, std::uint32_t retries);
// -1 when there is no such file; 0 for a directory.
std::int64_t FileSize(const std::wstring& path);
// Seconds since 1970 UTC; a path without a drive is taken relative to the program's directory.
bool FileLastWriteTime(const std::wstring& path, std::int64_t& seconds);
bool ClearReadOnly(const std::wstring& path);
// Removes the directory and everything in it, read-only files too. A symbolic link inside is
// removed itself; what it points to is left alone. "\" and "/" are left alone (true).
bool DeleteDirectory(const std::wstring& path);

// "/" becomes "\", runs of "\" collapse, no trailing "\".
std::wstring NormalizePath(const std::wstring& path);
// The path a drive-letter path really names, as the drive table maps it: separators
// normalised, "." dropped, ".." taking away the component before it but never the drive, and
// no trailing "\" ("D:\a\..\..\x" is "D:\x"). Another program given the path must be given
// this form, or it could read the same text as a different place.
std::wstring CanonicalPath(const std::wstring& path);
// The normalised path up to its last "\", or empty.
std::wstring ParentDir(const std::wstring& path);
// The normalised path after its last "\", or all of it.
std::wstring LastComponent(const std::wstring& path);
// `name` appended to `directory` with exactly one "\" between them, as PathAppend does.
std::wstring PathAppend(const std::wstring& directory, const std::wstring& name);
// The text from the last `separator` on (".tmp" of "a.b.tmp" for "."), or empty.
std::wstring FromLast(const std::wstring& path, const std::wstring& separator);

// "X:" followed by components without \ / : * ? " < > |.
bool IsValidPath(const std::wstring& path);
bool DriveExists(const std::wstring& path);
// A network path or one starting with a drive ("X:").
bool HasDrive(const std::wstring& path);
// Whether a file can be created in `path`, or in its nearest existing ancestor when it does
// not exist yet; the probe file is removed again.
bool CanWriteDir(const std::wstring& path);
// Asks the user for a folder, starting at `initial` when given; empty when cancelled.
std::wstring BrowseForFolder(const std::wstring& initial);

}  // namespace FileUtils
