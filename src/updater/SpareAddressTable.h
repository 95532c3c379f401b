#pragma once

#include <map>
#include <string>

#include "logger/Singleton.h"

// The spare download addresses handed to every package download, and the carrier table a
// start-up name lookup may pick a better list from. Built from the deployment data on first
// use (after the settings file was applied); main thread only.
class SpareAddressTable : public CSingleton<SpareAddressTable> {
public:
    const std::wstring& NameServers() const { return nameServers_; }
    const std::wstring& ProbeHost() const { return probeHost_; }
    const std::wstring& SpareAddresses() const { return spareAddresses_; }

    // A probe answer of exactly one known carrier code replaces the spare list; true then.
    bool ApplyProbeAnswer(const std::wstring& answer);
    // Back to the deployment data's values.
    void Reload();

private:
    friend class CSingleton<SpareAddressTable>;
    SpareAddressTable() { Reload(); }

    std::wstring nameServers_;
    std::wstring probeHost_;
    std::wstring spareAddresses_;
    std::map<std::wstring, std::wstring> carrierTable_;
};
