#pragma once
// Zip packages made by Python's zipfile for the resource and archive tests:
// a real writer, so that names, comments and attributes are laid out as
// other people's tools lay them out.

#include "testsupport/Command.h"

#include <gtest/gtest.h>

#include <string>

namespace vantorel::twx::testing {

// Runs the Python statements with `z`, an open zipfile.ZipFile writing
// path, and `stat`, `zipfile` imported; fails the test when Python fails.
inline void makeZip(const std::string& path, const std::string& statements) {
    using vantorel::testing::runCommand;
    using vantorel::testing::shellQuoted;
    const std::string script = "import stat, sys, zipfile\n"
                               "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n" +
                               statements;
    const auto result = runCommand("python3 - " + shellQuoted(path) + " 2>&1", script);
    ASSERT_TRUE(result.ok()) << "python3 could not write the zip: " << result.output;
}

} // namespace vantorel::twx::testing
