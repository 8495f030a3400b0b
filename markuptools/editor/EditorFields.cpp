#include "markuptools/editor/EditorFields.h"

#include "toolkit/xml/XmlDoc.h"
#include "twx/TwxSchema.h"

#include <algorithm>
#include <clocale>
#include <ctime>
#include <locale.h>
#include <memory>
#include <time.h>

namespace vantorel::markuptools {

using toolkit::String;

namespace {

// The display form of local times: month first, twelve-hour clock.
constexpr const char* kFieldsLocalTimeFormat = "%m/%d/%Y %I:%M:%S %p";
constexpr const char* kFieldsIsoFormat = "%Y-%m-%dT%H:%M:%SZ";
constexpr unsigned kFieldsIsoLength = 20;

// Times are shown the same whatever the process locale is (AM/PM, digits).
locale_t fieldsCLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

String fieldsLocalText(const std::tm& local) {
    char text[64];
    const size_t n = strftime_l(text, sizeof text, kFieldsLocalTimeFormat, &local, fieldsCLocale());
    return String(text, unsigned(n));
}

} // namespace

bool fieldNameLess(const twx::TwxSchemaField& a, const twx::TwxSchemaField& b) {
    return a.getName().compare(b.getName()) < 0;
}

std::vector<twx::TwxSchemaField> sortedFields(const twx::TwxSchema& schema) {
    const std::unique_ptr<twx::TwxCollection<twx::TwxSchemaField>> all(schema.getAllFields(false));
    std::vector<twx::TwxSchemaField> fields;
    fields.reserve(all->count());
    for (const twx::TwxSchemaField* field : *all)
        fields.push_back(*field);
    std::stable_sort(fields.begin(), fields.end(), fieldNameLess);
    return fields;
}

std::vector<twx::TwxSchema> sortedGroups(const twx::TwxSchema& schema) {
    // The groups are ordered as pointers and copied afterwards: a schema's
    // assignment keeps its own definition, so sorting copies in place would
    // mix the definitions up.
    const std::unique_ptr<twx::TwxCollection<twx::TwxSchema>> groups(schema.getGroups());
    std::vector<const twx::TwxSchema*> order(groups->begin(), groups->end());
    std::stable_sort(order.begin(), order.end(), [](const twx::TwxSchema* a, const twx::TwxSchema* b) {
        return a->displayOrder < b->displayOrder;
    });
    std::vector<twx::TwxSchema> sorted;
    sorted.reserve(order.size());
    for (const twx::TwxSchema* group : order)
        sorted.emplace_back(*group);
    return sorted;
}

String formatLocalTime(int64_t seconds) {
    // The zone is read again each time, so a changed TZ takes effect.
    tzset();
    const time_t time = time_t(seconds);
    std::tm local{};
    if (!localtime_r(&time, &local))
        return String();
    return fieldsLocalText(local);
}

String formatIsoTimestamp(const String& text) {
    if (text.length() != kFieldsIsoLength)
        return text;
    std::tm utc{};
    const char* end = strptime_l(text.c_str(), kFieldsIsoFormat, &utc, fieldsCLocale());
    if (!end || *end != '\0')
        return text;
    const time_t time = timegm(&utc);
    tzset();
    std::tm local{};
    if (!localtime_r(&time, &local))
        return text;
    return fieldsLocalText(local);
}

String escapeText(const String& text) { return toolkit::escapeXml(text); }

String unescapeText(const String& text) { return toolkit::unescapeXml(text); }

} // namespace vantorel::markuptools
