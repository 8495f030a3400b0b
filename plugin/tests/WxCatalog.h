#pragma once
// A wx translation catalogue for the life of an instance: the translations
// are written as a .po file, compiled by msgfmt into
// <folder>/xx/LC_MESSAGES/<domain>.mo and installed as wx's translations
// for the language "xx" (no other translations object may be installed);
// they are removed again on destruction. Process-wide: use it only while no
// other thread translates.

#include "testsupport/Command.h"
#include "testsupport/TempFolder.h"

#include <wx/init.h>
#include <wx/translation.h>

#include <map>
#include <string>

class WxCatalog {
public:
    WxCatalog(const std::string& domain, const std::map<std::string, std::string>& translations) {
        if (!initializer_.IsOk()) {
            failure_ = "wx could not be initialised";
            return;
        }
        if (!vantorel::testing::toolAvailable("msgfmt")) {
            failure_ = vantorel::testing::missingTool("msgfmt");
            return;
        }
        std::string po = "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n";
        for (const auto& [original, translation] : translations)
            po += "\nmsgid " + quoted(original) + "\nmsgstr " + quoted(translation) + "\n";
        const std::string source = folder_.write(domain + ".po", po);
        const std::string target = folder_.pathOf("xx/LC_MESSAGES/" + domain + ".mo");
        folder_.write("xx/LC_MESSAGES/.keep", "");
        const auto compiled = vantorel::testing::runCommand("msgfmt -o " + vantorel::testing::shellQuoted(target) +
                                                            " " + vantorel::testing::shellQuoted(source) + " 2>&1");
        if (!compiled.ok()) {
            failure_ = "msgfmt failed: " + compiled.output;
            return;
        }
        wxFileTranslationsLoader::AddCatalogLookupPathPrefix(wxString::FromUTF8(folder_.path()));
        auto* installed = new wxTranslations;
        installed->SetLanguage("xx");
        if (!installed->AddCatalog(wxString::FromUTF8(domain))) {
            delete installed;
            failure_ = "wx did not load the compiled catalogue";
            return;
        }
        if (wxTranslations::Get()) {
            delete installed;
            failure_ = "another wx translations object is installed";
            return;
        }
        wxTranslations::Set(installed); // owned by wx from here
        installed_ = true;
    }

    ~WxCatalog() {
        if (!installed_)
            return;
        wxTranslations::Set(nullptr); // deletes ours
    }
    WxCatalog(const WxCatalog&) = delete;
    WxCatalog& operator=(const WxCatalog&) = delete;

    // Empty when the catalogue is in use; else why not.
    const std::string& failure() const { return failure_; }

private:
    static std::string quoted(const std::string& text) {
        std::string out = "\"";
        for (char c : text) {
            if (c == '\n') {
                out += "\\n"; // a line feed inside a .po string is written as an escape
                continue;
            }
            if (c == '"' || c == '\\')
                out += '\\';
            out += c;
        }
        return out + "\"";
    }

    // Catalogues are found through the application object.
    wxInitializer initializer_;
    vantorel::testing::TempFolder folder_{"wx-catalog"};
    bool installed_ = false;
    std::string failure_;
};
