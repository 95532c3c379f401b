/*
 * Reads single files out of a zip archive, held either in memory or on disk, through minizip, and
 * returns either the bytes or a fixed error text. For memory, a set of callbacks lets minizip
 * treat the kept byte vector as a seekable, read-only stream. Each Read opens the archive afresh,
 * locates the entry, checks its size against the limits and inflates it whole. The Unzipper
 * wrapper closes the archive on every return path. Loose files on disk go through
 * ReadSkinFileFromDisk with the same empty and size limits.
 */
#include "uitoolkit/SkinArchive.h"

#include <unzip.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "platform/TextConversion.h"

namespace SkinUI {

namespace {

// minizip reads through these callbacks, so the archive never needs to exist as a file.
struct MemoryStream {
    // Not owned: it points at the archive's memory_, and the stream lives only within one Read
    // call.
    const std::vector<unsigned char>* bytes;
    ZPOS64_T position = 0;
};

// The opaque is the vector pointer that Read puts in the function table; the file name and mode
// are ignored. CloseMemory frees the stream.
voidpf OpenMemory(voidpf opaque, const void*, int)
{
    return new MemoryStream{static_cast<const std::vector<unsigned char>*>(opaque)};
}

uLong ReadMemory(voidpf, voidpf stream, void* buffer, uLong size)
{
    auto* memory = static_cast<MemoryStream*>(stream);
    // Bytes left after the position, or 0 when the position is at or past the end. Example: size
    // 100, position 90, request 32 gives 10 available, so 10 bytes are copied and the position
    // becomes 100.
    const ZPOS64_T available = memory->bytes->size() - std::min<ZPOS64_T>(memory->position, memory->bytes->size());
    const uLong count = static_cast<uLong>(std::min<ZPOS64_T>(size, available));
    std::memcpy(buffer, memory->bytes->data() + memory->position, count);
    memory->position += count;
    return count;
}

// The stream is read-only: every write reports zero bytes written.
uLong WriteMemory(voidpf, voidpf, const void*, uLong)
{
    return 0;
}

ZPOS64_T TellMemory(voidpf, voidpf stream)
{
    return static_cast<MemoryStream*>(stream)->position;
}

long SeekMemory(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto* memory = static_cast<MemoryStream*>(stream);
    ZPOS64_T base = 0;
    // Any other origin (the start) leaves the base at 0.
    if (origin == ZLIB_FILEFUNC_SEEK_CUR) {
        base = memory->position;
    } else if (origin == ZLIB_FILEFUNC_SEEK_END) {
        base = memory->bytes->size();
    }
    // A target past the end is refused with -1 and leaves the position unchanged; seeking exactly
    // to the end is allowed.
    if (base + offset > memory->bytes->size()) {
        return -1;
    }
    memory->position = base + offset;
    return 0;
}

int CloseMemory(voidpf, voidpf stream)
{
    delete static_cast<MemoryStream*>(stream);
    return 0;
}

int ErrorMemory(voidpf, voidpf)
{
    return 0;
}

// Closes the unzFile when it goes out of scope, so every early return in ReadEntry still releases
// the archive. It may hold nullptr when opening failed.
class Unzipper {
public:
    explicit Unzipper(unzFile file) : file_(file) {}
    ~Unzipper()
    {
        if (file_ != nullptr) {
            unzClose(file_);
        }
    }
    Unzipper(const Unzipper&) = delete;
    Unzipper& operator=(const Unzipper&) = delete;
    unzFile get() const { return file_; }

private:
    unzFile file_;
};

SkinFileResult ReadEntry(unzFile archive, const std::wstring& name)
{
    // Null when unzOpen failed, or when Read was given an empty memory block.
    if (archive == nullptr) {
        return std::wstring(L"Error opening zip file");
    }
    std::string path = platform::WideToUtf8(name);
    // Entry names in zips use forward slashes, so "skin\\main.xml" is looked up as
    // "skin/main.xml"; case sensitivity 2 asks minizip to match names case-insensitively.
    std::replace(path.begin(), path.end(), '\\', '/');
    if (unzLocateFile(archive, path.c_str(), 2) != UNZ_OK) {
        return std::wstring(L"Could not find ziped file");
    }
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(archive, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
        return std::wstring(L"Could not unzip file");
    }
    // Empty entries and entries above kMaxSkinFileSize are refused before the buffer is allocated,
    // so the allocation never exceeds the limit.
    if (info.uncompressed_size == 0) {
        return std::wstring(L"File is empty");
    }
    if (info.uncompressed_size > kMaxSkinFileSize) {
        return std::wstring(L"File too large");
    }
    if (unzOpenCurrentFile(archive) != UNZ_OK) {
        return std::wstring(L"Could not unzip file");
    }
    std::string bytes(static_cast<std::size_t>(info.uncompressed_size), '\0');
    // The whole entry is read in one call; a short count marks a truncated or damaged entry.
    const int count = unzReadCurrentFile(archive, bytes.data(), static_cast<unsigned>(bytes.size()));
    // The entry is closed before the count is checked, so it is closed on both outcomes; minizip's
    // close also reports a checksum mismatch after a full read, which fails the entry too.
    const bool intact = unzCloseCurrentFile(archive) == UNZ_OK;
    if (count != static_cast<int>(bytes.size()) || !intact) {
        return std::wstring(L"Could not unzip file");
    }
    return bytes;
}

}  // namespace

std::unique_ptr<CSkinArchive> CSkinArchive::FromMemory(std::span<const unsigned char> bytes)
{
    // Built with new because the constructor is private.
    std::unique_ptr<CSkinArchive> archive(new CSkinArchive);
    // The bytes are copied, so the caller's span need not outlive the archive.
    archive->memory_.assign(bytes.begin(), bytes.end());
    return archive;
}

std::unique_ptr<CSkinArchive> CSkinArchive::FromFile(const std::string& hostPath)
{
    std::unique_ptr<CSkinArchive> archive(new CSkinArchive);
    // Only the path is kept; the file is reopened on each Read.
    archive->hostPath_ = hostPath;
    return archive;
}

CSkinArchive::~CSkinArchive() = default;

SkinFileResult CSkinArchive::Read(const std::wstring& name) const
{
    // A non-empty host path selects the disk archive. With an empty path the kept memory is used
    // instead; after FromFile that memory is empty, so the read reports "Error opening zip file".
    if (!hostPath_.empty()) {
        const Unzipper archive(unzOpen64(hostPath_.c_str()));
        return ReadEntry(archive.get(), name);
    }
    zlib_filefunc64_def functions{};
    functions.zopen64_file = OpenMemory;
    functions.zread_file = ReadMemory;
    functions.zwrite_file = WriteMemory;
    functions.ztell64_file = TellMemory;
    functions.zseek64_file = SeekMemory;
    functions.zclose_file = CloseMemory;
    functions.zerror_file = ErrorMemory;
    // minizip takes a non-const opaque, but the callbacks only read through it.
    functions.opaque = const_cast<std::vector<unsigned char>*>(&memory_);
    const Unzipper archive(memory_.empty() ? nullptr : unzOpen2_64("skin", &functions));
    return ReadEntry(archive.get(), name);
}

SkinFileResult ReadSkinFileFromDisk(const std::string& hostPath)
{
    // Opening at the end lets tellg give the file size.
    std::ifstream file(hostPath, std::ios::binary | std::ios::ate);
    if (!file) {
        return std::wstring(L"Error opening file");
    }
    const auto size = static_cast<std::size_t>(file.tellg());
    if (size == 0) {
        return std::wstring(L"File is empty");
    }
    if (size > kMaxSkinFileSize) {
        return std::wstring(L"File too large");
    }
    std::string bytes(size, '\0');
    // Rewinds to the start before reading the whole file.
    file.seekg(0);
    if (!file.read(bytes.data(), static_cast<std::streamsize>(size))) {
        return std::wstring(L"Could not read file");
    }
    return bytes;
}

}  // namespace SkinUI
