#pragma once
// The plug-in's wx application: the plug-in owns wx in the host's process
// (the host is no wx program) and runs no wx main loop of its own; wx's
// timers, pending events and modal loops run in the host's GLib loop.
//
// initWxAndLocale starts wx once per process (when a display is present),
// chooses the user-interface language (the preference "locale", else the
// host's; English, with no warning, when that is empty or the C library's
// "C" or "POSIX" locale), warns when the language is not supported (the
// warning names it), sets up the translation catalogues
// ("plotwise" through wx, "vantorelSDK" through gettext, both below
// "<install>/locale", the install folder being $CARTELLE_DATA), publishes
// the language as CARTELLE_LOCALE, hands the number separators to
// geokit::setNumberSeparators and makes the AcrobatFrame the top window.
// While wx runs, the dialog seam's window answerer shows boxes with wx, and
// the host's window listing reads the grids and trees wx draws
// (guikit/DrawnWidgets.h).
// The numeric locale is "C" again afterwards, so number texts never change
// with the language.
//
// User-interface thread only. Failures never throw: initWxAndLocale answers
// false when wx cannot start, setupLocale answers an error text.

#include <wx/app.h>
#include <wx/datetime.h>
#include <wx/event.h>
#include <wx/frame.h>
#include <wx/intl.h>
#include <wx/nativewin.h>
#include <wx/weakref.h>

#include <cstdint>
#include <optional>
#include <string>

namespace platform {
class DialogAnswerer;
}

namespace vantorel::plugin {

// A command event of this type sent to the application, whose string is a
// file path, imports the markups of that file into the front document
// through the shell's import slot (an empty string lets the user choose).
wxDECLARE_EVENT(EVT_IMPORT_MARKUP_FILE, wxCommandEvent);

class PluginApp : public wxApp {
public:
    PluginApp();
    // Restores LC_MESSAGES and LC_TIME in the environment when a language
    // was set up.
    ~PluginApp() override;

    // Adds wx's archive file-system handler, so that "<zip>#zip:<member>"
    // opens a member of a zip archive. Answers true.
    bool OnInit() override;

    // The running application when it is ours; null otherwise.
    static PluginApp* current();

    // EVT_IMPORT_MARKUP_FILE: runs the import slot with the event's path.
    void OnImportMarkupFile(wxCommandEvent& event);

    wxLocale locale;
    wxString language;       // the chosen code, as given ("de_DE", "en-US")
    int32_t languageIndex = -1;
    wxString catalog;        // "plotwise"
    wxString catalogPath;    // the locale folder handed to wx
    // LC_MESSAGES and LC_TIME before the plug-in set them (nullopt: unset);
    // kept only once a language was set up.
    bool environmentSaved = false;
    std::optional<std::string> savedMessages;
    std::optional<std::string> savedTime;
    // The seam's window answerer while wx runs (owned).
    platform::DialogAnswerer* windowAnswerer = nullptr;
    // Whether initWxAndLocale registered the drawn-widget reader, which the
    // application removes as it goes.
    bool drawnWidgetsReadable = false;
};

// A frame that stands for the host's application window, so that wx
// windows have a parent: a hidden frame at (-5000, -5000). When the host
// gives its application window (GdkWindow*), the frame keeps a hidden
// container adopting it and is transient for the host's toplevel. Its
// destruction destroys only the container, never the host's window. When
// another program destroys the host's window, wx destroys the container
// itself: the frame then holds none.
class AcrobatFrame : public wxFrame {
public:
    explicit AcrobatFrame(void* hostWindow);
    ~AcrobatFrame() override;
    // The container of the host's window; null without one.
    wxWindow* hostContainer() const;

private:
    wxWeakRef<wxNativeContainerWindow> container_;
};

// Starts wx and sets up the language as described at the top. False when
// there is no display, wx does not start or OnInit fails; true when wx runs
// with our application (also when a former call started it).
bool initWxAndLocale();

// Sets up `catalog` for `language` in `app` (see the implementation for the
// steps); answers the empty text on success, else what went wrong:
// "Unrecognized language", or the translations of "Locale initialization
// failed: %s,%s" and "Add catalog failed: %s".
wxString setupLocale(const wxString& catalog, const wxString& language, PluginApp& app,
                     const std::string& gettextFolder, const wxString& wxFolder);

// The codec id (toolkit/codecs/Codec.h) of the character locale's code
// set; when it names none, the default encoding of the language row in use.
int32_t appTextEncoding(const PluginApp& app);

// The build's own time stamp ("Mmm dd yyyy hh:mm:ss", as the compiler
// writes its date and time) read into a date; invalid when the text is not
// such a stamp (the month is found by its three-letter English name).
wxDateTime parseBuildStamp(const char* stamp);
// This build's date.
const wxDateTime& buildDate();

} // namespace vantorel::plugin
