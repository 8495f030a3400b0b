#pragma once
// Zip packages made by Python's zipfile for the resource and archive tests
// (see testsupport/ZipFixtures.h).

#include "testsupport/ZipFixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace vantorel::twx::testing {

// Runs the Python statements with `z`, an open zipfile.ZipFile writing
// path, and `stat`, `zipfile` imported; fails the test when Python fails.
inline void makeZip(const std::string& path, const std::string& statements) {
    const auto result = vantorel::testing::writeZipWithPython(path, statements);
    ASSERT_TRUE(result.ok()) << "python3 could not write the zip: " << result.output;
}

} // namespace vantorel::twx::testing
