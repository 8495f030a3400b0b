#include "pinlore/MarkupToolText.h"

#include "pinlore/PlotwiseCalls.h"

#include <stdexcept>

#include <utility>

namespace vantorel::pinlore {

MarkupToolText::MarkupToolText(std::int32_t bitmapId_, host::TextObj menuTitle_, std::string label_,
                               host::TextObj helpText_, std::string kind_)
    : bitmapId(bitmapId_), menuTitle(menuTitle_), label(std::move(label_)), helpText(helpText_),
      kind(std::move(kind_)) {}

MarkupToolText::~MarkupToolText() {
    host::textDestroy(menuTitle);
    host::textDestroy(helpText);
}

MarkupToolText::MarkupToolText(MarkupToolText&& other) noexcept
    : bitmapId(other.bitmapId), menuTitle(std::exchange(other.menuTitle, host::TextObj())),
      label(std::move(other.label)), helpText(std::exchange(other.helpText, host::TextObj())),
      kind(std::move(other.kind)) {}

std::vector<MarkupToolText>& markupToolTexts() {
    static std::vector<MarkupToolText> list;
    return list;
}

namespace {

struct MarkupToolRow {
    std::int32_t bitmapId;
    const char* kind;
    const char* helpText;
    const char* label;
    const char* menuTitle;
    const char* itemName;
};

// A button's help text (its tooltip) names the same tool as its menu item's
// title: the note's is "Add GeoNote", never the internal content type
// "RovUder" of the note, which a person meets nowhere else.
constexpr MarkupToolRow kMarkupToolRows[] = {
    {102, "Text", "Add GeoNote", "Add Text", "Add Geo&Note", "PXRW:RovUder"},
    {107, "Square", "Add Quadrel", "Add Rectangle", "Add &Quadrel", "PXRW:Kadrant"},
    {108, "Line", "Add Tarvin", "Add Line", "Add &Tarvin", "PXRW:Tarvin"},
    {104, "PolyLine", "Add Vexil", "Add Polyline", "Add &Vexil", "PXRW:Vexil"},
    {105, "Polygon", "Add Meskel", "Add Polygon", "Add Mes&kel", "PXRW:Meskel"},
    {103, kStampKind, "Add GeoStamp", "Add Stamp", "Add Geo&Stamp", "PXRW:GeoStamp"},
    {111, kPageExportKind, "Vantorel Collaboration Tools - Filter, Import, Export, and Delete Pinlores.",
     "Collaboration", "Collaboration", kPageExportKind},
};

// A host copy of geo's translation; the translation's own text is
// destroyed, as the entry keeps only its copy.
host::TextObj translatedCopy(const char* messageId) {
    host::TextObj translation;
    try {
        translation = geo::call<34>(messageId);
    } catch (const std::logic_error&) {
    }
    if (!translation)
        return host::textNew();
    const host::TextObj copy = host::textCopy(translation);
    host::textDestroy(translation);
    return copy;
}

} // namespace

void initMarkupToolTexts() {
    auto& list = markupToolTexts();
    list.clear();
    for (const MarkupToolRow& row : kMarkupToolRows)
        list.emplace_back(row.bitmapId, translatedCopy(row.menuTitle), row.label, translatedCopy(row.helpText),
                          row.kind);
}

std::string markupMenuItemName(const std::string& kind) {
    for (const MarkupToolRow& row : kMarkupToolRows)
        if (kind == row.kind)
            return row.itemName;
    return std::string();
}

} // namespace vantorel::pinlore
