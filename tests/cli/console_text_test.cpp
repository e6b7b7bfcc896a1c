// What the command-line programs print reaches a pipe or a file as the UTF-8 bytes of the
// text, whole, on every system (a Windows console gets the characters themselves instead;
// tests/windows checks that one under wine).
#include "cli/console_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string Printed(const std::string& text) {
    std::FILE* file = std::tmpfile();
    if (file == nullptr) {
        ADD_FAILURE() << "no temporary file";
        return {};
    }
    cli::Printf(file, "morvane-eval: %s\n", text.c_str());
    cli::Print(file, "|");
    std::rewind(file);
    std::string bytes;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
        bytes.push_back(static_cast<char>(c));
    }
    std::fclose(file);
    return bytes;
}

TEST(ConsoleText, AFileGetsTheUtf8BytesWhole) {
    std::string longName;
    for (int i = 0; i < 3000; ++i) {
        longName += "Pr\u00fcfung \u0394 ";  // longer than any buffer a console takes at once
    }
    const struct {
        const char* name;
        std::string text;
    } rows[] = {
        {"ASCII", "RESULT:----Check is OK----"},
        {"units and a folder",
         "+3.0 \u00b5m, \u00b1 0.0005 mm, 21.5 \u00b0C in Z:\\Pr\u00fcfung \u0394"},
        {"a long name", longName},
        {"nothing", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Printed(row.text), "morvane-eval: " + row.text + "\n|");
    }
}

}  // namespace
