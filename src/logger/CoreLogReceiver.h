#pragma once

// Routes the lines the core classes hand to core/CoreLogHook.h through the logging pair, with
// their source location. The file and trace loggers connect it when they are built.
void ConnectCoreLog();
