#pragma once

#include "deployment/DeploymentInfo.h"

namespace testsupport {

// Points the installer's deployment data at a running local deployment: its configuration
// URLs, its log server, and its DNS server as resolver and carrier name server. Main thread.
void PointInstallerAt(const deployment::DeploymentInfo& info);
// The compiled-in deployment data again.
void RestoreInstallerDefaults();

}  // namespace testsupport
