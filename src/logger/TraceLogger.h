#pragma once

#include <string>

#include "logger/BaseLogger.h"
#include "logger/Singleton.h"

// Lines for the debugger channel (platform/DebugOutput.h); active from the start while that
// channel has a reader (VNMINI_TRACE=1).
class TraceLogger : public BaseLogger, public CSingleton<TraceLogger> {
public:
    bool IsEnabled() const override;

protected:
    void Write(const std::wstring& line) override;

private:
    friend class CSingleton<TraceLogger>;
    TraceLogger();

    bool enabled_ = true;
};
