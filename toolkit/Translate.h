#pragma once
// The message catalogue of the whole system: every text shown to a user is
// looked up in the one text domain, so that a translation installed for it
// reaches every kit.

namespace vantorel::toolkit {

// The gettext domain of the system's messages.
constexpr const char* kTextDomain = "vantorelSDK";

// The text's translation in kTextDomain for the current locale, or the text
// itself when there is none. The result lives as long as the catalogue.
const char* translate(const char* text);

} // namespace vantorel::toolkit
