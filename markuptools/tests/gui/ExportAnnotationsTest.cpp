// The markup export command on the GDAL-made UTM map (page (x, y) is UTM
// 33 N (500000 + 10 x, 5000000 + 10 y)) with point markups, a pop-up that
// is not next to its markup, a plain annotation and a markup whose id the
// store lacks. Outputs are read by GDAL's ogrinfo and unzip; coordinates
// are checked against gdaltransform (through the map's GeoTIFF) and cs2cs.
#include "host/Atom.h"
#include "host/Cos.h"
#include "markuptools/exchange/ExportAnnotations.h"
#include "markuptools/exchange/SelectAnnotationsDlg.h"
#include "markuptools/filter/PinloreFilter.h"
#include "markuptools/tests/support/FormsFixture.h"
#include "pdfgeo/CosHelpers.h"
#include "platform/dialogs/RecordingAnswerer.h"
#include "plugin/Settings.h"
#include "plugin/UserPreferences.h"
#include "plugin/notification/CollaborationDocs.h"
#include "plugin/notification/CollaborationStore.h"
#include "plugin/notification/PluginNotifications.h"
#include "plugin/tests/NotificationsFixture.h"
#include "plugin/tests/support/WxTestSession.h"
#include "testsupport/Command.h"
#include "testsupport/OutputText.h"
#include "testsupport/ScopedEnv.h"
#include "toolkit/RegistrySettings.h"
#include "toolkit/logging/Logger.h"
#include "toolkit/tests/LogCapture.h"
#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwixieProvider.h"
#include "twx/TwxSchema.h"
#include "twx/TwxStore.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using vantorel::markuptools::ExportAnnotations;
using vantorel::toolkit::String;
using vantorel::testing::runCommand;
using vantorel::testing::shellQuoted;

struct PagePoint {
    const char* name;
    double x;
    double y;
};

// Off whole points, so that a swapped or truncated axis shows.
const std::vector<PagePoint> kMarkups = {{"well", 100.25, 300.5}, {"gate", 250.75, 120.25}, {"hut", 480.5, 60.75}};

class ExportAnnotationsTest : public plugin_test::NotificationsTest {
protected:
    void SetUp() override {
        NotificationsTest::SetUp();
        for (const char* tool : {"ogrinfo", "gdaltransform", "cs2cs", "unzip"})
            ASSERT_TRUE(vantorel::testing::toolAvailable(tool)) << vantorel::testing::missingTool(tool);
        ASSERT_NO_FATAL_FAILURE(vantorel::testing::ensureWxStarted());
        vantorel::orvanta::PinloreFiltering::PinloreFilterFactory::instance();
        auto& preferences = vantorel::plugin::UserPreferences::instance();
        preferences.kvxLastExport = -1;
        preferences.twxExpOpts = -1;
        preferences.hostEncoding = false;
        view_ = openMap();
        ASSERT_TRUE(view_);
        document_ = host::avDocGetPDDoc(view_);
        auto* geoDoc = vantorel::libacro::AVDocManager::instance().geoDocForAVDoc(view_);
        ASSERT_NE(geoDoc, nullptr);
        store_ = static_cast<vantorel::twx::TwxStore*>(geoDoc->properties().find(plotwise::notification::kStoreKey));
        ASSERT_NE(store_, nullptr);
        page_ = host::pdDocAcquirePage(document_, 0);
        for (size_t i = 0; i < kMarkups.size(); ++i) {
            const host::CosObj markup = addMarkup(kMarkups[i]);
            if (i == 0)
                addPopupOf(markup);
        }
        addPlain();
        out_ = folder().pathOf("out-" + std::to_string(++round_));
        ASSERT_EQ(runCommand("mkdir -p " + shellQuoted(out_)).status, 0);
    }
    void TearDown() override {
        plotwise::notification::documentRegistry().clear();
        if (page_)
            host::pdPageRelease(page_);
        NotificationsTest::TearDown();
    }

