#pragma once

#include <string>
#include <string_view>
#include <vector>

// The log file: a plain sequence of records, each the byte length of its text (32-bit
// little-endian) and the text as UTF-16LE, whose whole 8-byte blocks are enciphered with TEA
// in 8 cycles under the program's fixed key; the last 0 to 6 bytes stay plain.

// Enciphers or deciphers the whole 8-byte blocks of `bytes` in place.
void EncipherLogBlocks(std::string& bytes);
void DecipherLogBlocks(std::string& bytes);

// One record of `line`.
std::string MakeLogRecord(std::wstring_view line);

struct LogFileContent {
    std::vector<std::wstring> lines;  // as logged, line ends included
    // False when the file ends inside a record or a record's length is odd; `lines` then holds
    // the records before it.
    bool complete = true;
};

LogFileContent ReadLogRecords(std::string_view fileBytes);
