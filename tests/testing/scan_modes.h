// Every way a host can hand the scanner the same input, for the tests that
// must give the same output through all of them: a stream buffer of the
// default capacity, host buffers too small to hold a tag (which must grow),
// and both kinds of in-memory buffer, which are never refilled.
#ifndef BR2NL_TESTS_SCAN_MODES_H
#define BR2NL_TESTS_SCAN_MODES_H

#include <gtest/gtest.h>

#include <string>

#include "testing/streams.h"

namespace br2nl::testing {

struct ScanMode {
    const char* name;
    std::string (*scan)(const std::string& input);
};

inline const ScanMode kScanModes[] = {
    // First: the filter's own, which the tests of one mode use.
    {"stream", [](const std::string& in) { return scan_stream(in); }},
    {"capacity1", [](const std::string& in) { return scan_stream(in, 1); }},
    {"capacity2", [](const std::string& in) { return scan_stream(in, 2); }},
    {"capacity3", [](const std::string& in) { return scan_stream(in, 3); }},
    {"capacity4", [](const std::string& in) { return scan_stream(in, 4); }},
    {"capacity5", [](const std::string& in) { return scan_stream(in, 5); }},
    {"scan_bytes", [](const std::string& in) { return scan_memory(in, MemoryBuffer::kCopy); }},
    {"scan_buffer", [](const std::string& in) { return scan_memory(in, MemoryBuffer::kInPlace); }},
};

inline const ScanMode& kFiltersOwnMode = kScanModes[0];

// Test names and messages show the mode by its name.
inline void PrintTo(const ScanMode& mode, std::ostream* os) { *os << mode.name; }

// For INSTANTIATE_TEST_SUITE_P: names each instance after its mode.
inline std::string scan_mode_name(const ::testing::TestParamInfo<ScanMode>& info) { return info.param.name; }

}  // namespace br2nl::testing

#endif
