#pragma once

#include <filesystem>

namespace samplepackage {

// Both sample programs leave a trace of every run so that tests can check how the installer
// started them: one JSON line {"program": ..., "args": [...]} appended to the file named by
// VNMINI_SAMPLE_RECORD, or else to "<own path>.runs.jsonl" beside the executable.
// A run then lingers VNMINI_SAMPLE_STAY_MS milliseconds when that variable is set, so that
// tests can find and terminate a running sample.
std::filesystem::path OwnPath(const char* argv0);
void RecordRun(int argc, char** argv);
void LingerIfAsked();

}  // namespace samplepackage
