#pragma once
// The fixture of the XML writer, reader and document tests: a scratch
// folder per test, for the files that xmllint, the oracle, reads.

#include "testsupport/Command.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace xmltest {

// A fresh folder for each test, removed with its files afterwards.
class ScratchFolderTest : public ::testing::Test {
protected:
    std::string pathOf(const std::string& name) const { return scratch_.pathOf(name); }

    std::string writeFile(const std::string& name, const std::string& content) const {
        return scratch_.write(name, content);
    }

    const vantorel::testing::TempFolder scratch_{"xmltest"};
    const std::filesystem::path folder_{scratch_.path()};
};

} // namespace xmltest