    host::CosObj nameObj(const char* name) {
        return host::cosNewName(host::pdDocCosDoc(document_), false, host::atomFromString(name));
    }
    host::CosObj annotDict(const char* subtype, double x, double y) {
        const host::CosDoc cos = host::pdDocCosDoc(document_);
        const host::CosObj dict = host::cosNewDict(cos, true);
        host::cosDictPut(dict, "Type", nameObj("Annot"));
        host::cosDictPut(dict, "Subtype", nameObj(subtype));
        const host::CosObj rect = host::cosNewArray(cos, false);
        for (double v : {x, y - 20, x + 20, y})
            host::cosArrayAppend(rect, host::cosNewReal(cos, false, v));
        host::cosDictPut(dict, "Rect", rect);
        host::cosDictPut(dict, "P", host::pdPageCosObj(page_));
        return dict;
    }
    void append(host::CosObj dict) {
        host::pdPageAddAnnot(page_, host::AnnotsEnd, host::pdAnnotFromCosObj(dict));
    }
    host::CosObj withTwxId(host::CosObj dict, const std::string& id) {
        const host::CosDoc cos = host::pdDocCosDoc(document_);
        const host::CosObj info = host::cosNewDict(cos, false);
        host::cosDictPut(info, "TWX", host::cosNewString(cos, false, id));
        host::cosDictPut(dict, "PXRW:Info", info);
        return dict;
    }
    // A note at the page point whose markup, named, is in the store.
    host::CosObj addMarkup(const PagePoint& point) {
        char id[40];
        std::snprintf(id, sizeof id, "E4907000-0000-4000-8000-%012d", ++made_);
        std::unique_ptr<vantorel::twx::Twixie> markup(vantorel::twx::Twixie::create(store_, false));
        markup->setIdText(String(id));
        markup->setName(String(point.name));
        markup->setUser(String("alice"));
        store_->provider().getOrCreateCollection(String("export fixture"))->append(markup.release());
        const host::CosObj dict = withTwxId(annotDict("Text", point.x, point.y), id);
        host::cosDictPut(dict, "T", host::cosNewString(host::pdDocCosDoc(document_), false, "alice"));
        append(dict);
        return dict;
    }
    // The markup's pop-up, filed after a plain annotation in between.
    void addPopupOf(host::CosObj parent) {
        addPlainAt(20, 20);
        const host::CosObj popup = annotDict("Popup", 300, 300);
        host::cosDictPut(popup, "Parent", parent);
        host::cosDictPut(parent, "Popup", popup);
        append(popup);
    }
    host::CosObj addPlainAt(double x, double y) {
        const host::CosObj dict = annotDict("Square", x, y);
        append(dict);
        return dict;
    }
    void addPlain() { plain_ = addPlainAt(400, 200); }

    void exportTo(const std::string& target, bool all = false) {
        ExportAnnotations command(page_);
        command.setTypes(true, true, all);
        command.runExport(String(target));
    }

    // ogrinfo -ro -al of a file: its feature names in order and its point
    // coordinates (longitude, latitude pairs).
    struct OgrRead {
        vantorel::testing::CommandResult run;
        std::vector<std::string> names;
        std::vector<std::pair<double, double>> points;
    };
    static OgrRead ogrRead(const std::string& path) {
        OgrRead read;
        read.run = runCommand("ogrinfo -ro -al " + shellQuoted(path));
        for (const std::string& line : vantorel::testing::linesOf(read.run.output)) {
            const size_t nameAt = line.find("Name (String) = ");
            if (nameAt != std::string::npos)
                read.names.push_back(line.substr(nameAt + 16));
            double longitude = 0;
            double latitude = 0;
            if (std::sscanf(line.c_str(), " POINT (%lf %lf", &longitude, &latitude) == 2 ||
                std::sscanf(line.c_str(), " POINT Z (%lf %lf", &longitude, &latitude) == 2)
                read.points.emplace_back(longitude, latitude);
        }
        return read;
    }

    // The page point's WGS 84 longitude and latitude: the GeoTIFF's pixel
    // and line through gdaltransform, then cs2cs.
    static std::pair<double, double> oracle(double x, double y) {
        const auto utm = runCommand("gdaltransform " + shellQuoted(mapPath() + ".tif"),
                                    std::to_string(x) + " " + std::to_string(kPageHeight - y) + "\n");
        const std::vector<double> world = vantorel::testing::numbersOf(utm.output);
        if (!utm.ok() || world.size() < 2)
            return {double(NAN), double(NAN)};
        const auto geo = runCommand("cs2cs -f %.10f EPSG:32633 +to +proj=longlat +datum=WGS84",
                                    std::to_string(world[0]) + " " + std::to_string(world[1]) + "\n");
        const std::vector<double> numbers = vantorel::testing::numbersOf(geo.output);
        return geo.ok() && numbers.size() >= 2 ? std::make_pair(numbers[0], numbers[1])
                                               : std::make_pair(double(NAN), double(NAN));
    }

