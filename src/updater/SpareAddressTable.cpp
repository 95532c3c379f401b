/*
 * Holds the spare-address state. Reload fills it from the deployment data, and ApplyProbeAnswer
 * may replace the spare list with the carrier table's entry.
 */
#include "updater/SpareAddressTable.h"

#include "text/StringUtils.h"
#include "util/DeploymentData.h"

bool SpareAddressTable::ApplyProbeAnswer(const std::wstring& answer)
{
    const auto pieces = Split(answer, L";");
    // Anything that splits into more than one piece, such as two codes joined by ';', leaves the
    // current list as it was.
    if (pieces.size() != 1) {
        return false;
    }
    const auto found = carrierTable_.find(pieces.front());
    if (found == carrierTable_.end()) {
        return false;
    }
    spareAddresses_ = found->second;
    return true;
}

void SpareAddressTable::Reload()
{
    const DeploymentData& data = DeploymentData::Current();
    nameServers_ = Utf8ToWide(data.NameServers().carrierNameServers);
    probeHost_ = Utf8ToWide(data.NameServers().carrierProbeHost);
    spareAddresses_ = data.Servers().defaultSpareAddresses;
    carrierTable_ = data.Servers().carrierTable;
}
