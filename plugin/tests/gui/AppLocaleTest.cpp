// The wx application inside the host stand-in: the chosen language and its
// warning, the catalogues, the number separators, the help books, the
// window helpers and the pictures of resource.zip.
//
// wx starts once per process and its locale cannot be chosen twice, so
// every scenario runs in a child process of its own (a forked child that
// reports what went wrong on standard error and exits with 1). The child
// uses a registry of its own and the install folder generated in the build
// tree's prefix.
#include "guikit/MessageBoxes.h"
#include "libacro/WindowHelpers.h"
#include "plugin/Settings.h"
#include "plugin/UserPreferences.h"
#include "plugin/app/Help.h"
#include "plugin/app/LanguageTable.h"
#include "plugin/app/LocaleWarning.h"
#include "plugin/app/PluginApp.h"
#include "plugin/tests/gui/ChildScenario.h"

#include "geokit/CoordText.h"
#include "host/AVApp.h"
#include "host/AVTools.h"
#include "host/GtkViewWindows.h"
#include "platform/dialogs/RecordingAnswerer.h"
#include "testsupport/Command.h"
#include "testsupport/TempFolder.h"
#include "toolkit/Translate.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <wx/checkbox.h>
#include <wx/filesys.h>
#include <wx/html/helpctrl.h>
#include <wx/html/helpwnd.h>
#include <wx/html/htmlwin.h>
#include <wx/image.h>
#include <wx/nativewin.h>
#include <wx/stattext.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace plugin = vantorel::plugin;
namespace libacro = vantorel::libacro;
namespace geokit = vantorel::geokit;
using vantorel::testing::TempFolder;