    static std::string namesOf(const std::vector<PagePoint>& points) {
        std::string names;
        for (const PagePoint& p : points)
            names += std::string(names.empty() ? "" : ",") + p.name;
        return names;
    }
    static std::string joined(const std::vector<std::string>& names) {
        std::string text;
        for (const std::string& n : names)
            text += (text.empty() ? "" : ",") + n;
        return text;
    }

    // The next modal dialog is the selection dialog, and its OK is pressed.
    static void acceptSelectionDialog() {
        vantorel::testing::whenModalDialogShown([](wxDialog& shown) {
            auto* dialog = dynamic_cast<SelectAnnotationsDlg*>(&shown);
            ASSERT_NE(dialog, nullptr) << shown.GetTitle();
            wxCommandEvent ok(wxEVT_BUTTON, dialog->controls().ok->GetId());
            ok.SetEventObject(dialog->controls().ok);
            dialog->controls().ok->GetEventHandler()->ProcessEvent(ok);
            if (dialog->IsModal())
                dialog->EndModal(wxID_OK);
        });
    }

    vantorel::plugin::UserPreferences& preferences() { return vantorel::plugin::UserPreferences::instance(); }

    host::AVDoc view_;
    host::PDDoc document_;
    host::PDPage page_;
    host::CosObj plain_{};
    vantorel::twx::TwxStore* store_ = nullptr;
    std::string out_;
    int made_ = 0;
    static inline int round_ = 0;
};

// KML written to a given target: one placemark per markup, in page order,
// at the page points as GDAL and PROJ place them; pop-ups and plain
// annotations stay out. A target ending in "twx" also gets KML.
TEST_F(ExportAnnotationsTest, KmlHoldsTheMarkupsAtTheirMapPositions) {
    for (const char* name : {"marks.kml", "marks.twx"}) {
        SCOPED_TRACE(name);
        const std::string target = out_ + "/" + name;
        preferences().kvxLastExport = -1;
        exportTo(target);
        const OgrRead read = ogrRead(target);
        ASSERT_TRUE(read.run.ok()) << read.run.output;
        EXPECT_EQ(joined(read.names), namesOf(kMarkups)) << read.run.output;
        ASSERT_EQ(read.points.size(), kMarkups.size()) << read.run.output;
        for (size_t i = 0; i < kMarkups.size(); ++i) {
            const auto expected = oracle(kMarkups[i].x, kMarkups[i].y);
            EXPECT_NEAR(read.points[i].first, expected.first, 1e-6) << kMarkups[i].name;
            EXPECT_NEAR(read.points[i].second, expected.second, 1e-6) << kMarkups[i].name;
        }
        EXPECT_EQ(preferences().kvxLastExport, 0);
    }
}

// "All Annotations" takes the plain annotation too (it gains an empty
// "PXRW:Info"), never the pop-up; a markup whose id the store lacks goes
// out as a new markup.
TEST_F(ExportAnnotationsTest, AllAnnotationsAndUnknownIds) {
    append(withTwxId(annotDict("Text", 50, 50), "E4907000-0000-4000-8000-999999999999"));
    const std::string markupsOnly = out_ + "/markups.kml";
    exportTo(markupsOnly);
    EXPECT_EQ(ogrRead(markupsOnly).points.size(), kMarkups.size() + 1);
    EXPECT_FALSE(vantorel::pdflkit::hasInfoDict(plain_));

    const std::string all = out_ + "/all.kml";
    exportTo(all, true);
    const OgrRead read = ogrRead(all);
    ASSERT_TRUE(read.run.ok()) << read.run.output;
    // The three markups, the unknown one and the two plain squares.
    EXPECT_NE(read.run.output.find("Feature Count: 6"), std::string::npos) << read.run.output;
    EXPECT_NE(read.run.output.find("POLYGON"), std::string::npos) << read.run.output;
    ASSERT_TRUE(vantorel::pdflkit::hasInfoDict(plain_));
    const host::CosObj info = vantorel::pdflkit::getInfoDict(host::pdDocCosDoc(document_), plain_, false);
    EXPECT_TRUE(vantorel::pdflkit::isCosDict(info));
}

