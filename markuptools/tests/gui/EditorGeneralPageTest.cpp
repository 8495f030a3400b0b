// The markup editor's General and Attributes pages on a loaded editor: the
// texts and the Created and Modified lines (local times checked against
// date(1) under a zone with daylight saving), filling without marking the
// editor modified, the attribute rows (built-in values, own fields, forms
// with fields in name order and groups in display order), the "Last
// Modified By" row, raw stamps, and folding sections by their header rows.
#include "markuptools/editor/PinloreEditor.h"

#include "markuptools/tests/support/EditorFixture.h"
#include "testsupport/Command.h"
#include "testsupport/ScopedEnv.h"
#include "twx/Twixie.h"
#include "twx/TwxDataContainer.h"
#include "twx/TwxSchema.h"
#include "twx/TwxStore.h"
#include "twx/TwxUuid.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/grid.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace vt = vantorel::testing;
namespace editor_id = vantorel::markuptools::editor_id;
using vantorel::toolkit::String;
using vantorel::twx::Twixie;
using vantorel::twx::TwxDataValue;
using vantorel::twx::TwxRevision;
using vantorel::twx::TwxSchema;
using vantorel::twx::TwxSchemaData;
using vantorel::twx::TwxSchemaField;
using vantorel::twx::TwxUuid;

constexpr const char* kZone = "America/New_York";