namespace {

// Starts the plug-in's wx application under different stored preferences, host languages and
// install folders, and checks the state it leaves in the process. A scenario describes its world
// in a Start, and startPlugin turns that into environment, registry and host before wx comes up.
// What the language warning showed comes back as a WarningSeen, filled by answerWarning while
// start-up is still blocked in the dialog. Findings go into Problems instead of gtest assertions,
// because they arise in the child. Environment, wx locale and top window are process-wide, so the
// steps within a scenario depend on their order.
const std::string kInstall = std::string(VANTOREL_TEST_PREFIX_DIR) + "/lib/vantorel/geo";

using child_scenario::inChild;
using child_scenario::Problems;

// The warning dialog as a user saw it, answered by a GLib idle source that
// runs inside the dialog's modal loop.
struct WarningSeen {
    // Stays false when the callback never met the dialog. startPlugin relies on this to decide
    // whether the idle source still exists.
    bool shown = false;
    std::string title;
    std::string message;
    // The one input among the results: startPlugin copies it from Start before wx starts, and the
    // callback puts it into the check box.
    bool tickDoNotShow = false;
    // The scenarios expect depths of 0 and 1, so -1 shows that the callback never got as far as
    // reading it.
    int modalDepth = -1;
    GtkWindow* transientFor = nullptr;
};

gboolean answerWarning(gpointer data) {
    auto* seen = static_cast<WarningSeen*>(data);
    auto* dialog = dynamic_cast<plugin::SuppressableWarningDialog*>(libacro::currentModalDialog());
    // The idle source can run before the dialog is up, or while another one is the current modal
    // dialog. The cast gives null in both cases and the source stays attached for another try.
    if (!dialog)
        return G_SOURCE_CONTINUE;
    seen->shown = true;
    // Depth, parent and texts have to be read before accept() below, while the dialog is still
    // running.
    seen->modalDepth = host::avAppModalDepth();
    seen->transientFor = gtk_window_get_transient_for(GTK_WINDOW(dialog->GetHandle()));
    seen->title = dialog->GetTitle().utf8_string();
    // The message is found by control type, not by name. With several static texts among the
    // direct children, the last one would win.
    for (wxWindow* child : dialog->GetChildren()) {
        if (auto* text = dynamic_cast<wxStaticText*>(child))
            seen->message = text->GetLabel().utf8_string();
    }
    dialog->doNotShowBox()->SetValue(seen->tickDoNotShow);
    dialog->accept();
    // Removing the source here means that startPlugin must not remove it again once shown is set.
    return G_SOURCE_REMOVE;
}

// The defaults describe an ordinary start: generated install folder, warning allowed, box left
// unticked, no host windows. A scenario changes only what it is about.
struct Start {
    std::string preference;      // "locale"; empty: not stored
    std::string hostLanguage;    // what the host answers
    bool displayWarning = true;  // display_locale_warning
    bool tickDoNotShow = false;
    std::string install = kInstall;
    bool hostWindows = false;
};

// An empty language means that no preference is stored, so preferring("", "de-de") tests the
// host's answer, while preferring("de_DE") leaves that answer empty.
Start preferring(const std::string& language, const std::string& hostLanguage = "") {
    Start start;
    start.preference = language;
    start.hostLanguage = hostLanguage;
    return start;
}

// Reads the stored setting afresh, with true as the default, so a test sees what the dialog wrote
// to the registry and not a value cached in the application.
bool displayLocaleWarning() {
    bool display = true;
    plugin::readSetting(display, plugin::kPreferencesKey, "display_locale_warning", true);
    return display;
}

// Sets up the child's world and starts wx; answers what the warning showed.
WarningSeen startPlugin(const Start& start, const TempFolder& folder, Problems& problems) {
    // The registry folder must be set before the first writeSetting below, or the preferences
    // would land outside the scenario's own folder.
    setenv("VANTOREL_REGISTRY_DIR", folder.pathOf("registry").c_str(), 1);
    setenv("CARTELLE_DATA", start.install.c_str(), 1);
    unsetenv("CARTELLE_LOCALE");
    unsetenv("LC_MESSAGES");
    // LC_MESSAGES starts unset and LC_TIME starts with a value, so that a scenario can check both
    // ways of restoring: removing a variable and putting an old value back.
    setenv("LC_TIME", "C", 1);
    const vantorel::toolkit::String key = plugin::kPreferencesKey;
    // An empty string is not written at all, since a stored empty value is a different case from a
    // missing one.
    if (!start.preference.empty())
        plugin::writeSetting(key, "locale", vantorel::toolkit::String(start.preference));
    if (!start.displayWarning)
        plugin::writeSetting(key, "display_locale_warning", false);
    host::AppConfig config;
    config.language = start.hostLanguage;
    config.windows = start.hostWindows;
    host::avAppInitialize(config);
    // Passes trivially when no host windows were asked for. Otherwise it reports a missing display
    // here, before later window checks fail for the same reason.
    problems.check("host windows on a display", !start.hostWindows || host::gtkViewWindowsInstalled());

    WarningSeen seen;
    seen.tickDoNotShow = start.tickDoNotShow;
    // The source has to be attached before initWxAndLocale, because the warning's modal loop runs
    // inside that call and nothing else would answer it.
    const guint source = g_idle_add(answerWarning, &seen);
    problems.check("wx starts", plugin::initWxAndLocale());
    // Without a warning the source is still attached and holds the address of the local seen. It
    // must go before this function returns, or a later main loop would write through a dangling
    // pointer.
    if (!seen.shown)
        g_source_remove(source);
    problems.check("PluginApp is the application", plugin::PluginApp::current() != nullptr);
    return seen;
}

// The marker keeps an unset variable apart from an empty one, and avoids building a std::string
// from the null pointer that getenv returns.
std::string environmentOrUnset(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "<unset>";
}

// snprintf takes its decimal point from the C library's LC_NUMERIC, so the text shows whether
// start-up changed the number locale. The output is cut at 31 characters.
std::string cString(const char* format, double value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

} // namespace

TEST(AppLanguageTable, RowsMapToWxLanguagesByCode) {
    // Row 0 has no wx language and row 9 stands for wx's default. The loop at the end therefore
    // starts at 1 and skips the default row.
    EXPECT_EQ(plugin::wxLanguageOfRow(0), wxLANGUAGE_UNKNOWN);
    EXPECT_EQ(plugin::wxLanguageOfRow(9), wxLANGUAGE_DEFAULT);
    // wx 3.2 numbers its languages differently from older wx: rows find
    // theirs by code.
    const auto canonical = [](int row) { return wxLocale::GetLanguageCanonicalName(plugin::wxLanguageOfRow(row)); };
    EXPECT_EQ(canonical(5), "de_DE");
    EXPECT_EQ(canonical(6), "de_AT");
    EXPECT_EQ(canonical(16), "fr_FR");
    EXPECT_EQ(canonical(33), "ru_RU");
    // Only the part before the underscore is compared, so the region wx attaches to Korean does
    // not matter.
    EXPECT_EQ(canonical(25).BeforeFirst('_'), "ko");
    // Every searched row but the default is a language wx knows.
    for (int row = 1; row < plugin::kLanguageRows; ++row) {
        if (row == plugin::kDefaultLanguageRow)
            continue;
        EXPECT_NE(plugin::wxLanguageOfRow(row), wxLANGUAGE_UNKNOWN) << plugin::languageRow(row).code;
    }
}

// en-US ends on row 9, the default row, and leaves LC_MESSAGES as startPlugin prepared it, yet
// CARTELLE_LOCALE is still set. Wx and the separators then behave as for English.
TEST(AppLanguages, EnUsSetsUpNothingAndGroupsWithComma) {
    inChild([](Problems& problems) {
        TempFolder folder("app-en-us");
        const WarningSeen seen = startPlugin(preferring("en-US"), folder, problems);
        problems.check("no warning", !seen.shown);
        problems.equal("row", plugin::PluginApp::current()->languageIndex, 9);
        problems.equal("CARTELLE_LOCALE", environmentOrUnset("CARTELLE_LOCALE"), "en-US");
        problems.equal("LC_MESSAGES untouched", environmentOrUnset("LC_MESSAGES"), "<unset>");
        problems.equal("thousands", geokit::thousandsSeparator(), uint32_t(','));
        problems.equal("decimal", geokit::decimalSeparator(), uint32_t('.'));
        problems.equal("untranslated", wxGetTranslation("Cancel").utf8_string(), "Cancel");
        problems.equal("feet for en-US", plugin::UserPreferences::defaultMeasureUnits(), 0);
    });
}

// The underscore form finds the same row 5 as "de-DE" does in the other tests, and CARTELLE_LOCALE
// keeps the spelling of the preference instead of the table's.
TEST(AppLanguages, GermanWithUnderscoreFindsItsRowAndTranslates) {
    inChild([](Problems& problems) {
        TempFolder folder("app-de");
        const WarningSeen seen = startPlugin(preferring("de_DE"), folder, problems);
        problems.check("no warning", !seen.shown);
        problems.equal("row", plugin::PluginApp::current()->languageIndex, 5);
        problems.equal("CARTELLE_LOCALE as written", environmentOrUnset("CARTELLE_LOCALE"), "de_DE");
        problems.equal("LC_MESSAGES", environmentOrUnset("LC_MESSAGES"), "de_DE");
        problems.equal("LC_TIME", environmentOrUnset("LC_TIME"), "de_DE");
        problems.equal("wx catalogue", wxGetTranslation("Cancel").utf8_string(), "Abbrechen");
        problems.equal("gettext domain in UTF-8", std::string(vantorel::toolkit::translate(
                                                      "The unit types are incompatible.")),
                       "Die Einheitentypen sind nicht verträglich.");
        // Only messages, times and characters follow the language. printf still writes 1.5 with a
        // point, while geokit's own separators below are the German ones, so the two must not be
        // mixed up.
        problems.equal("numbers stay in C", cString("%.1f", 1.5), "1.5");
        problems.equal("thousands", geokit::thousandsSeparator(), uint32_t('.'));
        problems.equal("decimal", geokit::decimalSeparator(), uint32_t(','));
        problems.equal("UTF-8 character locale", plugin::hostTextEncoding(), 4);
        problems.equal("meters", plugin::UserPreferences::defaultMeasureUnits(), 3);
        // Destroying the application gives the environment back.
        wxEntryCleanup();
        // These checks come last because wx is gone after the cleanup. The variable that was unset
        // is unset again, and the one that held "C" holds it again.
        problems.equal("LC_MESSAGES restored", environmentOrUnset("LC_MESSAGES"), "<unset>");
        problems.equal("LC_TIME restored", environmentOrUnset("LC_TIME"), "C");
    });
}

// The host's "de-de" becomes "de-DE" before the lookup and so finds row 5. A stored preference
// gets no such repair: "en-us" ends in the warning further down.
TEST(AppLanguages, HostLanguageIsAskedWhenNoPreferenceAndGetsItsRegionUpperCased) {
    inChild([](Problems& problems) {
        TempFolder folder("app-host");
        const WarningSeen seen = startPlugin(preferring("", "de-de"), folder, problems);
        problems.check("no warning", !seen.shown);
        problems.equal("row", plugin::PluginApp::current()->languageIndex, 5);
        problems.equal("CARTELLE_LOCALE", environmentOrUnset("CARTELLE_LOCALE"), "de-DE");
    });
}

// No language, and the C library's own locales, which name none, are
// English as if chosen by name: no warning, nothing set up.
TEST(AppLanguages, NoLanguageOrTheCLocaleIsEnglishWithoutWarning) {
    struct Case {
        const char* preference;
        const char* hostLanguage;
    };
    // The first four rows store no preference and vary the host's answer. The last one shows that
    // a stored "POSIX" wins over a host that answers de-DE: the result is English, not German.
    const Case cases[] = {{"", ""}, {"", "C"}, {"", "POSIX"}, {"", "C.UTF-8"}, {"C", ""}, {"POSIX", "de-DE"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.preference) + "/" + c.hostLanguage);
        // Capturing c by reference works across the fork, because the child has its own copy of
        // the parent's memory.
        inChild([&c](Problems& problems) {
            TempFolder folder("app-no-language");
            const WarningSeen seen = startPlugin(preferring(c.preference, c.hostLanguage), folder, problems);
            problems.check("no warning", !seen.shown);
            problems.equal("row", plugin::PluginApp::current()->languageIndex, 9);
            problems.equal("language", plugin::PluginApp::current()->language.utf8_string(), "en-US");
            problems.equal("CARTELLE_LOCALE", environmentOrUnset("CARTELLE_LOCALE"), "en-US");
            problems.equal("LC_MESSAGES untouched", environmentOrUnset("LC_MESSAGES"), "<unset>");
            problems.equal("thousands", geokit::thousandsSeparator(), uint32_t(','));
            problems.equal("decimal", geokit::decimalSeparator(), uint32_t('.'));
            problems.equal("untranslated", wxGetTranslation("Cancel").utf8_string(), "Cancel");
        });
    }
}

