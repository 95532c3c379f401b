#pragma once

#include <string>

#include "logger/BaseLogger.h"
#include "logger/Singleton.h"

// Lines for standard output. Nothing in the program turns it on, so its lines are dropped.
class ConsoleLogger : public BaseLogger, public CSingleton<ConsoleLogger> {
public:
    bool IsEnabled() const override;

protected:
    void Write(const std::wstring& line) override;

private:
    friend class CSingleton<ConsoleLogger>;
    ConsoleLogger() = default;

    bool enabled_ = false;
};