// A package target, whatever the letter case of its extension, writes a
// zip that unzip accepts, with the KML copy and the map PDF when
// TWX_EXP_OPTS asks for them (-1 has both bits).
TEST_F(ExportAnnotationsTest, PackageCarriesKmlAndMapAsTheOptionsSay) {
    struct Case {
        int options;
        bool kml;
        bool pdf;
    };
    for (const Case& c : {Case{-1, true, true}, Case{3, true, true}, Case{2, false, true}, Case{0, false, false}}) {
        SCOPED_TRACE(c.options);
        preferences().twxExpOpts = c.options;
        const std::string target = out_ + "/pack" + std::to_string(c.options + 1) + ".TWZ";
        exportTo(target);
        const auto tested = runCommand("unzip -t " + shellQuoted(target));
        EXPECT_TRUE(tested.ok()) << tested.output;
        const auto listed = runCommand("unzip -l " + shellQuoted(target));
        ASSERT_TRUE(listed.ok()) << listed.output;
        EXPECT_EQ(listed.output.find(".kml") != std::string::npos, c.kml) << listed.output;
        EXPECT_EQ(listed.output.find("map.pdf") != std::string::npos, c.pdf) << listed.output;
        EXPECT_EQ(preferences().kvxLastExport, 2);
        EXPECT_EQ(preferences().twxExpOpts, c.options);
    }
}

// Shapefiles: the set GDAL reads, one point per markup.
TEST_F(ExportAnnotationsTest, ShapefilesReadByOgr) {
    const std::string target = out_ + "/marks.shm";
    exportTo(target);
    const auto listed = runCommand("ls " + shellQuoted(out_));
    const auto info = runCommand("ogrinfo -ro -al -so " + shellQuoted(out_));
    ASSERT_TRUE(info.ok()) << listed.output << info.output;
    EXPECT_NE(info.output.find("Feature Count: 3"), std::string::npos) << listed.output << info.output;
    EXPECT_EQ(preferences().kvxLastExport, 1);
}

// The markups of the chosen types that the file lacks are named to the
// user and logged with their ids: one the document's filter hides (its
// author is not listed) and one that cannot be read from the page (a 3-D
// markup).
TEST_F(ExportAnnotationsTest, LeftOutMarkupsAreNamedAndLogged) {
    const std::string hiddenId = "E4907000-0000-4000-8000-000000000002";
    store_->provider().findTwixie(vantorel::twx::TwxUuid::fromText(String(hiddenId)))->setUser(String("bob"));
    auto* controller =
        vantorel::orvanta::PinloreFiltering::PinloreFilterFactory::instance().controllerFor(document_);
    ASSERT_NE(controller, nullptr);
    vantorel::orvanta::PinloreFiltering::PinloreFilterSettings settings;
    settings.users = {String("alice")};
    controller->setSettings(settings);
    const std::string threeDId = "E4907000-0000-4000-8000-999999999998";
    const host::CosObj threeD = withTwxId(annotDict("Text", 50, 50), threeDId);
    host::cosDictPut(threeD, "ExData", host::cosNewDict(host::pdDocCosDoc(document_), false));
    append(threeD);

    platform::RecordingAnswerer answerer;
    platform::ScopedAnswerer scoped(answerer);
    vantorel::toolkit::Logger* root = vantorel::toolkit::Logger::root();
    const int32_t savedLevel = root->level();
    root->setLevel(vantorel::toolkit::kLogEverything);
    vantorel::toolkit::LogCapture log;
    log.start();
    const std::string target = out_ + "/left-out.kml";
    exportTo(target);
    const std::string logged = log.stop();
    root->setLevel(savedLevel);

    EXPECT_EQ(joined(ogrRead(target).names), "well,hut");
    ASSERT_EQ(answerer.boxes().size(), 1u);
    EXPECT_EQ(answerer.boxes()[0].caption, "Export Annotations");
    EXPECT_EQ(answerer.boxes()[0].text,
              "2 Pinlores on this page were not exported.\n"
              "Hidden by the Pinlores View Filter: gate. To export them, show them with the Pinlores View Filter, "
              "or choose \"Modify Filter\" in \"Select Annotation Types\".\n"
              "Not readable from the page (a 3-D Pinlore, or a shape that does not convert): unnamed Text.");
    EXPECT_NE(logged.find("\"gate\" (" + hiddenId + ", hidden by the filter)"), std::string::npos) << logged;
    EXPECT_NE(logged.find("\"unnamed Text\" (" + threeDId + ", not readable)"), std::string::npos) << logged;
}

