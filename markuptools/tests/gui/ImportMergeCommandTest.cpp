// The import command's merge of one imported file into the front document
// (the GDAL-made UTM map, page (x, y) = UTM 33 N (500000 + 10 x,
// 5000000 + 10 y)) through the options dialog, answered as a user would.
#include "host/AVDoc.h"
#include "host/PDDoc.h"
#include "markuptools/editor/FormsLibrary.h"
#include "markuptools/exchange/ImportAnnotations.h"
#include "markuptools/exchange/ImportAnnotationsDlg.h"
#include "markuptools/filter/PinloreFilter.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "pdfgeo/PdflGeoPage.h"
#include "platform/dialogs/RecordingAnswerer.h"
#include "plugin/notification/PluginNotifications.h"
#include "plugin/tests/NotificationsFixture.h"
#include "plugin/tests/support/WxTestSession.h"
#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwixieProvider.h"
#include "twx/TwxConverter.h"
#include "twx/TwxGeometry.h"
#include "twx/TwxSchema.h"
#include "twx/TwxStore.h"

#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/statbox.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace twx = vantorel::twx;
namespace mt = vantorel::markuptools;
using vantorel::toolkit::String;

// Merges a generated TWX file into a private copy of the map, once per test, and counts what
// arrived. SetUp opens the copy, takes the document's own markup store and the coordinate system
// of its first mapframe, and writes the import file last because the file is built from that text.
// mergeWith loads the file into a second store, hands it to the command and ends the options
// dialog with the result under test. The tests then compare the page's annotations, the markups in
// the document's store and the list of local forms.
class ImportMergeCommandTest : public plugin_test::NotificationsTest {
protected:
    void SetUp() override {
        NotificationsTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(vantorel::testing::ensureWxStarted());
        // The counter is static because gtest builds a new fixture object for each test, so one
        // round uses registry-1 and command-1.pdf and the next registry-2 and command-2.pdf. The
        // cancel test expects no local forms, which a registry folder shared with the OK test
        // could spoil.
        env_.set("VANTOREL_REGISTRY_DIR", folder().pathOf("registry-" + std::to_string(++rounds_)));
        vantorel::orvanta::PinloreFiltering::PinloreFilterFactory::instance();
        const std::string copy = folder().pathOf("command-" + std::to_string(rounds_) + ".pdf");
        std::filesystem::copy_file(mapPath(), copy, std::filesystem::copy_options::overwrite_existing);
        view_ = openMap(copy);
        ASSERT_TRUE(view_);
        auto* geoDoc = vantorel::libacro::AVDocManager::instance().geoDocForAVDoc(view_);
        ASSERT_NE(geoDoc, nullptr);
        store_ = static_cast<twx::TwxStore*>(geoDoc->properties().find(String(plotwise::notification::kStoreKey)));
        ASSERT_NE(store_, nullptr);
        wkt_ = geoDoc->page(0)->mapframe(0).coordSys().toWkt();
        page_ = host::pdDocAcquirePage(host::avDocGetPDDoc(view_), 0);
        ASSERT_NO_FATAL_FAILURE(writeImportFile());
    }
    void TearDown() override {
        // gtest runs TearDown even after a fatal failure in SetUp, so the page may never have been
        // acquired.
        if (page_)
            host::pdPageRelease(page_);
        NotificationsTest::TearDown();
    }

