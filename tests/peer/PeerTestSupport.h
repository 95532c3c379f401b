#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/ProtoValue.h"
#include "peer/DAEventCenter.h"
#include "tools/LocalDeployment.h"

namespace peertests {

struct RecordedEvent {
    std::int32_t id;
    std::int32_t a;
    std::int32_t b;
    ProtoValue info;
};

// The local deployment, the download transport and a listener on the event centre.
class PeerTest : public ::testing::Test, public DAEventListener {
protected:
    void SetUp() override;
    void TearDown() override;
    void OnEvent(std::int32_t id, std::int32_t a, std::int32_t b, ProtoValue& info) override;

    // A zero-filled data file of the package's size; returns its system path.
    std::wstring CreateDataFile(const std::string& name);
    std::string DataBytes(const std::string& name) const;
    // Runs messages and due retries until an event of `id` arrived.
    bool AwaitEvent(std::int32_t id);
    std::vector<std::int32_t> EventIds() const;
    std::wstring PackageUrl() const;

    testsupport::LocalDeployment deployment;
    std::string package;
    std::vector<RecordedEvent> events;
};

}  // namespace peertests
