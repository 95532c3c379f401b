/*
 * Reads, checks, composes, writes and deletes a task's resume record, held in record_. ReadRecord
 * sets path_ and parses the file; Load then runs Check against the expected hash and size and
 * drops a rejected record. Compose builds the record from a State, ReadState and DownloadedSize
 * read one back, and Save writes it to path_ + kBackupSuffix before moving that file over path_.
 * Save and Delete use path_, so a load must come before them. File errors are kept in lastError_
 * with kind kErrorKindFile.
 */
#include "engine/TaskMetaFile.h"

#include <algorithm>

#include "core/ProtoValueSerializer.h"
#include "logger/Log.h"
#include "platform/LastError.h"
#include "util/FileUtils.h"

namespace {

constexpr std::uint32_t kLoadFlags = CFileEx::kRead | CFileEx::kShareDenyWrite | CFileEx::kNoInherit;
constexpr std::uint32_t kSaveFlags =
    CFileEx::kCreate | CFileEx::kKeepContent | CFileEx::kReadWrite | CFileEx::kShareDenyWrite | CFileEx::kNoInherit;
constexpr std::int32_t kErrorKindFile = 1;

std::int64_t IntegerOf(const ProtoValue& record, const wchar_t* key)
{
    const ProtoValue& value = record.get(key);
    // A missing or non-integer field reads as 0.
    return value.type() == ProtoValue::kInteger ? value.integer() : 0;
}

bool HasOfType(const ProtoValue& record, const wchar_t* key, ProtoValue::Type type)
{
    return record.has(key) && record.get(key).type() == type;
}

// A gap list element as saved: {"end", "start"} inside the file.
bool IsValidRange(const ProtoValue& element, std::int64_t fileSize)
{
    if (element.type() != ProtoValue::kObject || !HasOfType(element, L"start", ProtoValue::kInteger) ||
        !HasOfType(element, L"end", ProtoValue::kInteger)) {
        return false;
    }
    const std::int64_t start = element.get(L"start").integer();
    const std::int64_t end = element.get(L"end").integer();
    // Example with fileSize 100: [0,99] is valid, while [50,100] and [60,50] are rejected.
    return start >= 0 && start <= end && end < fileSize;
}

}  // namespace

void CTaskMetaFile::SetError(std::int32_t code)
{
    lastError_ = code;
    lastErrorKind_ = kErrorKindFile;
}

bool CTaskMetaFile::LoadFile(const std::wstring& path)
{
    return ReadRecord(path) == LoadResult::kResumable;
}