TEST(AppLanguages, UnsupportedLanguagesWarnAndFallBackToEnglish) {
    struct Case {
        const char* preference;
        const char* expectedInMessage;
        uint32_t thousands;
    };
    // Case counts for the table but not for the grouping rule.
    const Case cases[] = {{"en-us", "This language (en-us) is not supported", ','},
                          {"xx-XX", "This language (xx-XX) is not supported", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preference);
        inChild([&c](Problems& problems) {
            TempFolder folder("app-warn");
            Start start = preferring(c.preference);
            // Host windows are needed here because the checks below compare the dialog's transient
            // parent with the host's application window.
            start.hostWindows = true;
            const WarningSeen seen = startPlugin(start, folder, problems);
            problems.check("warning shown", seen.shown);
            problems.equal("title", seen.title, "Vantorel Toolbar");
            // A result of 0 means that the message starts with this sentence, not merely that it
            // contains it.
            problems.check("message names the language", seen.message.find(c.expectedInMessage) == 0);
            problems.check("message names the product",
                           seen.message.find("Vantorel Toolbar will use English.") != std::string::npos);
            problems.equal("modal over the host", seen.modalDepth, 1);
            gpointer appWindow = nullptr;
            if (void* window = host::avAppGetGdkWindow())
                gdk_window_get_user_data(static_cast<GdkWindow*>(window), &appWindow);
            problems.check("application window", appWindow != nullptr);
            problems.check("transient for the application window", seen.transientFor == appWindow);
            problems.equal("modal ended", host::avAppModalDepth(), 0);
            problems.equal("CARTELLE_LOCALE", environmentOrUnset("CARTELLE_LOCALE"), "en-US");
            problems.equal("thousands", geokit::thousandsSeparator(), c.thousands);
            // The box was left unticked, and accepting the dialog alone must not switch the
            // warning off.
            problems.check("still shown next time", displayLocaleWarning());
        });
    }
}

