/*
 * Log messages reach writeLog, which drops the one GTK warning, recognised by level, domain and
 * exact text, and passes the others unchanged to GLib's default writer.
 */
#include "host/GtkLogFilter.h"

#include <glib.h>

#include <cstring>
#include <string_view>

namespace host {

namespace {

constexpr const char* kLateSetlocaleWarning = "gtk_disable_setlocale() must be called before gtk_init()";

// The text of a field; empty when the message has no such field.
std::string_view fieldText(const GLogField* fields, gsize count, const char* key) {
    for (gsize i = 0; i < count; ++i) {
        if (std::strcmp(fields[i].key, key) != 0 || !fields[i].value)
            continue;
        const auto* text = static_cast<const char*>(fields[i].value);
        // A negative length is GLib's mark for a NUL-terminated value; otherwise the value is that
        // many bytes and need not end in a NUL.
        return fields[i].length < 0 ? std::string_view(text)
                                    : std::string_view(text, static_cast<std::size_t>(fields[i].length));
    }
    return {};
}

bool isLateSetlocaleWarning(GLogLevelFlags level, const GLogField* fields, gsize count) {
    // The level is a set of flags, so its bit is tested rather than the whole value; the text must
    // match in full, so a warning worded differently is still printed.
    return (level & G_LOG_LEVEL_WARNING) && fieldText(fields, count, "GLIB_DOMAIN") == "Gtk" &&
           fieldText(fields, count, "MESSAGE") == kLateSetlocaleWarning;
}

GLogWriterOutput writeLog(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer data) {
    if (isLateSetlocaleWarning(level, fields, count))
        return G_LOG_WRITER_HANDLED;
    return g_log_writer_default(level, fields, count, data);
}

} // namespace

void installGtkLogFilter() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    g_log_set_writer_func(writeLog, nullptr, nullptr);
}

} // namespace host
