#pragma once
// The plug-in's help: HTML help books ("<stem>.htb", a zip of a help
// project, contents, index and pages, opened by wx's HTML help controller)
// below "<install>/locale/<language>/LC_MESSAGES", the English ones in
// "en-US". User-interface thread only, with wx running.

#include <wx/string.h>

class wxHtmlHelpController;

namespace vantorel::plugin {

// The books of the menu item "Toolbar Help..." and of the toolbar's help
// button.
extern const char* const kToolbarHelpBook;     // "Vantorel_Toolbar.htb"
extern const char* const kToolbarWebHelpBook;  // "Vantorel_Toolbar_Web.htb"

// "$CARTELLE_DATA/locale/<language>/LC_MESSAGES", the language being
// $CARTELLE_LOCALE, or "en-US" with forceEnglish. Empty when CARTELLE_DATA
// is unset or longer than 261 bytes, or (not forced) CARTELLE_LOCALE is
// unset or longer than 32.
wxString helpFolder(bool forceEnglish);

// Opens the book `file` from the language's folder, else from the English
// one: at the section of `topic` (the contents entry with that number) when
// bySection is set, else at its contents; when that fails, at the topic's
// page. A book in neither folder: the product-titled box "The application's
// help file is missing. Please re-install the product." (through the dialog
// seam) and nothing else. Pages named ".htm" or ".html" show as HTML
// whatever MIME type the system's database gives those names.
void showHelpTopic(const wxString& file, bool bySection, int topic);

// The page a topic number stands for ("" for numbers without one).
wxString helpTopicPage(int topic);

// The process-wide help controller: made on the first book opened, kept
// until closeHelp; null before.
wxHtmlHelpController* helpController();

// Closes the help window and forgets the controller and its books, so that
// no window of the plug-in outlives its unloading (wx is cleaned up only
// once none is left). Nothing when no book was opened.
void closeHelp();

} // namespace vantorel::plugin