TEST(AppLanguages, DoNotShowAgainIsStoredAndSilencesTheWarning) {
    inChild([](Problems& problems) {
        TempFolder folder("app-tick");
        Start start = preferring("xx-XX");
        // answerWarning ticks the box before it accepts, so the choice passes through the dialog's
        // own handling and not through a direct write by the test.
        start.tickDoNotShow = true;
        const WarningSeen seen = startPlugin(start, folder, problems);
        problems.check("warning shown", seen.shown);
        problems.check("display_locale_warning now false", !displayLocaleWarning());
        // Shown again, it now returns at once.
        plugin::showLocaleWarning("title", "message");
        problems.equal("no modal run", host::avAppModalDepth(), 0);
    });
    inChild([](Problems& problems) {
        TempFolder folder("app-silent");
        Start start = preferring("xx-XX");
        // The setting is stored before wx starts, as if ticked in an earlier session. It silences
        // only the dialog; the fallback to en-US still takes place.
        start.displayWarning = false;
        const WarningSeen seen = startPlugin(start, folder, problems);
        problems.check("silent", !seen.shown);
        problems.equal("CARTELLE_LOCALE", environmentOrUnset("CARTELLE_LOCALE"), "en-US");
    });
}

TEST(AppLanguages, MsgfmtCompiledCatalogueTranslatesALabel) {
    TempFolder install("app-catalogue");
    // The entry with the empty msgid is the catalogue header, where gettext keeps the charset. The
    // folder made below is named "de" although the preference is de-DE, so the lookup has to fall
    // back from the region to the bare language.
    const std::string po = install.write("plotwise.po",
                                         "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
                                         "msgid \"Toolbar\"\nmsgstr \"Testleiste\"\n");
    const std::string mo = install.pathOf("locale/de/LC_MESSAGES/plotwise.mo");
    ASSERT_TRUE(vantorel::testing::toolAvailable("msgfmt")) << vantorel::testing::missingTool("msgfmt");
    // msgfmt does not create missing folders, hence the mkdir. Redirecting standard error puts its
    // complaints into made.output, which the assertion prints.
    const auto made = vantorel::testing::runCommand("mkdir -p " + install.pathOf("locale/de/LC_MESSAGES") +
                                                    " && msgfmt -o " + mo + " " + po + " 2>&1");
    ASSERT_TRUE(made.ok()) << made.output;
    const std::string path = install.path();
    // The catalogue is built in the parent, so a missing tool fails as an ordinary assertion. The
    // child receives just the path, and the parent's TempFolder outlives it.
    inChild([&path](Problems& problems) {
        TempFolder folder("app-test-catalogue");
        Start start = preferring("de-DE");
        start.install = path;
        const WarningSeen seen = startPlugin(start, folder, problems);
        problems.check("no warning", !seen.shown);
        problems.equal("label", wxGetTranslation("Toolbar").utf8_string(), "Testleiste");
    });
}