// The document's filter is read as the display reads it: after "Clear
// selection" (no user ticked: hideAll with an empty list) no markup goes
// out and the box names every one as hidden; an empty list without hideAll
// is no author filter at all.
TEST_F(ExportAnnotationsTest, TheDocumentFilterIsReadAsTheDisplayReadsIt) {
    auto* controller =
        vantorel::orvanta::PinloreFiltering::PinloreFilterFactory::instance().controllerFor(document_);
    ASSERT_NE(controller, nullptr);
    const struct {
        const char* what;
        bool hideAll;
        const char* names;
        const char* box;  // empty: none
    } rows[] = {
        {"nobody ticked", true, "",
         "3 Pinlores on this page were not exported.\nHidden by the Pinlores View Filter: well, gate, hut. To "
         "export them, show them with the Pinlores View Filter, or choose \"Modify Filter\" in \"Select "
         "Annotation Types\"."},
        {"no author filter", false, "well,gate,hut", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        vantorel::orvanta::PinloreFiltering::PinloreFilterSettings settings;
        settings.hideAll = row.hideAll;
        controller->setSettings(settings);
        platform::RecordingAnswerer answerer;
        platform::ScopedAnswerer scoped(answerer);
        const std::string target = out_ + "/" + std::string(row.hideAll ? "nobody" : "everybody") + ".kml";
        exportTo(target);
        const OgrRead read = ogrRead(target);
        ASSERT_TRUE(read.run.ok()) << read.run.output;
        EXPECT_EQ(joined(read.names), row.names) << read.run.output;
        ASSERT_EQ(answerer.boxes().size(), std::string(row.box).empty() ? 0u : 1u);
        if (!answerer.boxes().empty()) {
            EXPECT_EQ(answerer.boxes()[0].text, row.box);
        }
    }
}

// The types ticked in "Select Annotation Types" decide what goes out:
// neither writes nothing and says why; "All Annotations" alone takes the
// plain annotations too.
TEST_F(ExportAnnotationsTest, TheTickedTypesDecideWhatIsWritten) {
    const struct {
        bool pinlores, all;
        int features;  // -1: no file
    } rows[] = {{false, false, -1}, {true, false, 3}, {false, true, 5}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string("Pinlores ") + (row.pinlores ? "on" : "off") + ", All Annotations " +
                     (row.all ? "on" : "off"));
        platform::RecordingAnswerer answerer;
        platform::ScopedAnswerer scoped(answerer);
        const std::string target = out_ + "/types-" + std::to_string(row.pinlores) + std::to_string(row.all) + ".kml";
        answerer.queueFileAnswer({true, {target}, 0});
        vantorel::testing::whenModalDialogShown([&row](wxDialog& shown) {
            auto* dialog = dynamic_cast<SelectAnnotationsDlg*>(&shown);
            ASSERT_NE(dialog, nullptr) << shown.GetTitle();
            dialog->controls().pinlores->SetValue(row.pinlores);
            dialog->controls().allAnnotations->SetValue(row.all);
            wxCommandEvent ok(wxEVT_BUTTON, dialog->controls().ok->GetId());
            ok.SetEventObject(dialog->controls().ok);
            dialog->controls().ok->GetEventHandler()->ProcessEvent(ok);
            if (dialog->IsModal())
                dialog->EndModal(wxID_OK);
        });
        ExportAnnotations(page_).runExport(String());
        if (row.features < 0) {
            EXPECT_FALSE(runCommand("test -e " + shellQuoted(target)).ok());
            ASSERT_EQ(answerer.boxes().size(), 1u);
            EXPECT_EQ(answerer.boxes()[0].caption, "Export Annotations");
            EXPECT_EQ(answerer.boxes()[0].text,
                      "Nothing was exported: no annotation type was chosen. Tick \"Pinlores\" or \"All "
                      "Annotations\" in \"Select Annotation Types\".");
            continue;
        }
        const OgrRead read = ogrRead(target);
        ASSERT_TRUE(read.run.ok()) << read.run.output;
        EXPECT_NE(read.run.output.find("Feature Count: " + std::to_string(row.features)), std::string::npos)
            << read.run.output;
        EXPECT_TRUE(answerer.boxes().empty()) << answerer.boxes()[0].text;
    }
}

