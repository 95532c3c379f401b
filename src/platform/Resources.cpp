/*
 * Keeps a process-wide map from a case-folded type and an id to a span over caller-owned bytes.
 * RegisterResource fills it and FindResource reads it, both under one mutex.
 */
#include "platform/Resources.h"

#include <map>
#include <mutex>
#include <utility>

#include "platform/TextConversion.h"

namespace platform {

namespace {

class ResourceTable {
public:
    static ResourceTable& Instance()
    {
        // Allocated on first use and never destroyed, so registrations at startup and lookups at
        // exit both find it.
        static auto* instance = new ResourceTable;
        return *instance;
    }

    void Add(const std::wstring& type, int id, std::span<const unsigned char> bytes)
    {
        std::lock_guard lock(mutex_);
        // A second registration of the same type and id replaces the first. Only the span is
        // stored, so the bytes must outlive the table.
        entries_[{Key(type), id}] = bytes;
    }

    std::optional<std::span<const unsigned char>> Find(const std::wstring& type, int id) const
    {
        std::lock_guard lock(mutex_);
        const auto found = entries_.find({Key(type), id});
        if (found == entries_.end()) {
            return std::nullopt;
        }
        return found->second;
    }

private:
    // Resource types compare without regard to case.
    static std::wstring Key(const std::wstring& type)
    {
        std::wstring key = type;
        for (wchar_t& c : key) {
            c = FoldCase(c);
        }
        return key;
    }

    mutable std::mutex mutex_;
    std::map<std::pair<std::wstring, int>, std::span<const unsigned char>> entries_;
};

}  // namespace

void RegisterResource(const std::wstring& type, int id, std::span<const unsigned char> bytes)
{
    ResourceTable::Instance().Add(type, id, bytes);
}

std::optional<std::span<const unsigned char>> FindResource(const std::wstring& type, int id)
{
    return ResourceTable::Instance().Find(type, id);
}

}  // namespace platform
