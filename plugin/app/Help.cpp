#include "plugin/app/Help.h"

#include "guikit/CloseControls.h"
#include "guikit/MessageBoxes.h"
#include "host/AVTypes.h"
#include "libacro/WindowPlacement.h"

#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/html/helpctrl.h>
#include <wx/html/helpfrm.h>
#include <wx/html/helpwnd.h>
#include <wx/sizer.h>
#include <wx/html/htmlfilt.h>
#include <wx/html/htmlwin.h>
#include <wx/intl.h>
#include <wx/stream.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace vantorel::plugin {

const char* const kToolbarHelpBook = "Vantorel_Toolbar.htb";
const char* const kToolbarWebHelpBook = "Vantorel_Toolbar_Web.htb";

namespace {

wxHtmlHelpController* controller = nullptr;
// The books the controller has read, by path: each joins it once.
wxArrayString booksAdded;

// The most bytes of a page the filter reads: a help page is a few kB.
constexpr size_t kMostPageBytes = 4 * 1024 * 1024;

// wx reads a page as HTML only when its MIME type is "text/html", and takes
// that type from the system's MIME database by the name's extension. Where
// the database also gives ".htm" and ".html" to "application/xhtml+xml"
// (shared-mime-info does, and wx keeps the last type it reads), every page
// would be shown as its source text. This filter, asked after wx's own,
// reads pages named so, and XHTML pages, as HTML: UTF-8, or Latin-1 when
// the bytes are not UTF-8.
class HtmlPageFilter : public wxHtmlFilter {
public:
    bool CanRead(const wxFSFile& file) const override {
        const wxString location = file.GetLocation().Lower();
        return file.GetMimeType().StartsWith("application/xhtml+xml") || location.EndsWith(".htm") ||
               location.EndsWith(".html");
    }

    wxString ReadFile(const wxFSFile& file) const override {
        wxInputStream* stream = file.GetStream();
        if (!stream)
            return wxString();
        std::string bytes;
        char buffer[4096];
        while (bytes.size() < kMostPageBytes) {
            stream->Read(buffer, sizeof buffer);
            const size_t read = stream->LastRead();
            if (read == 0)
                break;
            bytes.append(buffer, std::min(read, kMostPageBytes - bytes.size()));
        }
        const wxString text = wxString::FromUTF8(bytes.data(), bytes.size());
        return text.empty() && !bytes.empty() ? wxString(bytes.data(), wxConvISO8859_1, bytes.size()) : text;
    }
};

// The help book's frame as the viewer shows it: placed beside the viewer
// window (never over its menus or the other floating windows), kept above
// it, and closed by Escape or its Close button as well as its close box,
// which a bare display without a window manager does not draw.
class ViewerHelpFrame : public wxHtmlHelpFrame {
public:
    explicit ViewerHelpFrame(wxHtmlHelpData* data) : wxHtmlHelpFrame(data) {}

    bool Show(bool show = true) override {
        if (show && !prepared_) {
            prepared_ = true;
            addCloseButton();
            guikit::closeOnEscape(*this);
            libacro::placeFloatingWindow(this, host::AVDoc{});
        }
        return wxHtmlHelpFrame::Show(show);
    }

private:
    void addCloseButton() {
        wxWindow* book = GetHelpWindow();
        if (!book)
            return;
        auto* column = new wxBoxSizer(wxVERTICAL);
        column->Add(book, 1, wxEXPAND);
        SetSizer(column);
        guikit::addCloseButton(*this, *column);
    }

    bool prepared_ = false;
};

// wx's controller, making its frame as the viewer shows it.
class ViewerHelpController : public wxHtmlHelpController {
public:
    explicit ViewerHelpController(int style) : wxHtmlHelpController(style) {}

protected:
    // As wx's own, with the frame above.
    wxHtmlHelpFrame* CreateHelpFrame(wxHtmlHelpData* data) override {
        auto* frame = new ViewerHelpFrame(data);
        frame->SetController(this);
        frame->SetTitleFormat(m_titleFormat);
        frame->Create(GetParentWindow(), wxID_ANY, wxEmptyString, m_FrameStyle, m_Config, m_ConfigRoot);
        frame->SetShouldPreventAppExit(m_shouldPreventAppExit);
        m_helpFrame = frame;
        return frame;
    }
};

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
    if (!controller) {
        // wx starts once per process, and its HTML module owns the filter
        // from now on.
        static bool filterAdded = false;
        if (!filterAdded)
            wxHtmlWindow::AddFilter(new HtmlPageFilter);
        filterAdded = true;
        controller = new ViewerHelpController(wxHF_DEFAULT_STYLE);
    }
    // Each book joins the controller once; later calls open it again.
    bool loaded = booksAdded.Index(path) != wxNOT_FOUND;
    if (!loaded && controller->Initialize(path)) {
        booksAdded.Add(path);
        loaded = true;
    }
    bool shown = loaded && (bySection ? controller->DisplaySection(topic)
                                                            : controller->DisplayContents());
    if (!shown) {
        // The book's pages are named relative to its root.
        controller->DisplaySection(helpTopicPage(topic).Mid(1));
    }
}

void closeHelp() {
    // The controller's destruction destroys its window.
    delete controller;
    controller = nullptr;
    booksAdded.Clear();
}

} // namespace vantorel::plugin
