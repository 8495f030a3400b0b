#include "plugin/app/PluginApp.h"

#include "geokit/CoordText.h"
#include "guikit/DrawnWidgets.h"
#include "guikit/HostWindowContainer.h"
#include "guikit/MessageBoxes.h"
#include "host/AVApp.h"
#include "host/GtkViewWindows.h"
#include "host/WindowInspect.h"
#include "plugin/ShellServices.h"
#include "plugin/UserPreferences.h"
#include "plugin/app/LanguageTable.h"
#include "plugin/app/LocaleWarning.h"
#include "toolkit/Translate.h"
#include "toolkit/codecs/Codec.h"

#include <gtk/gtk.h>
#include <wx/fs_arc.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/nativewin.h>

#include <libintl.h>

#include <cctype>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vantorel::plugin {

namespace {

constexpr const char* kBuildStamp = __DATE__ " " __TIME__;
constexpr int kOffScreen = -5000;
// The environment values kept are at most this long; a longer one is cut.
constexpr size_t kSavedValueLength = 260;

wxAppConsole* createApp() {
    return new PluginApp();
}

// Debian's wx asserts with a blocking dialog; inside the host that would
// hang a scripted run, so assertions are logged and the plug-in goes on.
void logAssertion(const wxString& file, int line, const wxString& function, const wxString& condition,
                  const wxString& message) {
    std::fprintf(stderr, "wx assertion %s failed in %s (%s:%d): %s\n", condition.utf8_str().data(),
                 function.utf8_str().data(), file.utf8_str().data(), line, message.utf8_str().data());
}

bool displayPresent() {
    if (gdk_display_get_default())
        return true;
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (display && *display) || (wayland && *wayland);
}

std::optional<std::string> environmentValue(const char* name) {
    const char* value = std::getenv(name);
    if (!value)
        return std::nullopt;
    return std::string(value).substr(0, kSavedValueLength);
}

void restoreEnvironment(const char* name, const std::optional<std::string>& value) {
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
}

// The host's user-interface language; a five-character answer gets its
// region upper-cased ("en-us" -> "en-US"). Asked a second time (the host's
// fallback) when the first answer is empty.
wxString hostLanguage() {
    std::string language = host::avAppLanguage();
    if (language.empty())
        language = host::avAppLanguage();
    if (language.size() == 5) {
        language[3] = static_cast<char>(std::toupper(static_cast<unsigned char>(language[3])));
        language[4] = static_cast<char>(std::toupper(static_cast<unsigned char>(language[4])));
    }
    return wxString::FromUTF8(language);
}

// No language, or the C library's own locale ("C", "POSIX", also with a
// code set or modifier: "C.UTF-8"), which names no user's language: the
// process runs without one, and the plug-in's texts are English.
bool namesNoLanguage(const wxString& language) {
    const wxString name = language.BeforeFirst('.').BeforeFirst('@');
    return name.empty() || name == "C" || name == "POSIX";
}

// The preference, else the host's language; English ("en-US", set up as
// when chosen by name) when that names no language.
wxString chosenLanguage() {
    const toolkit::String preference = UserPreferences::readLocale();
    const wxString language =
        preference.isEmpty() ? hostLanguage() : wxString::FromUTF8(preference.c_str());
    return namesNoLanguage(language) ? wxString(languageRow(kDefaultLanguageRow).code) : language;
}

// The install folder, published to the process as CARTELLE_DATA.
wxString localeFolder() {
    const char* data = std::getenv("CARTELLE_DATA");
    return wxString::FromUTF8(data ? data : "") + "/locale";
}

// "N" + thousands separator + "NNN" + decimal point + "N", through the
// catalogue, to the coordinate texts' separators.
void setSeparators(const wxString& language) {
    wxString thousands = language.IsSameAs("en-US", false)
                             ? wxString(",")
                             : wxLocale::GetInfo(wxLOCALE_THOUSANDS_SEP, wxLOCALE_CAT_NUMBER);
    const wxString decimal = wxLocale::GetInfo(wxLOCALE_DECIMAL_POINT, wxLOCALE_CAT_NUMBER);
    const wxString pattern = wxGetTranslation("N" + thousands + "NNN" + decimal + "N");
    geokit::setNumberSeparators(pattern.utf8_str().data());
}

void setLanguageVariables(const wxString& language, PluginApp& app) {
    app.savedMessages = environmentValue("LC_MESSAGES");
    app.savedTime = environmentValue("LC_TIME");
    app.environmentSaved = true;
    setenv("LC_MESSAGES", language.utf8_str().data(), 1);
    setenv("LC_TIME", language.utf8_str().data(), 1);
}

// glibc reads the environment only when a category is set from "", so the
// variables above do not reach gettext: its messages category is set to the
// language's UTF-8 locale (the one wx chose, when it chose one).
void setMessagesLocale(const wxString& language) {
    const char* chosen = std::setlocale(LC_MESSAGES, nullptr);
    if (chosen && std::strcmp(chosen, "C") != 0 && std::strcmp(chosen, "POSIX") != 0)
        return;
    wxString name = language;
    name.Replace("-", "_");
    std::setlocale(LC_MESSAGES, (name + ".UTF-8").utf8_str().data());
}

} // namespace

