#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/FileEx.h"
#include "core/ProtoValue.h"

// The resume record of one download task, kept beside its data file as "<data path>.tvmt":
// one ProtoValue object in the ProtoValue byte encoding with the byte ranges still missing,
// the file's expected size and hash, the accumulated counters and the saved part of the task
// log. The owning task fills the record (Compose, then TaskLog::SaveTo) and saves it after
// every completed block and when it stops; it loads it when it starts and deletes it once the
// finished file is in place. Owned by its task; main thread only.
//
// What survives a crash. A save writes the whole record into "<meta path>.mbk" and then moves
// that file over the meta file, so the meta file always holds one complete record: the
// previous one until the move, the new one after it. A crash or a failed write before the
// move leaves the previous record in place and a stale ".mbk" beside it, which the next save
// overwrites.
//
// The record must never claim bytes that the data file does not hold. The task therefore
// composes it only from blocks whose bytes the data file sink has already handed to the
// operating system: the sink writes each received chunk with write(2) before the transfer
// goes on (no user-space buffer), and a block is reported complete only after its last chunk
// was written. Once write(2) has returned, the bytes are in the kernel's page cache and
// survive the death of the process; only a power loss can drop them, which the final MD5
// check of the package catches. There is no fsync per block: its cost would be paid every
// 1.25 MiB for a case the MD5 check already covers.
//
// Not every record read is resume data. Load rejects a record that does not parse, is not an
// object, lacks the entries every save writes ("fh", "fs", "ps"), has a malformed gap list, or
// belongs to another file ("fh" or "fs" differ from the task's): resuming from it would move
// bytes of another download, or an incomplete file, into place.
class CTaskMetaFile {
public:
    // Inclusive byte offsets of a range still missing.
    struct Range {
        std::int64_t start = 0;
        std::int64_t end = 0;
        bool operator==(const Range&) const = default;
    };

    // What a save records and a load gives back.
    struct State {
        std::int64_t carriedTimeMs = 0;      // "ct"
        std::wstring fileHash;               // "fh"
        std::int64_t fileSize = 0;           // "fs"
        std::int64_t dataFileTime = 0;       // "ft": seconds since 1970 UTC
        std::vector<Range> missing;          // "gl", absent when empty
        std::int64_t p2pBytes = 0;           // "ps"
        bool usedCdn = false;                // "is_cdn", written only when set
    };

    enum class LoadResult {
        kResumable,   // the record belongs to this file; State() and the task log may read it
        kNoFile,      // no meta file, or it cannot be opened
        kEmpty,       // the file holds no byte
        kUnreadable,  // reading failed
        kMalformed,   // the bytes are no complete record (logged)
        kOtherFile,   // a record of another download: hash or size differ (logged)
    };

    static constexpr const wchar_t* kMetaSuffix = L".tvmt";
    static constexpr const wchar_t* kBackupSuffix = L".mbk";

    CTaskMetaFile() = default;
    CTaskMetaFile(const CTaskMetaFile&) = delete;
    CTaskMetaFile& operator=(const CTaskMetaFile&) = delete;

    // Reads the record at `path`, which becomes the path of later saves. True when bytes were
    // read and parsed; says nothing about whose record it is.
    bool LoadFile(const std::wstring& path);
    // LoadFile, then the checks that make the record resume data for the file of `fileHash`
    // and `fileSize`. Anything but kResumable means: start afresh.
    LoadResult Load(const std::wstring& path, const std::wstring& fileHash, std::int64_t fileSize);

    // Writes the record to the backup file and moves it over the meta file. False when the
    // record is empty or the backup could not be written or moved; the previous meta file then
    // stays as it was.
    bool Save();
    // Removes the meta file and a stale backup; logs "配置零时文件已经删除完毕".
    void Delete();

    // Replaces the record with `state`'s entries; the task log adds "log" afterwards.
    void Compose(const State& state);
    // The record's entries; missing integers read as 0 and a missing hash as empty.
    State ReadState() const;
    // The bytes the record counts as downloaded: "fs" minus the missing bytes below it.
    std::int64_t DownloadedSize() const;

    ProtoValue& Record() { return record_; }
    const ProtoValue& Record() const { return record_; }
    const std::wstring& Path() const { return path_; }
    std::int32_t LastError() const { return lastError_; }
    std::int32_t LastErrorKind() const { return lastErrorKind_; }

private:
    struct Rejection {
        LoadResult result = LoadResult::kResumable;
        std::wstring reason;
    };

    void SetError(std::int32_t code);
    // Reads and parses the file: kResumable here only means a record was read.
    LoadResult ReadRecord(const std::wstring& path);
    // Why the loaded record is no resume data for this file (kResumable when it is).
    Rejection Check(const std::wstring& fileHash, std::int64_t fileSize) const;

    ProtoValue record_;
    std::int32_t lastError_ = 0;
    std::int32_t lastErrorKind_ = 0;
    CFileEx file_;
    std::wstring path_;
};
