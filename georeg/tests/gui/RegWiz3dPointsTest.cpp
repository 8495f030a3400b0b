// The 3-D registration wizard started by the registration points window's
// Add ("Wizard") over the point-select fixture's map, the way the geo module
// wires it: the registration it writes is loaded into the window, or not.
#include "georeg/RegWiz3d.h"
#include "georeg/RegWiz3dRegistration.h"
#include "georeg/RegistrationPointsDialog.h"
#include "georeg/rwSpecFile.h"
#include "georeg/rwSpecPts.h"
#include "georeg/tests/PointSelectFixture.h"

#include "plugin/UserPreferences.h"
#include "plugin/tests/support/WxTestSession.h"
#include "testsupport/Command.h"
#include "toolkit/files/DirectoryListing.h"

#include <unistd.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <string>

namespace georeg_test {
namespace {

namespace testing_ = vantorel::testing;
using georeg::RegistrationPointsDialog;
using georeg::RegWiz3d;

void press(wxWindow* button, wxWindowID id) {
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(button);
    button->ProcessWindowEvent(event);
}

// The folders named for this process below the temporary folder that hold
// an "xform.xml".
int leftTemporaryFiles() {
    const std::string prefix = "." + std::to_string(getpid()) + "-";
    int left = 0;
    for (const auto& entry : std::filesystem::directory_iterator(vantorel::toolkit::tempDirectory().c_str()))
        if (entry.path().filename().string().rfind(prefix, 0) == 0 &&
            std::filesystem::exists(entry.path() / "xform.xml"))
            ++left;
    return left;
}

class RegWiz3dPointsTest : public PointSelectTest {
protected:
    void SetUp() override {
        PointSelectTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(testing_::ensureWxStarted());
        vantorel::plugin::UserPreferences::instance().show3dWizard = true;
        dialog = new RegistrationPointsDialog(nullptr, "PROJECTED", true);
    }
    void TearDown() override {
        delete dialog;
        vantorel::plugin::UserPreferences::instance().show3dWizard = false;
        PointSelectTest::TearDown();
    }

    // Presses "Wizard"; once the wizard shows, the points page gets the
    // point (flipped or not) and the file page the path, then Finish; or
    // it is cancelled on its first page.
    void runWizard(const std::string& path, bool flip, bool cancel = false) {
        ASSERT_EQ(dialog->addButton()->GetLabel(), "Wizard");
        testing_::whenModalDialogShown([path, flip, cancel](wxDialog& shown) {
            auto& wizard = dynamic_cast<RegWiz3d&>(shown);
            wxWindow* next = wizard.FindWindow(wxID_FORWARD);
            if (cancel)
                return press(wizard.FindWindow(wxID_CANCEL), wxID_CANCEL);
            for (int page = 0; page < 5; ++page) {
                if (wizard.GetCurrentPage() == wizard.specPtsPage()) {
                    auto& points = *static_cast<georeg::rwSpecPts*>(wizard.specPtsPage());
                    const char* values[2][3] = {{"512000.5", "4650000.25", "120"}, {"1", "2", "3"}};
                    for (int row = 0; row < 2; ++row)
                        for (int axis = 0; axis < 3; ++axis)
                            points.box(row, axis)->SetValue(values[row][axis]);
                    points.flipCheck()->SetValue(flip);
                } else if (wizard.GetCurrentPage() == wizard.specFilePage()) {
                    static_cast<georeg::rwSpecFile*>(wizard.specFilePage())
                        ->pathBox()
                        ->SetValue(wxString::FromUTF8(path));
                }
                press(next, wxID_FORWARD);
            }
        });
        press(dialog->addButton(), dialog->addButton()->GetId());
    }

    void expectTheOnePoint() {
        ASSERT_EQ(dialog->rows().size(), 1u);
        const georeg::RegistrationPointRow& row = dialog->rows()[0];
        EXPECT_EQ(row.page[0], 1);
        EXPECT_EQ(row.page[1], 2);
        EXPECT_EQ(row.page[2], 3);
        EXPECT_EQ(georeg::readRegistrationPoint(row).x, 512000.5);
        EXPECT_EQ(georeg::readRegistrationPoint(row).y, 4650000.25);
        // One point is a whole 3-D registration.
        EXPECT_TRUE(dialog->okButton()->IsEnabled());
    }

    RegistrationPointsDialog* dialog = nullptr;
};

TEST_F(RegWiz3dPointsTest, WithoutANameTheTemporaryFileIsLoadedAndRemoved) {
    // Folders left by an earlier process with the same id are not the wizard's.
    const int before = leftTemporaryFiles();
    runWizard("", true);
    ASSERT_NO_FATAL_FAILURE(expectTheOnePoint());
    EXPECT_EQ(dialog->axisX(), "x");
    EXPECT_EQ(dialog->axisY(), "-z");
    EXPECT_EQ(dialog->axisZ(), "y");
    EXPECT_TRUE(answerer.boxes().empty());
    EXPECT_EQ(leftTemporaryFiles(), before);
}

TEST_F(RegWiz3dPointsTest, NamedXmlFileIsValidAndLoaded) {
    ASSERT_TRUE(testing_::toolAvailable("xmllint")) << testing_::missingTool("xmllint");
    const std::string path = folder().pathOf("frame-wizard.xml");
    runWizard(path, false);
    EXPECT_TRUE(testing_::runCommand("xmllint --noout " + testing_::shellQuoted(path)).ok());
    ASSERT_NO_FATAL_FAILURE(expectTheOnePoint());
    EXPECT_EQ(dialog->axisY(), "y");
    EXPECT_EQ(dialog->axisZ(), "z");
}

TEST_F(RegWiz3dPointsTest, NameNotEndingInXmlIsWrittenButNotLoaded) {
    const std::string path = folder().pathOf("frame-wizard.reg");
    std::filesystem::remove(path);
    runWizard(path, true);
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_TRUE(dialog->rows().empty());
    EXPECT_TRUE(answerer.boxes().empty());
}

TEST_F(RegWiz3dPointsTest, CancelledWizardKeepsThePointsAndSaysSo) {
    runWizard("", true);
    ASSERT_EQ(dialog->rows().size(), 1u);
    runWizard("", true, true);
    EXPECT_EQ(dialog->rows().size(), 1u);
    EXPECT_EQ(boxTexts(), std::vector<std::string>{georeg::kWizardCancelled});
    EXPECT_EQ(answerer.boxes().at(0).caption, "Cancelled");
}

} // namespace
} // namespace georeg_test
