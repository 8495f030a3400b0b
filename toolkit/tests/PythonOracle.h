#pragma once
// Byte strings computed by Python's standard library, the independent
// reference for encodings and hashes in these tests.

#include <gtest/gtest.h>
#include "testsupport/Command.h"

#include <cstdio>
#include <string>
#include <vector>

namespace oracle {

// Evaluates Python expressions that yield bytes (codecs and sys imported)
// in one run of the interpreter and returns those bytes, in order.
inline std::vector<std::string> pythonBytesList(const std::vector<std::string>& expressions) {
    std::string program = "import sys, codecs\n";
    for (const std::string& expression : expressions)
        program += "sys.stdout.write((" + expression + ").hex() + \"\\n\")\n";
    const vantorel::testing::CommandResult run = vantorel::testing::runCommand(vantorel::testing::systemPython() + " -", program);
    EXPECT_TRUE(run.ok()) << program;
    const std::string& output = run.output;
    std::vector<std::string> results;
    std::string bytes;
    for (size_t i = 0; i < output.size(); ++i) {
        if (output[i] == '\n') {
            results.push_back(bytes);
            bytes.clear();
        } else if (i + 1 < output.size()) {
            bytes.push_back(char(std::stoi(output.substr(i, 2), nullptr, 16)));
            ++i;
        }
    }
    results.resize(expressions.size());
    return results;
}

inline std::string pythonBytes(const std::string& expression) { return pythonBytesList({expression})[0]; }

// A Python str literal's UTF-8 bytes.
inline std::string utf8Of(const std::string& pythonLiteral) {
    return pythonBytes(pythonLiteral + ".encode(\"utf-8\")");
}

inline std::string hexOf(const void* data, size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char b = static_cast<const unsigned char*>(data)[i];
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

inline std::string hexOf(const std::string& s) { return hexOf(s.data(), s.size()); }

} // namespace oracle