// What date(1) shows for the time in the editor's format, in kZone.
std::string dateShows(const std::string& time) {
    const vt::CommandResult result =
        vt::runCommand("TZ=" + std::string(kZone) + " LC_ALL=C date -d " + vt::shellQuoted(time) +
                       " '+%m/%d/%Y %I:%M:%S %p'");
    EXPECT_TRUE(result.ok()) << time;
    std::string text = result.output;
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

std::string utf8(const wxString& text) { return text.utf8_string(); }

TwxSchemaField* field(const char* name, const char* displayName) {
    return new TwxSchemaField(String(name), TwxSchemaField::kString, String(displayName));
}

class EditorGeneralPageTest : public markuptools_test::EditorTest {
protected:
    void SetUp() override {
        env_.emplace();
        env_->set("TZ", kZone);
        tzset();
        EditorTest::SetUp();
    }
    void TearDown() override {
        EditorTest::TearDown();
        env_.reset();
        tzset();
    }

    vantorel::markuptools::PinloreEditor& ed() { return *editor(); }
    template <class T>
    T* control(int id) {
        return dynamic_cast<T*>(wxWindow::FindWindowById(id, editor()));
    }
    wxGrid& grid() { return *control<wxGrid>(editor_id::kAttributeGrid); }

    // A new markup annotation whose stored markup `prepare` shapes, loaded
    // into the editor.
    template <class Prepare>
    void loadPrepared(Prepare prepare) {
        const host::PDAnnot annot = addMarkupAt(0, 300, 200);
        Twixie* markup = storedMarkup(markupIdOf(host::pdAnnotCosObj(annot)));
        ASSERT_NE(markup, nullptr);
        prepare(*markup);
        ASSERT_TRUE(ed().loadAnnotation(annot));
    }

    // The General page's time line that starts with prefix, its wrapping
    // undone; empty when none does.
    std::string timeLine(const std::string& prefix) {
        auto* panel = control<wxPanel>(editor_id::kGeneralPanel);
        for (wxWindow* child : panel->GetChildren()) {
            auto* label = dynamic_cast<wxStaticText*>(child);
            if (!label)
                continue;
            std::string text = utf8(label->GetLabel());
            for (char& c : text)
                c = c == '\n' ? ' ' : c;
            if (text.rfind(prefix, 0) == 0)
                return text;
        }
        return std::string();
    }

    // The grid's rows: "# title" for a header row, "label = value" else.
    std::vector<std::string> rows() {
        std::vector<std::string> out;
        for (int row = 0; row < grid().GetNumberRows(); ++row) {
            if (grid().GetRowLabelValue(row) == "HRow")
                out.push_back("# " + utf8(grid().GetCellValue(row, 0)));
            else
                out.push_back(utf8(grid().GetCellValue(row, 0)) + " = " + utf8(grid().GetCellValue(row, 1)));
        }
        return out;
    }
    // The value of the first value row with that label; none without one.
    std::optional<std::string> valueOf(const std::string& label) {
        for (int row = 0; row < grid().GetNumberRows(); ++row) {
            if (grid().GetRowLabelValue(row) != "HRow" && utf8(grid().GetCellValue(row, 0)) == label)
                return utf8(grid().GetCellValue(row, 1));
        }
        return std::nullopt;
    }
    std::vector<int> heights() {
        std::vector<int> out;
        for (int row = 0; row < grid().GetNumberRows(); ++row)
            out.push_back(grid().GetRowSize(row));
        return out;
    }
    // A left click on a cell of the row, as the grid raises it.
    void clickRow(int row) {
        wxGridEvent event(grid().GetId(), wxEVT_GRID_CELL_LEFT_CLICK, &grid(), row, 0);
        grid().GetEventHandler()->ProcessEvent(event);
    }

    // A form "Inspection" whose fields are defined against name order, with
    // display names that sort the other way, and whose groups' ids and names
    // run against their display order; an empty form.
    void addForms() {
        TwxSchema* form = store().createSchema("#inspection", "", true);
        form->name = "Inspection";
        form->addField(field("b", "Bee &amp; co"));
        form->addField(field("a", "Zed a"));
        auto* late = new TwxSchema("#aa-second");
        late->name = "A group";
        late->displayOrder = 2;
        late->addField(field("y", "Ex y"));
        late->addField(field("x", "Why x"));
        form->setGroup(late);
        auto* early = new TwxSchema("#zz-first");
        early->name = "Z group";
        early->displayOrder = 1;
        early->addField(field("q", "Queue"));
        form->setGroup(early);
        TwxSchema* empty = store().createSchema("#empty", "", true);
        empty->name = "Empty";
    }

    std::optional<vt::ScopedEnv> env_;
};

TEST_F(EditorGeneralPageTest, GeneralPageShowsTextsAndLocalTimesWithoutMarkingModified) {
    ASSERT_TRUE(vt::toolAvailable("date")) << vt::missingTool("date");
    ASSERT_NO_FATAL_FAILURE(loadPrepared([](Twixie& markup) {
        markup.setName("Well 7");
        markup.setSnippet("Pump \xC3\xA9tude");
        markup.setDescription("first line\nsecond line");
        markup.setTimestamp("2023-02-15T10:30:00Z");
        markup.clearRevisions();
        markup.addRevision(TwxRevision(TwxUuid(), "2023-07-04T23:59:59Z", "bob"));
    }));
    EXPECT_EQ(utf8(control<wxTextCtrl>(editor_id::kNameText)->GetValue()), "Well 7");
    EXPECT_EQ(utf8(control<wxTextCtrl>(editor_id::kSubjectText)->GetValue()), "Pump \xC3\xA9tude");
    EXPECT_EQ(utf8(control<wxTextCtrl>(editor_id::kNotesText)->GetValue()), "first line\nsecond line");
    EXPECT_EQ(timeLine("Created: "), "Created: " + dateShows("2023-02-15T10:30:00Z"));
    EXPECT_EQ(timeLine("Modified: "), "Modified: " + dateShows("2023-07-04T23:59:59Z"));
    EXPECT_FALSE(ed().isModified());
    EXPECT_FALSE(control<wxButton>(editor_id::kApplyButton)->IsEnabled());

    control<wxTextCtrl>(editor_id::kNotesText)->AppendText(" typed");
    EXPECT_TRUE(ed().isModified());
    EXPECT_TRUE(control<wxButton>(editor_id::kApplyButton)->IsEnabled());
}

TEST_F(EditorGeneralPageTest, AttributesListBuiltInValuesOwnFieldsAndFormsInTheirOrder) {
    ASSERT_TRUE(vt::toolAvailable("date")) << vt::missingTool("date");
    addForms();
    ASSERT_NO_FATAL_FAILURE(loadPrepared([](Twixie& markup) {
        markup.setTimestamp("2023-02-15T10:30:00Z");
        markup.setUser("carol");
        markup.clearRevisions();
        markup.addRevision(TwxRevision(TwxUuid(), "2023-07-04T23:59:59Z", "dave"));
        // Own fields in their schema's order, not by name.
        markup.addProperty(TwxSchemaField(String("zeta"), TwxSchemaField::kString, String("Zeta &lt;own&gt;")), "z1");
        markup.addProperty(TwxSchemaField(String("alpha"), TwxSchemaField::kString, String("Alpha")), "a1");
        TwxSchemaData* inspection = markup.addSchemaData("#inspection");
        ASSERT_NE(inspection, nullptr);
        EXPECT_TRUE(inspection->setValue({0, "value a"}, "a"));
        EXPECT_TRUE(inspection->setValue({0, "value b"}, "b"));
        EXPECT_TRUE(inspection->setGroupValue("zz-first", "q", {0, "value q"}));
        EXPECT_TRUE(inspection->setGroupValue("aa-second", "x", {0, "value x"}));
        ASSERT_NE(markup.addSchemaData("#empty"), nullptr);
    }));
    const std::vector<std::string> expected = {
        "# Pinlore",
        "Created = " + dateShows("2023-02-15T10:30:00Z"),
        "Modified = " + dateShows("2023-07-04T23:59:59Z"),
        "Creator = carol",
        "Last Modified By = dave",
        "Zeta <own> = z1",
        "Alpha = a1",
        "# Inspection",
        "Zed a = value a",
        "Bee & co = value b",
        "Queue = value q",
        "Why x = value x",
        "Ex y = ",
        "# Empty",
    };
    // The markup's built-in record ("Pinlore") shows no section of its own.
    EXPECT_EQ(rows(), expected);
    EXPECT_FALSE(grid().IsEditable());
}

TEST_F(EditorGeneralPageTest, LastModifiedByNeedsARevisionWithAUser) {
    struct Case {
        std::vector<std::pair<const char*, const char*>> revisions;
        std::optional<std::string> shown;
    };
    const std::vector<Case> cases = {
        {{}, std::nullopt},
        {{{"2023-01-01T00:00:00Z", "bob"}, {"2023-02-01T00:00:00Z", ""}}, std::nullopt},
        {{{"2023-01-01T00:00:00Z", ""}, {"2023-02-01T00:00:00Z", "erin"}}, "erin"},
    };
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(loadPrepared([&](Twixie& markup) {
            markup.clearRevisions();
            for (const auto& [stamp, user] : c.revisions)
                markup.addRevision(TwxRevision(TwxUuid(), stamp, user));
        }));
        EXPECT_EQ(valueOf("Last Modified By"), c.shown) << c.revisions.size() << " revisions";
    }
}

