#pragma once
// Helpers of the markup editor's pages that list a form's fields: the order
// in which fields and groups are shown, time stamps shown as local times,
// and the XML escaping of texts that go into the form page.

#include "toolkit/String.h"

#include <cstdint>
#include <vector>

namespace vantorel::twx {
class TwxSchema;
class TwxSchemaField;
} // namespace vantorel::twx

namespace vantorel::markuptools {

// Orders fields by their names (not their display names), byte-wise over
// the UTF-8 texts.
bool fieldNameLess(const twx::TwxSchemaField& a, const twx::TwxSchemaField& b);
// Copies of all the schema's fields, base forms included, stably sorted by
// fieldNameLess.
std::vector<twx::TwxSchemaField> sortedFields(const twx::TwxSchema& schema);
// Copies of the schema's groups, stably sorted by display order.
std::vector<twx::TwxSchema> sortedGroups(const twx::TwxSchema& schema);
// A 20-character "%Y-%m-%dT%H:%M:%SZ" UTC text as local time
// "%m/%d/%Y %I:%M:%S %p"; any other text, or one that does not parse,
// unchanged.
toolkit::String formatIsoTimestamp(const toolkit::String& text);
// UTC seconds as local time "%m/%d/%Y %I:%M:%S %p" (C locale); empty when
// the time has no local broken-down form.
toolkit::String formatLocalTime(int64_t seconds);
// XML character escaping and its reverse (character and entity references
// decoded).
toolkit::String escapeText(const toolkit::String& text);
toolkit::String unescapeText(const toolkit::String& text);

} // namespace vantorel::markuptools
