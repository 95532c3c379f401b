#pragma once

#include <cstdint>
#include <string>

// What a package download tells the installer window. The update module raises three of the
// operations; the others are kept for the listener's other sources and do nothing here.
// Called on the main thread.
class IGameEventListener {
public:
    virtual ~IGameEventListener() = default;

    virtual void OnStart() {}
    virtual void OnProgress(std::int64_t total, std::int64_t complete, std::uint32_t speed, std::uint32_t reserved) = 0;
    virtual void OnDownloadResult(std::int32_t et, std::int32_t ec, const std::wstring& message) = 0;
    virtual void OnPause() {}
    virtual void OnResume() {}
    virtual void OnCancel() {}
    virtual void OnInstallStart() {}
    virtual void OnInstallResult(std::int32_t, std::int32_t) {}
    virtual void OnUninstall() {}
    virtual void OnConfigResult(std::int32_t et, std::int32_t ec, const std::wstring& version, const std::wstring& md5) = 0;
    virtual void OnRepair() {}
};
