// The markup editor window on host page views of the markups map: clicks
// that open it, the question about pending edits, Apply, OK, Cancel and the
// close box, annotations without a markup id, a document in a web browser,
// the editor's end with its document, reloads, and the highlight cross.
#include "markuptools/editor/PinloreEditor.h"

#include "host/Cos.h"
#include "host/Driver.h"
#include "host/Fixed.h"
#include "markuptools/tests/support/EditorFixture.h"
#include "plugin/ShellServices.h"
#include "testsupport/Command.h"
#include "testsupport/PdfAnnotations.h"
#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwixieProvider.h"
#include "twx/TwxStore.h"
#include "twx/TwxUuid.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include <map>
#include <string>

namespace {

using vantorel::markuptools::PinloreEditor;
using vantorel::toolkit::String;
namespace editor_id = vantorel::markuptools::editor_id;

// Drives the editor with host clicks, button events and field text, then compares its window, its
// working copy, the annotation's dictionary and the document's store. Loading an annotation fills
// the working copy; Apply, or a Yes to the question about pending edits, carries it back to the
// annotation and the store. The fixture starts with the markup at (100, 100) already loaded, so
// tests about opening the editor drop it first. An answer must be queued before the click that
// raises the question, because the box is answered while that click is being handled.
class PinloreEditorTest : public markuptools_test::EditorTest {
protected:
    // A click of the Hand tool on the middle of a 40-point annotation.
    void clickAt(double left, double bottom) {
        const host::AVDevPoint at = centreOf(left, bottom);
        host::driver::click(view(), at.x, at.y);
    }
    // A press of one of the editor's buttons, as wx delivers it.
    void press(int id) {
        // The search is limited to the editor's children, so a button with the same id in another
        // window is not found.
        auto* button = wxDynamicCast(wxWindow::FindWindowById(id, editor()), wxButton);
        ASSERT_NE(button, nullptr) << id;
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetEventObject(button);
        // The event is handled before this call returns, so a test can check the outcome on its
        // next line. As a command event it travels up from the button to its parent windows.
        button->GetEventHandler()->ProcessEvent(event);
    }
    // Text typed into the General page's field of that id (the editor
    // hears of it as of a user's typing).
    void typeInto(int id, const std::string& text) {
        auto* field = wxDynamicCast(wxWindow::FindWindowById(id, editor()), wxTextCtrl);
        ASSERT_NE(field, nullptr) << id;
        // SetValue sends wxEVT_TEXT, which ChangeValue would not; without that event the editor
        // would not learn of the edit.
        field->SetValue(wxString::FromUTF8(text));
    }
    std::string workingId() const { return editor()->workingCopy()->getId().toText().toStdString(); }
    // Sums over the collections of the provider, so a markup added to an unexpected collection
    // still changes the count.
    std::size_t storedMarkups() const {
        std::size_t count = 0;
        for (const vantorel::twx::TwixieCollection* collection : currentStore().provider().collections())
            count += collection->count();
        return count;
    }
    // Every entry of the annotation's dictionary: strings by their text,
    // other kinds by their kind's number.
    static std::map<std::string, std::string> entries(host::PDAnnot annot) {
        // Comparing two of these maps finds added, removed and retyped entries and changed
        // strings. A number or array that keeps its kind compares equal whatever its value.
        std::map<std::string, std::string> out;
        host::cosDictEnum(host::pdAnnotCosObj(annot), [&](host::Atom key, host::CosObj value) {
            out[host::atomToString(key)] = host::cosType(value) == host::CosType::String
                                               ? host::cosStringValue(value)
                                               : "kind " + std::to_string(int(host::cosType(value)));
            return true;
        });
        return out;
    }
    static std::string utcPdfNow() {
        // The text has a fixed width and runs from year down to second, so comparing two of them
        // as strings compares them in time.
        const vantorel::testing::CommandResult now = vantorel::testing::runCommand("date -u +D:%Y%m%d%H%M%SZ");
        EXPECT_TRUE(now.ok()) << now.output;
        // Cuts the newline that date prints; left in, it would make the text sort after an equal
        // time written without it.
        return now.output.substr(0, now.output.find('\n'));
    }
};

TEST_F(PinloreEditorTest, OnlyASingleClickOnAMarkupAnnotationOpensTheEditor) {
    // The fixture's editor would hide the result: only with none existing does a null editor show
    // that a click made nothing.
    dropEditor();
    const host::AVDevPoint markup = centreOf(100, 100);
    // The second click of a double click, alone: nothing is made.
    EXPECT_FALSE(PinloreEditor::onPageViewClick(pageView(), markup.x, markup.y, 0, 2, nullptr));
    EXPECT_EQ(editor(), nullptr);
    // Clicks beside every annotation and on a plain annotation make none.
    const host::PDAnnot plain = addPlain(0);
    // Moved away from the markup at (100, 100), so that a click can hit one annotation without
    // touching the other.
    setRect(plain, 300, 200);
    clickAt(300, 200);
    host::driver::click(view(), 20, 20);
    EXPECT_EQ(editor(), nullptr);

    // A double click: its first click opens the editor, the second leaves
    // it as it is, and the host's tool gets both.
    EXPECT_FALSE(host::driver::doubleClick(view(), markup.x, markup.y));
    // Kept so that the end of the test can tell the same window shown again from a newly made one.
    PinloreEditor* opened = editor();
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(opened->IsShown());
    EXPECT_TRUE(opened->isEditable());
    EXPECT_EQ(workingId(), loadedId());

    // A click on the plain annotation hides it; the next markup click shows
    // the same editor again.
    clickAt(300, 200);
    EXPECT_FALSE(opened->IsShown());
    clickAt(100, 100);
    EXPECT_EQ(editor(), opened);
    EXPECT_TRUE(opened->IsShown());
    EXPECT_TRUE(answerer().boxes().empty());
}

TEST_F(PinloreEditorTest, PendingEditsAskOnceAndNoLeavesTheOtherAnnotationUnloaded) {
    const host::PDAnnot second = addMarkupAt(0, 300, 100, "Second");
    clickAt(100, 100);
    // Sets only the flag and leaves the texts alone, which is enough to raise the question.
    editor()->setModified(true);
    answerer().queueBoxAnswer(platform::BoxAnswer::No);
    clickAt(300, 100);
    ASSERT_EQ(answerer().boxes().size(), 1u);
    const platform::MessageBoxRequest& box = answerer().boxes()[0];
    EXPECT_EQ(box.caption, "Confirm");
    EXPECT_EQ(box.text, "Would you like to apply changes?");
    EXPECT_EQ(box.buttons, platform::BoxButtons::YesNo);
    EXPECT_EQ(box.icon, platform::BoxIcon::Question);
    EXPECT_EQ(box.parent, nullptr);
    // No hides the editor and clears the flag, but the working copy still belongs to the first
    // annotation. With the flag cleared, the same click repeated below loads the second one
    // without a box.
    EXPECT_FALSE(editor()->IsShown());
    EXPECT_FALSE(editor()->isModified());
    EXPECT_EQ(workingId(), loadedId());

    // The next click loads it without asking.
    clickAt(300, 100);
    EXPECT_EQ(answerer().boxes().size(), 1u);
    EXPECT_TRUE(editor()->IsShown());
    EXPECT_EQ(workingId(), markupIdOf(host::pdAnnotCosObj(second)));
}

TEST_F(PinloreEditorTest, YesAppliesThePendingEditsToTheFirstAnnotationBeforeLoadingTheSecond) {
    const host::PDAnnot second = addMarkupAt(0, 300, 100, "Second");
    clickAt(100, 100);
    // Typing raises the modified flag through the field's event, so setModified is not needed
    // here.
    typeInto(editor_id::kSubjectText, "Pending subject");
    ASSERT_TRUE(editor()->isModified());
    answerer().queueBoxAnswer(platform::BoxAnswer::Yes);
    clickAt(300, 100);
    EXPECT_EQ(answerer().boxes().size(), 1u);
    // The edit must reach the annotation it was typed for. If the second annotation were loaded
    // before the edits were applied, the text would be lost or end up in the wrong place, which
    // the check of the second annotation's subject would reveal.
    EXPECT_EQ(entryText(loadedAnnot(), "Subj"), "Pending subject");
    EXPECT_EQ(storedMarkup(loadedId())->getSnippet().toStdString(), "Pending subject");
    EXPECT_EQ(entryText(second, "Subj"), "Second");
    EXPECT_EQ(workingId(), markupIdOf(host::pdAnnotCosObj(second)));
    EXPECT_FALSE(editor()->isModified());
}

TEST_F(PinloreEditorTest, TheCloseBoxKeepsTheEditsAndCancelDropsThem) {
    addMarkupAt(0, 300, 100, "Second");
    clickAt(100, 100);
    editor()->setModified(true);
    editor()->Close();
    ASSERT_NE(editor(), nullptr) << "the close box does not destroy the editor";
    EXPECT_FALSE(editor()->IsShown());
    // Closing hides the window and leaves the flag set, so the edits are still pending and the
    // next click on another annotation has to ask.
    EXPECT_TRUE(editor()->isModified());
    answerer().queueBoxAnswer(platform::BoxAnswer::No);
    clickAt(300, 100);
    EXPECT_EQ(answerer().boxes().size(), 1u);

    // The No above cleared the flag, so this click loads the first annotation without a question
    // and the Cancel half starts afresh.
    clickAt(100, 100);
    editor()->setModified(true);
    press(editor_id::kCancelButton);
    EXPECT_FALSE(editor()->IsShown());
    EXPECT_FALSE(editor()->isModified());
    clickAt(300, 100);
    // Still the one box from the first half. No second answer is queued, because Cancel cleared
    // the flag before this click.
    EXPECT_EQ(answerer().boxes().size(), 1u) << "Cancel leaves nothing to ask about";
    EXPECT_TRUE(editor()->IsShown());
}

// The store gains no empty markup when OK finds nothing to write, however
// the markup came to be unstored.
TEST_F(PinloreEditorTest, AnAnnotationWithoutAnIdGetsOneAndOkWithoutChangesStoresNothing) {
    // Two ways of being unstored: this annotation carries no markup id, while the next one names
    // an id that the store does not hold.
    const host::PDAnnot unlinked = addUnlinkedMarkupAt(0, 300, 200);
    const host::PDAnnot unknown = addUnknownMarkup(0);
    setRect(unknown, 450, 200);
    // Placing the annotations must leave the document unchanged, otherwise the later checks of the
    // same flag would say nothing about the editor.
    ASSERT_FALSE(needsSave());
    const std::size_t markups = storedMarkups();

    clickAt(300, 200);
    ASSERT_TRUE(editor()->IsShown());
    // Read from the annotation after the click: opening the editor has already written a fresh id
    // into its dictionary, and the working copy must carry that same id.
    const std::string madeId = markupIdOf(host::pdAnnotCosObj(unlinked));
    EXPECT_FALSE(madeId.empty());
    EXPECT_EQ(workingId(), madeId);
    EXPECT_FALSE(needsSave()) << "opening the editor does not mark the document changed";
    press(editor_id::kOkButton);
    EXPECT_FALSE(editor()->IsShown());

    clickAt(450, 200);
    // Passing the annotation's text through TwxUuid puts it in the form that workingId returns, so
    // a mere difference in spelling does not fail the check.
    EXPECT_EQ(workingId(), vantorel::twx::TwxUuid::fromText(String(markupIdOf(host::pdAnnotCosObj(unknown))))
                               .toText()
                               .toStdString())
        << "the named id is kept";
    press(editor_id::kOkButton);

    // Counted after both OK presses, so neither the made id nor the unknown one may have brought a
    // markup into the store.
    EXPECT_EQ(storedMarkups(), markups);
    EXPECT_FALSE(storeHolds(madeId));
    // No modification date either: OK without edits does not count as a change to the annotation.
    EXPECT_EQ(entryText(unlinked, "M"), "");
    EXPECT_FALSE(needsSave());
}

TEST_F(PinloreEditorTest, OkWithoutChangesLeavesTheStoreAndTheSavedFileAsTheyWere) {
    // The two files are written by the same call, one before and one after OK, so a difference
    // between their annotations points to the editor.
    const std::string before = folder().pathOf("ok-before.pdf");
    const std::string after = folder().pathOf("ok-after.pdf");
    host::driver::saveAs(view(), before);
    clickAt(100, 100);
    ASSERT_NE(editor(), nullptr);
    ASSERT_TRUE(editor()->IsShown());
    const std::size_t markups = storedMarkups();
    const std::string revisions = std::to_string(storedMarkup(loadedId())->revisions().count());
    press(editor_id::kOkButton);
    EXPECT_EQ(storedMarkups(), markups);
    // The count of markups alone would miss a new revision added to the existing markup, so the
    // revisions are compared too.
    EXPECT_EQ(std::to_string(storedMarkup(loadedId())->revisions().count()), revisions);
    host::driver::saveAs(view(), after);

    const vantorel::testing::PdfAnnotations was = vantorel::testing::pdfAnnotations(before);
    const vantorel::testing::PdfAnnotations is = vantorel::testing::pdfAnnotations(after);
    ASSERT_TRUE(was.run.ok()) << was.run.output;
    ASSERT_TRUE(is.run.ok()) << is.run.output;
    // Makes sure there is something to compare; two empty lists would also be equal.
    ASSERT_EQ(was.annotations.size(), 1u);
    EXPECT_EQ(is.annotations, was.annotations);
}

TEST_F(PinloreEditorTest, ApplyWritesSubjectNotesAndDateIntoTheAnnotationAndOneRevision) {
    // Taken before any typing, as the baseline for what Apply must leave alone.
    const std::map<std::string, std::string> was = entries(loadedAnnot());
    const std::size_t revisions = storedMarkup(loadedId())->revisions().count();
    typeInto(editor_id::kSubjectText, "New subject");
    typeInto(editor_id::kNotesText, "New notes");
    ASSERT_TRUE(editor()->isModified());
    // Read just before and just after the press, so the date written must lie between the two,
    // both ends included. This holds without fixing the clock, even if a second passes in between.
    const std::string earliest = utcPdfNow();
    press(editor_id::kApplyButton);
    const std::string latest = utcPdfNow();

    std::map<std::string, std::string> is = entries(loadedAnnot());
    // A missing entry reads as an empty string, which sorts before the earliest time and so fails
    // the next check.
    const std::string date = is["M"];
    EXPECT_GE(date, earliest);
    EXPECT_LE(date, latest);
    EXPECT_EQ(is["Subj"], "New subject");
    EXPECT_EQ(is["Contents"], "New notes");
    for (const char* written : {"Subj", "Contents", "M"})
        is.erase(written);
    // The markup filter, told to admit the user's own markups, applies
    // itself to the page again: "F", before and after, is the filter's.
    is.erase("F");
    // The same keys are erased from both sides. Erasing one that is absent does nothing, so an
    // annotation that had no date before Apply needs no special case.
    std::map<std::string, std::string> rest = was;
    for (const char* written : {"Subj", "Contents", "M", "F"})
        rest.erase(written);
    EXPECT_EQ(is, rest) << "nothing else of the annotation changes";

    const vantorel::twx::Twixie* stored = storedMarkup(loadedId());
    EXPECT_EQ(stored->getSnippet().toStdString(), "New subject");
    EXPECT_EQ(stored->getDescription().toStdString(), "New notes");
    // Subject and notes were both typed before the one press, and together they make a single
    // revision.
    EXPECT_EQ(stored->revisions().count(), revisions + 1);
    EXPECT_FALSE(editor()->isModified());
}

TEST_F(PinloreEditorTest, TheOwnerGoesAwayWithTheDocumentWhenItIsSaved) {
    clickAt(100, 100);
    // A weak reference turns null when the window is destroyed; a plain pointer would dangle and
    // could not be tested after the save.
    wxWeakRef<PinloreEditor> opened(editor());
    ASSERT_TRUE(opened);
    typeInto(editor_id::kSubjectText, "Dropped");
    ASSERT_TRUE(opened->isModified());
    host::driver::save(view());
    EXPECT_FALSE(opened) << "a save destroys the editor";
    EXPECT_TRUE(answerer().boxes().empty()) << "without asking about the edits";
    EXPECT_EQ(editor(), nullptr);
    // The pending text is dropped and not applied on the way out, so the annotation keeps the
    // subject it had.
    EXPECT_EQ(entryText(loadedAnnot(), "Subj"), "Old subject");
}

TEST_F(PinloreEditorTest, ItReloadsWhenTheEditedAnnotationOrThePreferencesChange) {
    const host::PDAnnot other = addMarkupAt(0, 300, 100);
    // Writes into the working copy behind the fields' backs, so no text event is sent. A reload
    // shows when the snippet goes back to "Old subject", and its absence when "Unsaved" remains.
    const auto dirty = [&] { editor()->workingCopy()->setSnippet(String("Unsaved")); };
    const auto snippet = [&] { return editor()->workingCopy()->getSnippet().toStdString(); };

    dirty();
    // The notification is sent by hand and no entry has changed, so this tests only how the editor
    // picks out its own annotation.
    host::pdAnnotNotifyDidChange(other, host::atomFromString("Subj"));
    EXPECT_EQ(snippet(), "Unsaved") << "another annotation's change";
    host::pdAnnotNotifyDidChange(loadedAnnot(), host::atomFromString("Subj"));
    EXPECT_EQ(snippet(), "Old subject");

    dirty();
    // A change of preferences names no annotation, so the editor reloads the one it already has.
    vantorel::plugin::ShellServices::instance().markupEditorPreferencesChanged(editor());
    EXPECT_EQ(snippet(), "Old subject");
    EXPECT_TRUE(answerer().boxes().empty());
}

TEST_F(PinloreEditorTest, TheHighlightIsABlackCrossOfTwo40UnitStrokesDrawnWithTheView) {
    // Red, so that a return to the old colour can be told from the black of the cross.
    host::avPageViewSetColor(pageView(), host::AVColor{host::FixedOne, 0, 0});
    // Cleared after the red is set, so the SetColor records read below come from drawing the cross
    // and not from this preparation.
    host::avPageViewClearDrawLog(pageView());
    editor()->setHighlightPoint(host::FixedPoint{host::fixedFromInt(200), host::fixedFromInt(150)});

    std::vector<host::DrawRecord> strokes;
    std::vector<host::AVColor> colours;
    for (const host::DrawRecord& record : host::avPageViewDrawLog(pageView())) {
        if (record.kind == host::DrawKind::Polygon)
            strokes.push_back(record);
        if (record.kind == host::DrawKind::SetColor)
            colours.push_back(record.color);
    }
    // Page (200, 150) is device (200, 250).
    ASSERT_EQ(strokes.size(), 2u);
    // Each stroke reaches 20 units to either side of the centre (200, 250): across from x 180 to
    // 220, then from y 230 to 270.
    EXPECT_EQ(strokes[0].points, (std::vector<host::AVDevPoint>{{180, 250}, {220, 250}}));
    EXPECT_EQ(strokes[1].points, (std::vector<host::AVDevPoint>{{200, 230}, {200, 270}}));
    for (const host::DrawRecord& stroke : strokes) {
        EXPECT_FALSE(stroke.inverted);
        EXPECT_EQ(stroke.color, host::AVColor{});
    }
    EXPECT_EQ(colours.back(), (host::AVColor{host::FixedOne, 0, 0})) << "the view's colour comes back";

    // Cleared: the next drawing of the view has no cross.
    editor()->setHighlightPoint(std::nullopt);
    // Drops whatever removing the point may have drawn, so the loop below judges only the one
    // drawing that follows.
    host::avPageViewClearDrawLog(pageView());
    host::driver::draw(view());
    for (const host::DrawRecord& record : host::avPageViewDrawLog(pageView()))
        EXPECT_NE(record.kind, host::DrawKind::Polygon);
}

// A markup annotation of another open PDF is never loaded, whichever way it
// comes; without a view the active document's is taken.
TEST_F(PinloreEditorTest, AnAnnotationOfAnotherPdfIsRefusedAndTheEditsStay) {
    const host::AVDoc otherView = openMap(documentToOpen());
    ASSERT_TRUE(otherView);
    const host::PDDoc other = host::avDocGetPDDoc(otherView);
    const host::CosDoc cos = host::pdDocCosDoc(other);
    // The dictionary is assembled by hand and carries just enough to pass for a markup annotation,
    // so it can only be refused for belonging to the other PDF.
    const host::CosObj dict = host::cosNewDict(cos, true);
    host::cosDictPut(dict, "Type", host::cosNewName(cos, false, host::atomFromString("Annot")));
    host::cosDictPut(dict, "Subtype", host::cosNewName(cos, false, host::atomFromString("Square")));
    host::cosDictPut(dict, "PXRW:RovUder", host::cosNewString(cos, false, "stamp"));
    const host::PDAnnot foreign = host::pdAnnotFromCosObj(dict);
    typeInto(editor_id::kSubjectText, "Pending");

    // Three ways in, each with one part from the wrong document: the annotation itself, then the
    // view, then no view at all while the other PDF is the active one.
    EXPECT_FALSE(editor()->loadAnnotation(foreign));
    EXPECT_FALSE(editor()->showAnnotation(host::avDocGetPageView(otherView), loadedAnnot()));
    // States the premise of the next call: with an empty view the active document decides, and
    // opening the second PDF has made that one active.
    ASSERT_EQ(host::avAppGetActiveDoc(), otherView);
    EXPECT_FALSE(editor()->showAnnotation(host::AVPageView{}, loadedAnnot()));
    EXPECT_TRUE(editor()->isModified());
    EXPECT_EQ(workingId(), loadedId());
    EXPECT_TRUE(answerer().boxes().empty());
    // Loading an annotation without an id writes one into it, as an earlier test shows, so a
    // refusal has to come before that step.
    EXPECT_FALSE(host::cosDictKnown(dict, "PXRW:Info")) << "nothing is written into the other PDF";

    // From here the empty view stands for the right document, so what holds the first call back is
    // the pending edit and not the document.
    host::driver::activate(view());
    answerer().queueBoxAnswer(platform::BoxAnswer::No);
    EXPECT_FALSE(editor()->showAnnotation(host::AVPageView{}, loadedAnnot())) << "declined";
    // Succeeds without a question because the No just before cleared the pending state.
    EXPECT_TRUE(editor()->showAnnotation(host::AVPageView{}, loadedAnnot()));
}

class PinloreEditorInBrowserTest : public PinloreEditorTest {
protected:
    // Set in the constructor because gtest calls SetUp only afterwards, so the flag is in place
    // before the fixture opens its document.
    PinloreEditorInBrowserTest() { inBrowser_ = true; }
};

TEST_F(PinloreEditorInBrowserTest, OnlyCancelShowsAndTypingChangesNothing) {
    // Makes the click below open a new editor instead of showing the one that the fixture loaded.
    dropEditor();
    clickAt(100, 100);
    ASSERT_NE(editor(), nullptr);
    EXPECT_FALSE(editor()->isEditable());
    EXPECT_FALSE(wxWindow::FindWindowById(editor_id::kApplyButton, editor())->IsShown());
    EXPECT_FALSE(wxWindow::FindWindowById(editor_id::kOkButton, editor())->IsShown());
    EXPECT_TRUE(wxWindow::FindWindowById(editor_id::kCancelButton, editor())->IsShown());
    for (int id : {editor_id::kNameText, editor_id::kSubjectText, editor_id::kNotesText}) {
        auto* field = wxDynamicCast(wxWindow::FindWindowById(id, editor()), wxTextCtrl);
        ASSERT_NE(field, nullptr) << id;
        EXPECT_FALSE(field->IsEditable()) << id;
        // A change made all the same (by a program) is no edit here.
        typeInto(id, "changed");
        // SetValue changes the text even of a field that is not editable and still sends its
        // event, so the editor itself has to disregard it here.
        EXPECT_FALSE(editor()->isModified()) << id;
    }
    for (int id : {editor_id::kAttachButton, editor_id::kLinkButton, editor_id::kRemoveButton}) {
        // A button may be missing from the window altogether, which is fine here; one that exists
        // has to be disabled.
        if (wxWindow* button = wxWindow::FindWindowById(id, editor())) {
            EXPECT_FALSE(button->IsEnabled()) << id;
        }
    }
}

TEST_F(PinloreEditorTest, TypingInNameSubjectOrNotesMarksTheEditsOthersDoNot) {
    // A text event that carries none of the three field ids, sent to the editor directly, stands
    // for typing in some other control.
    wxCommandEvent other(wxEVT_TEXT, wxID_ANY);
    editor()->GetEventHandler()->ProcessEvent(other);
    EXPECT_FALSE(editor()->isModified());
    for (int id : {editor_id::kNameText, editor_id::kSubjectText, editor_id::kNotesText}) {
        // Reset in each round; otherwise the flag raised by the name field would let the subject
        // and notes fields pass unproved.
        editor()->setModified(false);
        auto* field = wxDynamicCast(wxWindow::FindWindowById(id, editor()), wxTextCtrl);
        ASSERT_NE(field, nullptr) << id;
        EXPECT_TRUE(field->IsEditable()) << id;
        typeInto(id, "typed");
        EXPECT_TRUE(editor()->isModified()) << id;
        EXPECT_TRUE(wxWindow::FindWindowById(editor_id::kApplyButton, editor())->IsEnabled()) << id;
    }
}

} // namespace
