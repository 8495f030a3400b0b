#pragma once
// Text objects: host-owned texts held as UTF-16, made and read in UTF-16 or
// UTF-8. A handle is null or refers to a live text until textDestroy.

#include "host/Handle.h"

#include <string>

namespace host {

using TextObj = Handle<struct TextObjTag>;

TextObj textNew();  // empty
TextObj textFromUtf16(const char16_t* units, std::size_t count);
TextObj textFromUtf16(const std::u16string& units);
// Invalid UTF-8 raises errors::BadEncoding.
TextObj textFromUtf8(const std::string& bytes);
void textDestroy(TextObj text);  // a null handle is ignored

void textSetUtf16(TextObj text, const std::u16string& units);
void textSetUtf8(TextObj text, const std::string& bytes);
// Appends the second text to the first.
void textCat(TextObj to, TextObj from);
TextObj textCopy(TextObj text);

const std::u16string& textUtf16(TextObj text);
// Unpaired surrogates become U+FFFD.
std::string textUtf8(TextObj text);
bool textIsEmpty(TextObj text);

// Conversions shared by the host's services.
std::u16string utf8ToUtf16(const std::string& bytes);  // raises BadEncoding
std::string utf16ToUtf8(const std::u16string& units);

} // namespace host
