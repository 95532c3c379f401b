#pragma once

#include "tools/LocalDeployment.h"

#include <gtest/gtest.h>

#include <string>

namespace toolstests {

// A started deployment for each test, and the bytes of the package it serves.
class DeploymentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        deployment.Start();
        package = testsupport::ReadFileBytes(deployment.Info().packagePath);
        ASSERT_EQ(package.size(), deployment.Info().packageSize);
    }

    std::string SourceUrl(const std::string& source, const std::string& path = "/tvinstaller.exe") const
    {
        return deployment.Info().sourceUrls.at(source) + path;
    }

    testsupport::LocalDeployment deployment;
    std::string package;
};

}  // namespace toolstests