CTaskMetaFile::LoadResult CTaskMetaFile::ReadRecord(const std::wstring& path)
{
    path_ = path;
    // The record is cleared first, so any failed read leaves it empty.
    record_.reset();
    CFileExException openError;
    if (!file_.Open(path_, kLoadFlags, &openError)) {
        VN_ERRO(L"[CTaskMetaFile::LoadFile]打开错误 %d:%d %s", kErrorKindFile, openError.Code(), path_.c_str());
        SetError(openError.Code());
        return LoadResult::kNoFile;
    }
    const std::int64_t size = FileUtils::FileSize(path_);
    // A zero-length file yields kEmpty and releases the handle with Abort.
    if (size <= 0) {
        VN_ERRO(L"下载配置文件没有内容 %s", path_.c_str());
        file_.Abort();
        return LoadResult::kEmpty;
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    std::uint32_t read = 0;
    try {
        // A single Read of at most the file's size; the count actually read decides the parsed
        // length.
        read = file_.Read(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        file_.Close();
    } catch (const CFileExException& error) {
        SetError(error.Code());
        file_.Abort();
        return LoadResult::kUnreadable;
    }
    if (read < 1) {
        VN_ERRO(L"下载配置Read失败 %s %d ", path_.c_str(), static_cast<int>(platform::GetLastError()));
        return LoadResult::kUnreadable;
    }
    // Trims the buffer to the bytes actually read before parsing.
    bytes.resize(read);
    if (!ParseProtoValue(record_, bytes)) {
        record_.reset();
        VN_ERRO(L"下载配置文件格式错误 %s", path_.c_str());
        return LoadResult::kMalformed;
    }
    return LoadResult::kResumable;
}

CTaskMetaFile::LoadResult CTaskMetaFile::Load(const std::wstring& path, const std::wstring& fileHash,
                                              std::int64_t fileSize)
{
    const LoadResult read = ReadRecord(path);
    if (read != LoadResult::kResumable) {
        return read;
    }
    const Rejection rejection = Check(fileHash, fileSize);
    if (rejection.result == LoadResult::kResumable) {
        return LoadResult::kResumable;
    }
    VN_ERRO(L"下载配置文件不能用于续传 %s %s", path.c_str(), rejection.reason.c_str());
    // A rejected record is discarded, so ReadState afterwards yields only defaults.
    record_.reset();
    return rejection.result;
}

CTaskMetaFile::Rejection CTaskMetaFile::Check(const std::wstring& fileHash, std::int64_t fileSize) const
{
    // "ps" is the last entry every save writes: a record cut short loses it.
    if (record_.type() != ProtoValue::kObject || !HasOfType(record_, L"fh", ProtoValue::kString) ||
        !HasOfType(record_, L"fs", ProtoValue::kInteger) || !HasOfType(record_, L"ps", ProtoValue::kInteger)) {
        return {LoadResult::kMalformed, L"incomplete record"};
    }
    // The types are checked above, so these comparisons read a string and integers.
    if (record_.get(L"fh").string() != fileHash) {
        return {LoadResult::kOtherFile, L"fh:" + record_.get(L"fh").string() + L" expected:" + fileHash};
    }
    if (record_.get(L"fs").integer() != fileSize) {
        return {LoadResult::kOtherFile,
                L"fs:" + std::to_wstring(record_.get(L"fs").integer()) + L" expected:" + std::to_wstring(fileSize)};
    }
    // A record without a gap list is accepted as it stands.
    if (!record_.has(L"gl")) {
        return {};
    }
    const ProtoValue& gaps = record_.get(L"gl");
    if (gaps.type() != ProtoValue::kArray) {
        return {LoadResult::kMalformed, L"gl is no list"};
    }
    for (const ProtoValue& element : gaps.elements()) {
        if (!IsValidRange(element, fileSize)) {
            return {LoadResult::kMalformed, L"gl holds a bad range"};
        }
    }
    return {};
}

bool CTaskMetaFile::Save()
{
    // An empty record is never written.
    if (record_.size() == 0) {
        return false;
    }
    // The record is written to a separate file first, so path_ is replaced only after the whole
    // record was written and closed.
    const std::wstring backupPath = path_ + kBackupSuffix;
    CFileExException openError;
    if (!file_.Open(backupPath, kSaveFlags, &openError)) {
        VN_ERRO(L"[CTaskMetaFile::Save]打开错误 %d:%d %s", kErrorKindFile, openError.Code(), backupPath.c_str());
        SetError(openError.Code());
        return false;
    }
    std::string bytes;
    SerializeProtoValue(record_, bytes);
    try {
        file_.Seek(0, CFileEx::kFromBegin);
        file_.Write(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        file_.Close();
    } catch (const CFileExException& error) {
        SetError(error.Code());
        file_.Abort();
        return false;
    }
    // Save succeeds only if the move over path_ succeeds.
    return FileUtils::MoveFileRetry(backupPath, path_, 0);
}

void CTaskMetaFile::Delete()
{
    // Any open handle is released before both files are deleted.
    file_.Abort();
    FileUtils::DeleteFileIfExists(path_);
    FileUtils::DeleteFileIfExists(path_ + kBackupSuffix);
    VN_INFO(L"配置零时文件已经删除完毕");
}

void CTaskMetaFile::Compose(const State& state)
{
    // The reset drops keys of any earlier record before the new fields are written.
    record_.reset();
    record_[L"ft"] = state.dataFileTime;
    record_[L"fs"] = state.fileSize;
    record_[L"fh"] = state.fileHash;
    record_[L"ps"] = state.p2pBytes;
    record_[L"ct"] = state.carriedTimeMs;
    if (state.usedCdn) {
        // is_cdn is written only when true; ReadState reads its absence as false.
        record_[L"is_cdn"] = 1;
    }
    for (const Range& range : state.missing) {
        ProtoValue element;
        element[L"start"] = range.start;
        element[L"end"] = range.end;
        // "gl" appears only when some range is missing.
        record_[L"gl"].append(std::move(element));
    }
}

CTaskMetaFile::State CTaskMetaFile::ReadState() const
{
    State state;
    if (record_.type() != ProtoValue::kObject) {
        return state;
    }
    state.carriedTimeMs = IntegerOf(record_, L"ct");
    if (HasOfType(record_, L"fh", ProtoValue::kString)) {
        state.fileHash = record_.get(L"fh").string();
    }
    state.fileSize = IntegerOf(record_, L"fs");
    state.dataFileTime = IntegerOf(record_, L"ft");
    state.p2pBytes = IntegerOf(record_, L"ps");
    state.usedCdn = IntegerOf(record_, L"is_cdn") != 0;
    for (const ProtoValue& element : record_.get(L"gl").elements()) {
        // An element missing "start" or "end" reads that bound as 0.
        state.missing.push_back({IntegerOf(element, L"start"), IntegerOf(element, L"end")});
    }
    return state;
}

std::int64_t CTaskMetaFile::DownloadedSize() const
{
    const std::int64_t fileSize = IntegerOf(record_, L"fs");
    std::vector<Range> missing = ReadState().missing;
    // Sorting by start lets the loop count the union of the ranges. With fileSize 100 and missing
    // [10,29] and [20,39], the first range counts 20 bytes and the second only 30..39, or 10
    // bytes, so 70 are downloaded.
    std::sort(missing.begin(), missing.end(), [](const Range& a, const Range& b) { return a.start < b.start; });
    // Ranges are united before counting, so an overlap is never subtracted twice.
    std::int64_t missingBytes = 0;
    std::int64_t countedUpTo = -1;
    for (const Range& range : missing) {
        const std::int64_t start = std::max(range.start, countedUpTo + 1);
        // Ranges are clipped at the last byte of the file.
        const std::int64_t end = std::min(range.end, fileSize - 1);
        if (start <= end) {
            missingBytes += end - start + 1;
            countedUpTo = end;
        }
    }
    return fileSize - missingBytes;
}