TEST(AppHelp, BookOnlyInEnglishOpensAndAMissingBookIsReported) {
    inChild([](Problems& problems) {
        TempFolder folder("app-help");
        startPlugin(preferring("de_DE"), folder, problems);
        platform::RecordingAnswerer answerer;
        // Boxes raised from here on are recorded instead of shown, so a missing book cannot stop
        // the child in a dialog. The scope is declared after the answerer and so ends before it.
        platform::ScopedAnswerer scope(answerer);
        problems.equal("German folder", plugin::helpFolder(false).utf8_string(), kInstall + "/locale/de_DE/LC_MESSAGES");
        plugin::showHelpTopic(plugin::kToolbarHelpBook, false, 0);
        problems.check("controller made", plugin::helpController() != nullptr);
        problems.equal("no box", answerer.boxes().size(), size_t(0));
        if (wxHtmlHelpController* controller = plugin::helpController()) {
            const wxHtmlBookRecArray& books = controller->GetHelpWindow()->GetData()->GetBookRecArray();
            problems.equal("one book", books.size(), size_t(1));
            // The German folder is the one looked in for this language, yet the book that opens
            // lies under en-US: a book missing in the chosen language falls back to English
            // without a box.
            if (!books.empty())
                problems.check("from the English folder",
                               books[0].GetBookFile().utf8_string().find("/en-US/LC_MESSAGES/") != std::string::npos);
            problems.check("help frame shown", controller->GetFrame() && controller->GetFrame()->IsShown());
        }
        plugin::showHelpTopic(plugin::kToolbarWebHelpBook, true, 5);
        problems.equal("still no box", answerer.boxes().size(), size_t(0));

        // Pointing the variable at a folder without books takes effect on the next call, so the
        // folder is looked up on each request and not remembered from start-up. The message is
        // still German because its catalogue was loaded at the start.
        setenv("CARTELLE_DATA", folder.path().c_str(), 1);
        plugin::showHelpTopic(plugin::kToolbarHelpBook, false, 0);
        problems.equal("one box", answerer.boxes().size(), size_t(1));
        if (!answerer.boxes().empty()) {
            problems.equal("text", answerer.boxes()[0].text,
                           "Die Hilfedatei der Anwendung fehlt. Bitte installieren Sie das Produkt neu.");
            problems.equal("caption", answerer.boxes()[0].caption, vantorel::guikit::productTitle().utf8_string());
        }
        unsetenv("CARTELLE_DATA");
        problems.equal("no folder without CARTELLE_DATA", plugin::helpFolder(true).utf8_string(), "");
    });
}

