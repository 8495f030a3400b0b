#pragma once
// The check code that guards the script files of the install folder: six
// characters in front of the script text, computed over the file's name
// followed by that text. A script whose code does not match is never
// installed into a document.
//
// This file and its source depend on the standard library alone: the build
// step that stamps the script files compiles the same source, so that the
// stamp and the check can never disagree.

#include <string>

namespace vantorel::acrokit {

// Characters of a check code.
inline constexpr std::size_t kScriptCheckCodeLength = 6;

// The 32-bit FNV-1a hash of the bytes, written as six characters of 6 bits
// each, least significant group first, through a fixed 64-character
// alphabet.
std::string scriptCheckCode(const std::string& text);

} // namespace vantorel::acrokit
