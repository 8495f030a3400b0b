#pragma once
// Markup nested to a chosen depth, for the tests that hostile documents
// nested too deep are refused rather than read. Plain C++17.

#include <cstddef>
#include <string>

namespace vantorel::testing {

// `depth` elements named `name`, each inside the one before, the innermost
// holding `inner`: nestedElements("a", 2, "x") is "<a><a>x</a></a>".
std::string nestedElements(const std::string& name, size_t depth, const std::string& inner = std::string());

} // namespace vantorel::testing