// Each contents entry's page of both books shows as HTML: its own title,
// its text without markup. The system's MIME database decides how wx reads
// a page, and Debian's also names ".htm" XHTML, which wx alone would show
// as source text. Topic 5, which the GeoRegistration window's help button
// opens, is the Map Frames page.
TEST(AppHelp, EveryContentsPageShowsAsHtml) {
    inChild([](Problems& problems) {
        TempFolder folder("app-help-pages");
        startPlugin(preferring("en-US"), folder, problems);
        for (const char* book : {plugin::kToolbarHelpBook, plugin::kToolbarWebHelpBook}) {
            // The book is shown first because the controller and its contents list, used below,
            // are obtained through this call.
            plugin::showHelpTopic(book, false, 0);
            wxHtmlHelpController* controller = plugin::helpController();
            problems.check("controller made", controller != nullptr);
            if (!controller)
                return;
            wxHtmlWindow* page = controller->GetHelpWindow()->GetHtmlWindow();
            int pages = 0;
            const wxHtmlHelpDataItems& contents = controller->GetHelpWindow()->GetData()->GetContentsArray();
            for (size_t entry = 0; entry < contents.size(); ++entry) {
                const wxHtmlHelpDataItem& item = contents[entry];
                // The contents list may hold entries of more than one book. The slash and the "#"
                // around the name make it match a whole file name, not part of a longer one.
                if (!item.book->GetBookFile().Contains(wxString("/") + book + "#"))
                    continue;
                const std::string name = item.name.utf8_string();
                // The page is loaded directly into the help window's own HTML control, so it
                // passes through the same file type detection and parsing as a page the user
                // opens.
                problems.check("loads " + name, page->LoadPage(item.GetFullPath()));
                const std::string shown = page->ToText().utf8_string();
                problems.equal("title", page->GetOpenedPageTitle().utf8_string(), name);
                // Markup showing up in the plain text means that the page was displayed as source.
                // The failure message quotes at most 300 characters of it.
                problems.check(name + " shown without markup:\n" + shown.substr(0, 300),
                               shown.find("<html") == std::string::npos && shown.find("<p>") == std::string::npos &&
                                   shown.find("<h1>") == std::string::npos);
                // The heading first, on a line of its own.
                const std::size_t heading = shown.find_first_not_of(" \n");
                // Comparing one character more than the name demands the line break right after
                // it: "Map Frames" has 10 characters and 11 are compared, so a longer heading with
                // the same beginning fails.
                const bool headingFirst =
                    heading != std::string::npos && shown.compare(heading, name.size() + 1, name + "\n") == 0;
                problems.check(name + " shows its name first:\n" + shown.substr(0, 300), headingFirst);
                ++pages;
            }
            // The count also catches a filter that matches nothing, in which case the loop would
            // pass without having checked a page.
            problems.check(std::string("the overview and a page a tool in ") + book, pages >= 16);
        }
        plugin::showHelpTopic(plugin::kToolbarHelpBook, true, 5);
        if (wxHtmlHelpController* controller = plugin::helpController())
            problems.equal("topic 5", controller->GetHelpWindow()->GetHtmlWindow()->GetOpenedPageTitle().utf8_string(),
                           "Map Frames");
    });
}