wxDEFINE_EVENT(EVT_IMPORT_MARKUP_FILE, wxCommandEvent);

PluginApp::PluginApp() {
    Bind(EVT_IMPORT_MARKUP_FILE, &PluginApp::OnImportMarkupFile, this);
}

void PluginApp::OnImportMarkupFile(wxCommandEvent& event) {
    if (const auto& import = ShellServices::instance().importAnnotations)
        import(toolkit::String(event.GetString().utf8_string()));
}

PluginApp::~PluginApp() {
    if (drawnWidgetsReadable) {
        host::removeDrawnWidgetReader(&guikit::readDrawnWxWidget);
        host::removeDrawnItemActivator(&guikit::activateDrawnWxItem);
    }
    // Boxes asked after wx is gone fall back to the seam's default answerer.
    if (windowAnswerer) {
        platform::setWindowAnswerer(nullptr);
        delete windowAnswerer;
    }
    if (environmentSaved) {
        restoreEnvironment("LC_MESSAGES", savedMessages);
        restoreEnvironment("LC_TIME", savedTime);
    }
}

bool PluginApp::OnInit() {
    if (!wxFileSystem::HasHandlerForPath("dummy.zip#zip:member"))
        wxFileSystem::AddHandler(new wxArchiveFSHandler);
    return true;
}

PluginApp* PluginApp::current() {
    return dynamic_cast<PluginApp*>(wxApp::GetInstance());
}

AcrobatFrame::AcrobatFrame(void* hostWindow)
    : wxFrame(nullptr, wxID_ANY, wxEmptyString, wxPoint(kOffScreen, kOffScreen), wxDefaultSize,
              wxDEFAULT_FRAME_STYLE) {
    if (!hostWindow)
        return;
    // A GTK frame cannot take over another program part's toplevel: the
    // host's window is adopted by a hidden container beside the frame, and
    // the frame stays hidden, transient for the host's toplevel.
    container_ = new wxNativeContainerWindow(static_cast<GdkWindow*>(hostWindow));
    container_->Hide();
    gpointer widget = nullptr;
    gdk_window_get_user_data(static_cast<GdkWindow*>(hostWindow), &widget);
    if (GTK_IS_WINDOW(widget))
        gtk_window_set_transient_for(GTK_WINDOW(GetHandle()), GTK_WINDOW(widget));
}

AcrobatFrame::~AcrobatFrame() {
    // The container's own GTK window goes; the host's window stays. A
    // container wx destroyed with the host's window has left the reference.
    if (container_)
        guikit::untieFromFrameClock(*container_);
    delete container_.get();
}

wxWindow* AcrobatFrame::hostContainer() const {
    return container_;
}