// The note names one markup alone, and ten of a reason at most.
TEST(LeftOutText, CountsAndBoundsTheNames) {
    using vantorel::markuptools::LeftOutMarkup;
    EXPECT_EQ(vantorel::markuptools::leftOutText({}), "");
    EXPECT_EQ(vantorel::markuptools::leftOutText({LeftOutMarkup{"pond", "", false}}),
              "1 Pinlore on this page was not exported.\nNot readable from the page (a 3-D Pinlore, or a shape "
              "that does not convert): pond.");
    const std::vector<LeftOutMarkup> many(12, LeftOutMarkup{"m", "", true});
    const std::string text = vantorel::markuptools::leftOutText(many);
    EXPECT_EQ(text.rfind("12 Pinlores on this page were not exported.\nHidden by the Pinlores View Filter: "
                         "m, m, m, m, m, m, m, m, m, m and 2 more. To export them",
                         0),
              0u)
        << text;
}

// A package document's re-save takes what its package carried.
TEST_F(ExportAnnotationsTest, PackageDocumentSetsTheOptionsFromItsManifest) {
    plotwise::notification::CollaborationDocEntry entry;
    entry.manifest.pdf = String("/somewhere/map.pdf");
    entry.wgs84 = true;
    plotwise::notification::documentRegistry()[view_] = entry;
    preferences().twxExpOpts = 1;
    const std::string target = out_ + "/again.twz";
    exportTo(target);
    EXPECT_EQ(preferences().twxExpOpts, 2);
    const auto listed = runCommand("unzip -l " + shellQuoted(target));
    EXPECT_NE(listed.output.find("map.pdf"), std::string::npos) << listed.output;
    EXPECT_EQ(listed.output.find(".kml"), std::string::npos) << listed.output;
}

// Interactively: the chooser offers the three formats, preselects the
// package when nothing was exported yet, and the selection dialog's OK
// writes the format of the chosen filter; Cancel in either writes nothing.
TEST_F(ExportAnnotationsTest, ChooserAndSelectionDialog) {
    platform::RecordingAnswerer answerer;
    platform::ScopedAnswerer scoped(answerer);
    answerer.queueFileAnswer({false, {}, 0});
    ExportAnnotations(page_).runExport(String());
    ASSERT_EQ(answerer.fileDialogs().size(), 1u);
    const platform::FileDialogRequest& asked = answerer.fileDialogs()[0];
    EXPECT_EQ(asked.kind, platform::FileDialogKind::Save);
    EXPECT_EQ(asked.filterIndex, 2);
    EXPECT_NE(asked.filter.find("KML File (*.kml)|*.kml|Shape Files (*.shm)|*.shm|Vantorel Collaboration File "
                                "(*.twz)|*.twz"),
              std::string::npos)
        << asked.filter;
    EXPECT_NE(asked.title.find("Export..."), std::string::npos) << asked.title;

    const std::string cancelled = out_ + "/cancelled.kml";
    answerer.queueFileAnswer({true, {cancelled}, 0});
    vantorel::testing::whenModalDialogShown([](wxDialog& shown) { shown.EndModal(wxID_CANCEL); });
    ExportAnnotations(page_).runExport(String());
    EXPECT_FALSE(runCommand("test -e " + shellQuoted(cancelled)).ok());

    const std::string chosen = out_ + "/chosen.kml";
    answerer.queueFileAnswer({true, {chosen}, 0});
    acceptSelectionDialog();
    ExportAnnotations(page_).runExport(String());
    EXPECT_EQ(ogrRead(chosen).points.size(), kMarkups.size());
    EXPECT_EQ(preferences().kvxLastExport, 0);
    EXPECT_TRUE(answerer.boxes().empty()) << answerer.boxes()[0].text;
}