TEST(AppHelp, MissingBookGivesTheExactEnglishText) {
    inChild([](Problems& problems) {
        TempFolder folder("app-help-missing");
        Start start = preferring("en-US");
        // The scenario's own folder serves as the install folder and holds no books, so the
        // English fallback fails as well.
        start.install = folder.path();
        startPlugin(start, folder, problems);
        platform::RecordingAnswerer answerer;
        platform::ScopedAnswerer scope(answerer);
        plugin::showHelpTopic(plugin::kToolbarWebHelpBook, true, 3);
        problems.equal("one box", answerer.boxes().size(), size_t(1));
        if (!answerer.boxes().empty())
            problems.equal("text", answerer.boxes()[0].text,
                           "The application's help file is missing. Please re-install the product.");
        // The missing book is reported before a help controller is created, so a failed request
        // leaves none behind.
        problems.check("no controller", plugin::helpController() == nullptr);
    });
}

TEST(AppWindows, ModalRunsScreenAndHiddenParentFrame) {
    inChild([](Problems& problems) {
        TempFolder folder("app-windows");
        Start start = preferring("en-US");
        start.hostWindows = true;
        startPlugin(start, folder, problems);
        void* hostWindow = host::avAppGetGdkWindow();
        problems.check("host window", hostWindow != nullptr);
        problems.check("main window", libacro::findHostMainWindow() == hostWindow);
        // An empty AVDoc has no window of its own, and the lookup falls back to the main window.
        problems.check("no view: the main window", libacro::hostWindowForDoc(host::AVDoc()) == hostWindow);
        problems.check("scale x", libacro::screenScaleX() > 0.5 && libacro::screenScaleX() < 4);
        problems.check("scale y", libacro::screenScaleY() > 0.5 && libacro::screenScaleY() < 4);
        problems.check("small fits", libacro::fitsOnScreen(100, 100));
        problems.check("too wide", !libacro::fitsOnScreen(100000, 100));
        problems.check("too high", !libacro::fitsOnScreen(100, 100000));

        // The setter returns the previous answerer, so installing null is a way to read the
        // current one. It must be put back at once, as done below, or later boxes would have no
        // answerer.
        platform::DialogAnswerer* windowAnswerer = platform::setWindowAnswerer(nullptr);
        problems.check("wx shows the seam's boxes",
                       dynamic_cast<vantorel::guikit::WxDialogAnswerer*>(windowAnswerer) != nullptr);
        platform::setWindowAnswerer(windowAnswerer);

        wxFrame* frame = libacro::createHiddenParentFrame();
        problems.check("frame made", frame != nullptr);
        // A second call returns the existing frame, and the list checked next has a single entry,
        // so the host is not told about the frame twice.
        problems.check("same frame again", libacro::createHiddenParentFrame() == frame);
        const std::vector<void*> modeless = host::avWinModelessWindows();
        problems.check("registered as modeless", modeless.size() == 1 && frame && modeless[0] == frame->GetHandle());
        auto* top = dynamic_cast<plugin::AcrobatFrame*>(wxTheApp->GetTopWindow());
        problems.check("AcrobatFrame is the top window", top != nullptr);
        if (top) {
            problems.check("hidden", !top->IsShown());
            problems.check("adopts the host window", top->hostContainer() != nullptr);
        }

        // A modal run over the host: the host knows it, the slot names it.
        struct Seen {
            wxDialog* dialog = nullptr;
            int depth = -1;
            void* window = nullptr;
        } seen;
        wxDialog dialog(nullptr, wxID_ANY, "modal");
        // The source is attached before the modal run, which does not return until EndModal is
        // called. The plus sign turns the captureless lambda into the plain function pointer GLib
        // expects.
        const guint source = g_idle_add(
            +[](gpointer data) -> gboolean {
                auto* seen = static_cast<Seen*>(data);
                seen->dialog = libacro::currentModalDialog();
                if (!seen->dialog)
                    return G_SOURCE_CONTINUE;
                seen->depth = host::avAppModalDepth();
                seen->window = host::avAppModalWindow();
                // EndModal only asks the loop to finish, and its argument becomes the result of
                // runModalDialog. Depth and window are therefore recorded before this call.
                seen->dialog->EndModal(wxID_CANCEL);
                return G_SOURCE_REMOVE;
            },
            &seen);
        problems.equal("result", libacro::runModalDialog(&dialog), int(wxID_CANCEL));
        // As in startPlugin, a source that never met its dialog must not outlive the local it
        // points to.
        if (!seen.dialog)
            g_source_remove(source);
        problems.check("slot named the dialog", seen.dialog == &dialog);
        problems.equal("depth during", seen.depth, 1);
        problems.check("host told the dialog's window", seen.window == dialog.GetHandle());
        problems.equal("depth after", host::avAppModalDepth(), 0);
        problems.check("slot cleared", libacro::currentModalDialog() == nullptr);
        // Deleting the top window leaves the host's window alive.
        delete top;
        problems.check("host window alive", GDK_IS_WINDOW(hostWindow) && !gdk_window_is_destroyed(
                                                                              static_cast<GdkWindow*>(hostWindow)));
    });
}