wxString setupLocale(const wxString& catalog, const wxString& language, PluginApp& app,
                     const std::string& gettextFolder, const wxString& wxFolder) {
    app.catalog = catalog;
    app.language = language;
    if (!buildDate().IsValid())
        return "Invalid build time";
    int row = languageIndex(language.utf8_str().data());
    if (row == kUnknownLanguageRow) {
        wxString dashed = language;
        dashed.Replace("_", "-");
        row = languageIndex(dashed.utf8_str().data());
    }
    app.languageIndex = row;
    const int wxLanguage = wxLanguageOfRow(row);
    if (wxLanguage == wxLANGUAGE_UNKNOWN)
        return "Unrecognized language";
    if (wxLanguage == wxLANGUAGE_DEFAULT)
        return wxEmptyString;

    bindtextdomain(toolkit::kTextDomain, gettextFolder.c_str());
    bind_textdomain_codeset(toolkit::kTextDomain, "UTF-8");
    setLanguageVariables(language, app);
    app.catalogPath = wxFolder;
    wxLocale::AddCatalogLookupPathPrefix(wxFolder);
    if (!app.locale.Init(wxLanguage, 0))
        return wxString::Format(wxGetTranslation("Locale initialization failed: %s,%s"), language, catalog);
    setMessagesLocale(language);
    if (!catalog.empty() && !app.locale.AddCatalog(catalog))
        return wxString::Format(wxGetTranslation("Add catalog failed: %s"), catalog);
    return wxEmptyString;
}

bool initWxAndLocale() {
    if (PluginApp::current())
        return true;
    if (wxApp::GetInstance() || !displayPresent())
        return false;
    // wx keeps pointers to the arguments for its whole life.
    static int argc = 0;
    static char* argv[] = {nullptr};
    wxSetAssertHandler(logAssertion);
    wxApp::SetInitializerFunction(createApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp)
        return false;
    if (!wxTheApp->CallOnInit()) {
        wxEntryCleanup();
        return false;
    }
    PluginApp& app = *PluginApp::current();
    // From now on the seam shows boxes with wx, unless a script answers them.
    app.windowAnswerer = new guikit::WxDialogAnswerer();
    platform::setWindowAnswerer(app.windowAnswerer);
    // The host's window listing reads the grids and trees wx draws itself,
    // and a script activates their rows.
    host::addDrawnWidgetReader(&guikit::readDrawnWxWidget);
    host::addDrawnItemActivator(&guikit::activateDrawnWxItem);
    app.drawnWidgetsReadable = true;
    UserPreferences::instance();

    const wxString language = chosenLanguage();
    const wxString folder = localeFolder();
    const wxString error = setupLocale("plotwise", language, app, folder.utf8_string(), folder);
    if (error.empty()) {
        setenv("CARTELLE_LOCALE", language.utf8_str().data(), 1);
    } else {
        const wxString product = wxGetTranslation("Vantorel Toolbar");
        showLocaleWarning(product, wxString::Format(wxGetTranslation("This language (%s) is not supported by the "
                                                                     "application. %s will use English.\n"),
                                                    language, product));
        setenv("CARTELLE_LOCALE", "en-US", 1);
    }
    wxInitAllImageHandlers();
    setSeparators(language);
    // wx set every category to the language's locale; numbers are always
    // read and written in the "C" notation.
    std::setlocale(LC_NUMERIC, "C");

    auto* frame = new AcrobatFrame(host::avAppGetGdkWindow());
    app.SetTopWindow(frame);
    return true;
}

int32_t appTextEncoding(const PluginApp& app) {
    const char* ctype = std::setlocale(LC_CTYPE, nullptr);
    if (const int32_t id = toolkit::codecIdFromLocale(ctype ? ctype : ""))
        return id;
    return languageRow(app.languageIndex < 0 ? kUnknownLanguageRow : app.languageIndex).encoding;
}

wxDateTime parseBuildStamp(const char* stamp) {
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char month[4] = {};
    int day = 0;
    int year = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    if (std::sscanf(stamp, "%3s %d %d %d:%d:%d", month, &day, &year, &hour, &minute, &second) != 6)
        return wxDateTime();
    for (int index = 0; index < 12; ++index) {
        if (std::strcmp(month, kMonths[index]) != 0)
            continue;
        if (day < 1 || day > wxDateTime::GetNumberOfDays(static_cast<wxDateTime::Month>(index), year) ||
            hour > 23 || minute > 59 || second > 60 || hour < 0 || minute < 0 || second < 0)
            return wxDateTime();
        return wxDateTime(static_cast<wxDateTime::wxDateTime_t>(day), static_cast<wxDateTime::Month>(index), year,
                          static_cast<wxDateTime::wxDateTime_t>(hour), static_cast<wxDateTime::wxDateTime_t>(minute),
                          static_cast<wxDateTime::wxDateTime_t>(second));
    }
    return wxDateTime();
}

const wxDateTime& buildDate() {
    static const wxDateTime date = parseBuildStamp(kBuildStamp);
    return date;
}

} // namespace vantorel::plugin