    // A TWX file with the form "survey" and two markups well inside the map.
    void writeImportFile() {
        twx::TwxStore store;
        store.setCoordSys(wkt_);
        twx::TwxSchema form{String("survey")};
        form.addField(new twx::TwxSchemaField(twx::TwxSchemaField::kString, String("state")));
        store.addSchema(form, false);
        int n = 0;
        for (const auto& [x, y] : {std::pair{150.0, 120.0}, std::pair{420.5, 260.25}}) {
            twx::Twixie* markup = twx::Twixie::create(&store, true);
            markup->setName(String(("point " + std::to_string(++n)).c_str()));
            // Inverts the map's scale: page (150, 120) becomes easting 501500 and northing
            // 5001200, and (420.5, 260.25) becomes 504205 and 5002602.5.
            markup->setGeometry(new twx::TwxPoint(500000 + 10 * x, 5000000 + 10 * y));
            markup->setCoordSysText(wkt_);
            // Ties the markup to the form by name, so this text has to match the schema added
            // above.
            markup->addSchemaData(String("survey"));
            store.provider().getOrCreateCollection(String("file"))->append(markup);
        }
        path_ = folder().pathOf("import-" + std::to_string(rounds_) + ".twx");
        auto options = twx::TwxExporter::Opts::forTarget("twx", String(path_.c_str()),
                                                         vantorel::toolkit::Path(path_.c_str()));
        store.exportWith(options);
    }
    // Runs the merge of the file with the options dialog ended by result.
    void mergeWith(mt::ImportAnnotations& command, int result) {
        auto imported = std::make_unique<twx::TwxStore>();
        String error;
        ASSERT_TRUE(twx::loadStoreFile(String(path_.c_str()), *imported, error)) << error.toStdString();
        // The command owns the store from here on and the local pointer is null, which is why the
        // merge below asks the command for the store again.
        command.setImportedStore(std::move(imported));
        command.setCoordSysText(wkt_);
        // Has to be registered before the merge starts, because the modal dialog holds up
        // mergeImportedStore until something ends it. The label is read here, while the dialog is
        // still open.
        vantorel::testing::whenModalDialogShown([&](wxDialog& shown) {
            label_ = command.optionsDialog()->fileNameBox()->GetLabel().utf8_string();
            shown.EndModal(result);
        });
        command.mergeImportedStore(String(path_.c_str()), page_, *command.importedStore());
    }
    int annotations() const { return host::pdPageAnnotCount(page_); }
    // The collection returned is the caller's to delete, hence the temporary unique_ptr around it.
    uint32_t markups() const { return std::unique_ptr<twx::TwixieCollection>(store_->getAllTwixies())->count(); }

    vantorel::testing::ScopedEnv env_;
    host::AVDoc view_;
    host::PDPage page_;
    // Borrowed from the document's properties; the fixture never deletes it.
    twx::TwxStore* store_ = nullptr;
    String wkt_;
    std::string path_;
    std::string label_;
    platform::RecordingAnswerer answers_;
    static inline int rounds_ = 0;
};

TEST_F(ImportMergeCommandTest, OkWritesEveryIncludedMarkupAndFilesTheFormsLocally) {
    platform::ScopedAnswerer scoped(answers_);
    {
        // The inner scope destroys the command before the page and store are counted, so the
        // results have to outlive it.
        mt::ImportAnnotations command;
        mergeWith(command, wxID_OK);
        EXPECT_EQ(command.fileName().toStdString(), std::filesystem::path(path_).filename().string());
        EXPECT_EQ(command.includedCount(), 2);
    }
    EXPECT_EQ(label_, std::filesystem::path(path_).filename().string());
    EXPECT_EQ(annotations(), 2);
    EXPECT_EQ(markups(), 2u);
    EXPECT_TRUE(answers_.boxes().empty());
    vantorel::toolkit::StringVec local;
    String error;
    ASSERT_TRUE(twx::addLocalFormsToList(local, error)) << error.toStdString();
    ASSERT_EQ(local.count(), 1u);
    EXPECT_EQ(local[0].toStdString(), "survey");
}

TEST_F(ImportMergeCommandTest, CancelledOptionsChangeNothing) {
    platform::ScopedAnswerer scoped(answers_);
    {
        mt::ImportAnnotations command;
        mergeWith(command, wxID_CANCEL);
    }
    EXPECT_EQ(annotations(), 0);
    EXPECT_EQ(markups(), 0u);
    vantorel::toolkit::StringVec local;
    String error;
    // The list is judged by its count alone: one form after OK, none after Cancel.
    twx::addLocalFormsToList(local, error);
    EXPECT_EQ(local.count(), 0u);
}

} // namespace
