// Reading a report file back for the check's tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace check_test {

// The lines of a report, each of which must end in CR LF; a lone CR or LF fails the test.
inline std::vector<std::string> SplitCrLf(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) {
            ADD_FAILURE() << "text after the last CR LF: " << bytes.substr(start);
            break;
        }
        lines.push_back(bytes.substr(start, end - start));
        EXPECT_EQ(lines.back().find_first_of("\r\n"), std::string::npos)
            << "lone line end in line " << lines.size();
        start = end + 2;
    }
    return lines;
}

}  // namespace check_test