// Another program may destroy the host's window outright (xdotool
// windowclose does): wx then destroys the container that adopted it, as
// OnNativeDestroyed does here, and the frame must not destroy it again.
TEST(AppWindows, TheFrameOutlivesTheHostWindowDestroyedByAnotherProgram) {
    inChild([](Problems& problems) {
        TempFolder folder("app-windows");
        Start start = preferring("en-US");
        start.hostWindows = true;
        startPlugin(start, folder, problems);
        auto* top = dynamic_cast<plugin::AcrobatFrame*>(wxTheApp->GetTopWindow());
        problems.check("AcrobatFrame is the top window", top != nullptr);
        auto* container = dynamic_cast<wxNativeContainerWindow*>(top ? top->hostContainer() : nullptr);
        problems.check("adopts the host window", container != nullptr);
        // This also covers a missing top window, because container is null then too. Past this
        // point top may be used without another test.
        if (!container)
            return;
        container->OnNativeDestroyed();
        // The container goes with wx's pending deletions, at idle time.
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        problems.check("the frame forgets the container", top->hostContainer() == nullptr);
        // Deleting the frame after its container has gone is the step under test; a second
        // destruction of the container would bring the child down.
        delete top;
    });
}

TEST(AppResources, EveryPictureOfTheArchiveLoads) {
    // The names come from unzip and not from wx, so an entry that wx cannot find shows up as a
    // failure. The -Z1 option prints one bare name per line.
    const auto listing = vantorel::testing::runCommand("unzip -Z1 " + vantorel::testing::shellQuoted(
                                                                             kInstall + "/resource.zip"));
    ASSERT_TRUE(listing.ok()) << listing.output;
    std::vector<std::string> names;
    std::istringstream lines(listing.output);
    for (std::string line; std::getline(lines, line);)
        names.push_back(line);
    // A fixed count makes an added or lost picture fail here, and keeps an empty listing from
    // passing unnoticed.
    ASSERT_EQ(names.size(), 58u);
    inChild([&names](Problems& problems) {
        TempFolder folder("app-pictures");
        startPlugin(preferring("en-US"), folder, problems);
        wxFileSystem files;
        for (const std::string& name : names) {
            // OpenFile hands over ownership of the file, and the stream used below belongs to that
            // file, so both live until the end of this round. The "#zip:" form needs wx's archive
            // handler, which start-up must have registered, since the test adds none.
            std::unique_ptr<wxFSFile> file(files.OpenFile(kInstall + "/resource.zip#zip:" + name));
            problems.check(name.c_str(), file != nullptr);
            if (!file)
                continue;
            // The only entry read as an icon. The BMP reader and the size rule for the other
            // pictures do not fit it.
            if (name == "icon2.ico") {
                // The locate window's menu button: three dark bars from the
                // top down, on a transparent ground.
                wxImage icon(*file->GetStream(), wxBITMAP_TYPE_ICO);
                problems.check("icon2.ico is a 16 x 16 icon",
                               icon.IsOk() && icon.GetWidth() == 16 && icon.GetHeight() == 16);
                // Three pixels stand for the picture: (2, 2) is opaque with a red value of 48,
                // while (2, 13) near the bottom and (0, 2) at the left edge are transparent.
                if (icon.IsOk())
                    problems.check("icon2.ico: a bar at the top, the ground beneath",
                                   !icon.IsTransparent(2, 2) && icon.GetRed(2, 2) == 48 && icon.IsTransparent(2, 13) &&
                                       icon.IsTransparent(0, 2));
                continue;
            }
            wxImage image(*file->GetStream(), wxBITMAP_TYPE_BMP);
            // IsOk comes first so that the size of an image that failed to load is never asked
            // for. Widths may vary from 20 upwards, but the height is exactly 20.
            problems.check(("picture " + name).c_str(), image.IsOk() && image.GetWidth() >= 20 &&
                                                            image.GetHeight() == 20);
        }
    });
}