TEST_F(EditorGeneralPageTest, StampsThatAreNoTwentyCharacterUtcTextShowRaw) {
    ASSERT_NO_FATAL_FAILURE(loadPrepared([](Twixie& markup) {
        markup.setTimestamp("2023-02-15T10:30:00");
        markup.clearRevisions();
        markup.addRevision(TwxRevision(TwxUuid(), "2023-02-16T10:30:00.250Z", "bob"));
    }));
    EXPECT_EQ(valueOf("Created"), std::optional<std::string>("2023-02-15T10:30:00"));
    EXPECT_EQ(valueOf("Modified"), std::optional<std::string>("2023-02-16T10:30:00.250Z"));
}

TEST_F(EditorGeneralPageTest, ATimeBefore1970LeavesTheCreatedLineAsItWas) {
    ASSERT_TRUE(vt::toolAvailable("date")) << vt::missingTool("date");
    // The fixture's markup was created at 2024-01-10T10:00:00Z.
    const std::string before = "Created: " + dateShows("2024-01-10T10:00:00Z");
    ASSERT_EQ(timeLine("Created: "), before);
    ASSERT_NO_FATAL_FAILURE(loadPrepared([](Twixie& markup) { markup.setTimestamp("1969-12-31T23:59:59Z"); }));
    EXPECT_EQ(timeLine("Created: "), before);
    EXPECT_EQ(valueOf("Created"), std::optional<std::string>(dateShows("1969-12-31T23:59:59Z")));
}

TEST_F(EditorGeneralPageTest, HeaderRowsFoldAndUnfoldTheirSectionsOnly) {
    addForms();
    ASSERT_NO_FATAL_FAILURE(loadPrepared([](Twixie& markup) {
        markup.clearRevisions();
        ASSERT_NE(markup.addSchemaData("#inspection"), nullptr);
        ASSERT_NE(markup.addSchemaData("#empty"), nullptr);
    }));
    const std::vector<std::string> shown = rows();
    const auto at = [&](const std::string& row) { return int(std::find(shown.begin(), shown.end(), row) - shown.begin()); };
    const int pinlore = at("# Pinlore"), inspection = at("# Inspection"), empty = at("# Empty");
    ASSERT_LT(inspection, int(shown.size()));
    ASSERT_EQ(empty, int(shown.size()) - 1) << "the empty form's section comes last";
    const int normal = grid().GetDefaultRowSize();
    const std::vector<int> unfolded = heights();
    EXPECT_EQ(unfolded[pinlore], int(normal * 1.1));
    EXPECT_EQ(unfolded[inspection + 1], normal);

    clickRow(inspection);
    std::vector<int> folded = unfolded;
    for (int row = inspection + 1; row < int(shown.size()) && shown[row].rfind("# ", 0) != 0; ++row)
        folded[row] = 0;
    ASSERT_NE(folded, unfolded);
    EXPECT_EQ(heights(), folded);

    clickRow(inspection + 1);  // a value row (folded away): nothing happens
    clickRow(empty);           // a header with nothing below it
    EXPECT_EQ(heights(), folded);
    clickRow(pinlore + 1);  // a value row in view
    EXPECT_EQ(heights(), folded);

    clickRow(inspection);
    EXPECT_EQ(heights(), unfolded);

    clickRow(pinlore);
    clickRow(inspection);
    ed().fillAttributesPage();  // a refill unfolds every section
    EXPECT_EQ(heights(), unfolded);
}

} // namespace
