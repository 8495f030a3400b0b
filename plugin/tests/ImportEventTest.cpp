// The application's import event: its string reaches the shell's import
// slot as the path of the file to import.
#include "plugin/ShellServices.h"
#include "plugin/app/PluginApp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vantorel::plugin::ShellServices;

TEST(PluginAppImportEvent, CarriesItsPathToTheImportSlot) {
    std::vector<std::string> imported;
    ShellServices::instance().importAnnotations = [&](const vantorel::toolkit::String& path) {
        imported.push_back(path.toStdString());
    };
    {
        vantorel::plugin::PluginApp app;
        wxCommandEvent event(vantorel::plugin::EVT_IMPORT_MARKUP_FILE);
        event.SetString(wxString::FromUTF8("/tmp/Übersicht.twz"));
        app.ProcessEvent(event);
        ShellServices::instance().importAnnotations = nullptr;
        app.ProcessEvent(event);
    }
    ShellServices::instance().clear();
    EXPECT_EQ(imported, std::vector<std::string>{"/tmp/Übersicht.twz"});
}

} // namespace