// A name typed with another format's extension is written in that format,
// whatever filter the chooser was left on (the package is preselected).
TEST_F(ExportAnnotationsTest, TheChosenNamesExtensionDecidesTheFormat) {
    platform::RecordingAnswerer answerer;
    platform::ScopedAnswerer scoped(answerer);
    const struct {
        const char* name;
        int filter;
        const char* driver;
        int lastExport;
        bool readFolder; // a shapefile set is read through its folder
    } cases[] = {{"exp.kml", 2, "KML", 0, false}, {"EXP.SHM", 0, "ESRI Shapefile", 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = out_ + "/" + std::to_string(c.lastExport);
        ASSERT_EQ(runCommand("mkdir -p " + shellQuoted(folder)).status, 0);
        answerer.queueFileAnswer({true, {folder + "/" + c.name}, c.filter});
        acceptSelectionDialog();
        ExportAnnotations(page_).runExport(String());
        EXPECT_TRUE(answerer.boxes().empty()) << answerer.boxes()[0].text;
        const OgrRead read = ogrRead(c.readFolder ? folder : folder + "/" + c.name);
        ASSERT_TRUE(read.run.ok()) << read.run.output;
        EXPECT_NE(read.run.output.find(std::string(c.driver) + "' successful"), std::string::npos)
            << read.run.output;
        EXPECT_EQ(read.points.size(), kMarkups.size()) << read.run.output;
        EXPECT_EQ(preferences().kvxLastExport, c.lastExport);
    }
}

// The user's forms library holds A, B and C, all registered; a markup of
// the document uses B.
class ExportOptionsTest : public ExportAnnotationsTest {
protected:
    void SetUp() override {
        env_.set("VANTOREL_REGISTRY_DIR", folder().pathOf("registry-" + std::to_string(++registries_)));
        ExportAnnotationsTest::SetUp();
        if (HasFatalFailure())
            return;
        markuptools_test::writeFormsLibrary({vantorel::twx::TwxSchema(String("#A")),
                                             vantorel::twx::TwxSchema(String("#B")),
                                             vantorel::twx::TwxSchema(String("#C"))});
        const String libraryPath = plotwise::notification::collaborationStorePath();
        ASSERT_TRUE(runCommand("test -s " + shellQuoted(libraryPath.toStdString())).ok());
        ASSERT_NO_FATAL_FAILURE(markuptools_test::registerLibraryForms("A,B,C"));
        store_->addSchema(vantorel::twx::TwxSchema(String("#B")), false);
        std::unique_ptr<vantorel::twx::TwixieCollection> all(store_->getAllTwixies());
        ASSERT_GT(all->count(), 0u);
        all->itemAt(0)->addSchemaData(String("B"));
    }
    // Presses the dialog's button as a click does.
    static void press(wxWindow* button) {
        wxCommandEvent event(wxEVT_BUTTON, button->GetId());
        event.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(event);
    }

    vantorel::testing::ScopedEnv env_;
    static inline int registries_ = 0;
};

// Through the selection dialog's "Options": the package options list the
// library forms the document does not use yet, start from TWX_EXP_OPTS,
// and their OK sets TWX_EXP_OPTS and the forms that go into the package.
TEST_F(ExportOptionsTest, PackageOptionsOfferUnusedFormsAndSetTheBits) {
    vantorel::markuptools::TwxOptionsDlg::forgetPlacement();
    preferences().twxExpOpts = 2;
    platform::RecordingAnswerer answerer;
    platform::ScopedAnswerer scoped(answerer);
    const std::string target = out_ + "/forms.twz";
    answerer.queueFileAnswer({true, {target}, 2});
    std::vector<std::string> offered;
    bool kmlBoxAtStart = true;
    bool mapBoxAtStart = false;
    vantorel::testing::whenModalDialogShown([&](wxDialog& shown) {
        auto* selection = dynamic_cast<SelectAnnotationsDlg*>(&shown);
        ASSERT_NE(selection, nullptr) << shown.GetTitle();
        vantorel::testing::whenModalDialogShown([&](wxDialog& inner) {
            auto* options = dynamic_cast<vantorel::markuptools::TwxOptionsDlg*>(&inner);
            ASSERT_NE(options, nullptr) << inner.GetTitle();
            EXPECT_EQ(options->GetTitle(), "Vantorel Exporter Options");
            for (unsigned i = 0; i < options->formList()->GetCount(); ++i)
                offered.push_back(options->formList()->GetString(i).utf8_string());
            kmlBoxAtStart = options->kmlBox()->GetValue();
            mapBoxAtStart = options->mapBox()->GetValue();
            options->kmlBox()->SetValue(true);
            if (options->formList()->GetCount() > 1)
                options->formList()->Check(1);
            options->EndModal(wxID_OK);
        });
        press(selection->controls().options);
        press(selection->controls().ok);
        if (selection->IsModal())
            selection->EndModal(wxID_OK);
    });
    ExportAnnotations(page_).runExport(String());
    EXPECT_EQ(offered, (std::vector<std::string>{"A", "C"}));
    EXPECT_FALSE(kmlBoxAtStart);
    EXPECT_TRUE(mapBoxAtStart);
    EXPECT_EQ(preferences().twxExpOpts, 3);
    EXPECT_EQ(preferences().kvxLastExport, 2);
    const auto listed = runCommand("unzip -l " + shellQuoted(target));
    EXPECT_NE(listed.output.find(".kml"), std::string::npos) << listed.output;
    EXPECT_NE(listed.output.find("map.pdf"), std::string::npos) << listed.output;
    const auto contents = runCommand("unzip -p " + shellQuoted(target) + " '*.twx'");
    EXPECT_NE(contents.output.find("<Schema id=\"C\""), std::string::npos) << contents.output.substr(0, 2000);
    EXPECT_EQ(contents.output.find("<Schema id=\"A\""), std::string::npos);
}

// The shapefile options set host_encoding on OK only.
TEST_F(ExportOptionsTest, ShapefileOptionsSetTheEncoding) {
    for (const int answer : {wxID_OK, wxID_CANCEL}) {
        preferences().hostEncoding = false;
        vantorel::testing::whenModalDialogShown([&](wxDialog& shown) {
            auto* dialog = dynamic_cast<vantorel::markuptools::ShpOptionsDlg*>(&shown);
            ASSERT_NE(dialog, nullptr) << shown.GetTitle();
            EXPECT_EQ(dialog->encodingChoice()->GetSelection(), 0);
            EXPECT_EQ(dialog->FindWindow(wxID_OK)->GetLabel(), "OK");
            dialog->encodingChoice()->SetSelection(1);
            dialog->EndModal(answer);
        });
        vantorel::markuptools::showShapefileOptions(nullptr, nullptr);
        EXPECT_EQ(preferences().hostEncoding, answer == wxID_OK);
    }
}

// The first package options dialog of the process opens at its fitted size,
// the minimum of the later ones, which open where the last one was left.
TEST_F(ExportOptionsTest, PackageOptionsKeepTheirPlace) {
    vantorel::markuptools::TwxOptionsDlg::forgetPlacement();
    const vantorel::markuptools::PackageFormLists lists;
    wxSize fitted;
    const wxRect left(40, 50, 0, 0);
    wxRect kept;
    {
        vantorel::markuptools::TwxOptionsDlg first(nullptr, lists);
        fitted = first.GetSize();
        first.SetSize(wxRect(left.GetPosition(), fitted + wxSize(60, 40)));
        kept = first.GetRect();
    }
    vantorel::markuptools::TwxOptionsDlg second(nullptr, lists);
    EXPECT_EQ(second.GetMinSize(), fitted);
    EXPECT_EQ(second.GetSize(), kept.GetSize());
    EXPECT_EQ(second.GetPosition(), kept.GetPosition());
}

// The format of a given target, from its extension in any letter case.
TEST(ExportFormatOfTarget, ExtensionsInAnyCase) {
    using vantorel::markuptools::exportFormatOfTarget;
    const std::vector<std::pair<const char*, int>> cases = {
        {"/a/b.kml", 0}, {"/a/b.KML", 0}, {"/a/b.shm", 1}, {"b.Twz", 2}, {"/a/b.twx", -1}, {"/a.twz/b", -1},
        {"noextension", -1}};
    for (const auto& [target, format] : cases)
        EXPECT_EQ(exportFormatOfTarget(String(target)), format) << target;
}

} // namespace
