#include "util/DeploymentData.h"

DeploymentData& DeploymentData::Current()
{
    static DeploymentData data;
    return data;
}

NameServerSettings DeploymentData::DefaultNameServers()
{
    NameServerSettings settings;
    settings.publicResolvers = {"1.1.1.1", "8.8.8.8", "9.9.9.9", "208.67.222.222"};
    settings.carrierNameServers = "114.114.114.114;223.5.5.5;119.29.29.29;180.76.76.76";
    settings.carrierProbeHost = "carrier-probe.vnmini.localhost";
    settings.port = 53;
    return settings;
}
