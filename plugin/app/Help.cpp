#include "plugin/app/Help.h"

#include "guikit/MessageBoxes.h"

#include <wx/filename.h>
#include <wx/html/helpctrl.h>
#include <wx/intl.h>

#include <cstdlib>
#include <cstring>

namespace vantorel::plugin {

const char* const kToolbarHelpBook = "Vantorel_Toolbar.htb";
const char* const kToolbarWebHelpBook = "Vantorel_Toolbar_Web.htb";

namespace {

wxHtmlHelpController* controller = nullptr;

// An environment value no longer than `limit` bytes; false otherwise.
bool boundedEnvironment(const char* name, size_t limit, wxString& value) {
    const char* text = std::getenv(name);
    if (!text || std::strlen(text) > limit)
        return false;
    value = wxString::FromUTF8(text);
    return true;
}

wxString bookPath(bool forceEnglish, const wxString& file) {
    const wxString folder = helpFolder(forceEnglish);
    return folder.empty() ? wxString() : folder + "/" + file;
}

} // namespace

wxString helpFolder(bool forceEnglish) {
    wxString data;
    wxString language = "en-US";
    if (!boundedEnvironment("CARTELLE_DATA", 261, data))
        return wxString();
    if (!forceEnglish && !boundedEnvironment("CARTELLE_LOCALE", 32, language))
        return wxString();
    return data + "/locale/" + language + "/LC_MESSAGES";
}

wxString helpTopicPage(int topic) {
    const wxString folder = "/_Working_with_the_Vantorel_Orvanta_Toolbar/";
    switch (topic) {
    case 1:
    case 4:
        return folder + "Using_the_Map_Book_Creation_Tool.htm";
    case 2:
        return folder + "Batch_GeoRegistration_topics/About_Map_Definition_Files.htm";
    case 3:
        return folder + "Using_the_Map_Assembler_Tool.htm";
    case 5:
        return folder + "Using_the_GeoRegister_Tool.htm";
    case 6:
        return folder + "Batch_GeoRegistration_topics/About_a_Cartelle_Template.htm";
    case 10:
        return folder + "Using_the_3D_Cartelle_Creator_Tool.htm";
    default:
        return wxString();
    }
}

wxHtmlHelpController* helpController() {
    return controller;
}

void showHelpTopic(const wxString& file, bool bySection, int topic) {
    wxString path = bookPath(false, file);
    if (path.empty() || !wxFileName::FileExists(path))
        path = bookPath(true, file);
    if (path.empty() || !wxFileName::FileExists(path)) {
        guikit::messageBox(wxGetTranslation("The application's help file is missing. Please re-install the product."));
        return;
    }
    if (!controller)
        controller = new wxHtmlHelpController(wxHF_DEFAULT_STYLE);
    // Each book joins the controller once; later calls open it again.
    static wxArrayString added;
    bool loaded = added.Index(path) != wxNOT_FOUND;
    if (!loaded && controller->Initialize(path)) {
        added.Add(path);
        loaded = true;
    }
    bool shown = loaded && (bySection ? controller->DisplaySection(topic)
                                                            : controller->DisplayContents());
    if (!shown) {
        // The book's pages are named relative to its root.
        controller->DisplaySection(helpTopicPage(topic).Mid(1));
    }
}

} // namespace vantorel::plugin
