#pragma once
// The markup tool list: one entry per button of the markup toolbar, in the
// toolbar's order, with the icon, the translated menu title and help text,
// the untranslated label and the kind (a host tool to activate, or one of
// the plug-in's own commands).
//
// Ownership: an entry owns its two host texts (copies made for it) and
// destroys them when it ends. The list lives until the process ends.
// Failure: texts come from geo's translation entry; a missing geo table
// leaves them empty. Thread: the host's user-interface thread only.

#include "host/Text.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vantorel::pinlore {

struct MarkupToolText {
    MarkupToolText(std::int32_t bitmapId, host::TextObj menuTitle, std::string label, host::TextObj helpText,
                   std::string kind);
    ~MarkupToolText();
    MarkupToolText(MarkupToolText&& other) noexcept;
    MarkupToolText& operator=(MarkupToolText&&) = delete;
    MarkupToolText(const MarkupToolText&) = delete;
    MarkupToolText& operator=(const MarkupToolText&) = delete;

    std::int32_t bitmapId;
    host::TextObj menuTitle;  // owned
    std::string label;        // UTF-8, untranslated
    host::TextObj helpText;   // owned
    std::string kind;
};

// The kinds that are commands of the plug-in rather than host tools.
inline constexpr const char* kStampKind = "PDFS:GeoStamp";
inline constexpr const char* kPageExportKind = "PDFS:Export";

// The list built by the last initMarkupToolTexts (empty before).
std::vector<MarkupToolText>& markupToolTexts();
// Empties the list and fills it again with the seven entries, their texts
// translated through geo.
void initMarkupToolTexts();

// The menu-item name of an entry of that kind: "PXRW:" and the internal
// name, or "PDFS:Export" for the page export; empty for an unknown kind.
std::string markupMenuItemName(const std::string& kind);

} // namespace vantorel::pinlore
