/*
 * Redirects the process-wide deployment data to a local deployment and back again. Servers and
 * name servers start from the compiled-in defaults before their URL and DNS fields are
 * overwritten, and restoring the defaults also turns off the allow-unsigned flag.
 */
#include "tools/InstallerSettings.h"

#include "text/StringUtils.h"
#include "util/DeploymentData.h"

namespace testsupport {

void PointInstallerAt(const deployment::DeploymentInfo& info)
{
    ServerSettings servers = DeploymentData::DefaultServers();
    // Cleared first so that only the deployment's own URLs remain, in its order.
    servers.configUrls.clear();
    for (const std::string& url : info.configUrls) {
        servers.configUrls.push_back(Utf8ToWide(url));
    }
    servers.logUploadUrl = Utf8ToWide(info.logUrl);
    DeploymentData::Current().SetServers(servers);

    NameServerSettings nameServers = DeploymentData::DefaultNameServers();
    nameServers.publicResolvers = {info.dnsAddress};
    nameServers.carrierNameServers = info.dnsAddress;
    nameServers.port = info.dnsPort;
    DeploymentData::Current().SetNameServers(nameServers);
}

void RestoreInstallerDefaults()
{
    DeploymentData::Current().SetServers(DeploymentData::DefaultServers());
    DeploymentData::Current().SetNameServers(DeploymentData::DefaultNameServers());
    DeploymentData::Current().SetAllowUnsigned(false);
}

}  // namespace testsupport
