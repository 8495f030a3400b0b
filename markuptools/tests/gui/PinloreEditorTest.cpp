// The markup editor window on host page views of the markups map: clicks
// that open it, the question about pending edits, Apply, OK, Cancel and the
// close box, annotations without a markup id, a document in a web browser,
// the editor's end with its document, and the highlight cross.
#include "markuptools/PinloreEditor.h"

#include "markuptools/tests/support/EditorFixture.h"
#include "twx/Twixie.h"

#include <gtest/gtest.h>

namespace {

using vantorel::markuptools::PinloreEditor;

class PinloreEditorTest : public markuptools_test::EditorTest {};

TEST_F(PinloreEditorTest, TheFixtureLoadsAWorkingCopyOfTheStoredMarkup) {
    ASSERT_NE(editor(), nullptr);
    ASSERT_NE(editor()->workingCopy(), nullptr);
    EXPECT_NE(editor()->workingCopy(), storedMarkup(loadedId()));
    EXPECT_EQ(editor()->workingCopy()->getId().toText(), storedMarkup(loadedId())->getId().toText());
    EXPECT_EQ(editor()->workingCopy()->getSnippet().toStdString(), "Old subject");
    EXPECT_FALSE(editor()->isModified());
    EXPECT_FALSE(editor()->IsShown());
}

} // namespace
