#pragma once
// Forms for the Forms page's tests: a form of every control kind with a
// group, the user's forms library file, and its registered-forms list.
// The library helpers write below the application-data folder and the
// registry the environment names (XDG_DATA_HOME, VANTOREL_REGISTRY_DIR),
// which the test points at a folder of its own.

#include "twx/TwxSchema.h"

#include <string>
#include <vector>

namespace markuptools_test {

// A text field of its own kind of control (TwxSchemaField::Control).
vantorel::twx::TwxSchemaField* makeFormField(const char* name, const char* displayName, int control,
                                             const char* values = "", bool multiple = false);

// A form of that id and name: a text "name", a multiple list "kinds" of
// a, "b,c" and d, a check box "done", radio buttons "mode" (x, y), and the
// group "details" named "Details & more" with a text "note".
vantorel::twx::TwxSchema siteForm(const char* id = "site", const char* name = "Site O'Neil");

// Writes the forms as the user's forms library file with the store's own
// TWX writer (the converters must be registered).
void writeFormsLibrary(const std::vector<vantorel::twx::TwxSchema>& forms);
// Sets FormsList, the ids of the registered forms joined by ",".
void registerLibraryForms(const std::string& list);

} // namespace markuptools_test
