/*
 * Puts an open markup editor in front of each test and builds the annotations it works on. SetUp
 * adds one stored markup with its annotation, then makes an editor, attaches it to the document
 * and loads that annotation. The editor is kept in the document's property map, so editor() and
 * dropEditor() both reach it there and hold no pointer of their own. Closing the view in TearDown
 * also closes the editor.
 */
#include "markuptools/tests/support/EditorFixture.h"

#include "host/Cos.h"
#include "libacro/AVDocManager.h"
#include "markuptools/ServiceWiring.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "plugin/ShellServices.h"
#include "plugin/notification/PluginNotifications.h"
#include "plugin/tests/support/WxTestSession.h"
#include "twx/Twixie.h"
#include "twx/TwixieProvider.h"
#include "twx/TwxStore.h"
#include "twx/TwxUuid.h"

#include <gtest/gtest.h>

namespace markuptools_test {

namespace {

using vantorel::markuptools::PinloreEditor;
using vantorel::toolkit::String;

host::CosObj text(host::PDAnnot annot, const std::string& value) {
    return host::cosNewString(host::cosDocOf(host::pdAnnotCosObj(annot)), false, value);
}

} // namespace

void EditorTest::SetUp() {
    GeoMarkupsTest::SetUp();
    // A failed ASSERT in the base SetUp returns only from that function, so without this check the
    // editor would be built on a document that never opened.
    if (HasFatalFailure())
        return;
    ASSERT_NO_FATAL_FAILURE(vantorel::testing::ensureWxStarted());
    // The shell's slots must be wired before the view closes, since TearDown leaves the closing of
    // the editor to them.
    vantorel::markuptools::wireMarkupEditor(vantorel::plugin::ShellServices::instance());
    scopedAnswerer_ = std::make_unique<platform::ScopedAnswerer>(answerer_);
    PinloreEditor::registerHostHooks(kOwner);
    loaded_ = addMarkupAt(0, 100, 100);
    loadedId_ = markupIdOf(host::pdAnnotCosObj(loaded_));
    ASSERT_NO_FATAL_FAILURE(openEditor());
}

// Needs loaded_ to be set. The first check proves that attaching stored this very editor under the
// property key, where the other helpers look for it.
void EditorTest::openEditor() {
    auto* editor = new PinloreEditor(nullptr, !inBrowser_);
    editor->attachToDocument(geoDoc());
    ASSERT_EQ(this->editor(), editor);
    ASSERT_TRUE(editor->loadAnnotation(loaded_));
}

void EditorTest::TearDown() {
    // The document leaves the cache with its views: the shell closes the editor.
    GeoMarkupsTest::TearDown();
    // Hooks and answerer outlast the base TearDown, so they are still in place while the editor is
    // being closed.
    PinloreEditor::unregisterHostHooks();
    scopedAnswerer_.reset();
}

void EditorTest::dropEditor() {
    void* editor = nullptr;
    // Taking the entry out hands back the pointer, and editor() already returns null when the
    // editor is closed.
    geoDoc()->properties().remove(String(vantorel::markuptools::kEditorPropertyKey), &editor);
    PinloreEditor::closeEditor(static_cast<PinloreEditor*>(editor));
}

PinloreEditor* EditorTest::editor() const {
    vantorel::acrokit::PdflGeoDoc* document = geoDoc();
    return document ? static_cast<PinloreEditor*>(
                          document->properties().find(String(vantorel::markuptools::kEditorPropertyKey)))
                    : nullptr;
}

vantorel::acrokit::PdflGeoDoc* EditorTest::geoDoc() const {
    return vantorel::libacro::AVDocManager::instance().geoDocForAVDoc(view());
}

host::AVPageView EditorTest::pageView() const {
    return host::avDocGetPageView(view());
}

host::PDAnnot EditorTest::addMarkupAt(int page, double left, double bottom, const std::string& subject,
                                      const std::string& notes) {
    // The stored markup comes first because the annotation has to carry its id.
    const std::string id = addStoreMarkup({"alice", "2024-01-10T10:00:00Z", {}});
    vantorel::twx::Twixie* markup = storedMarkup(id);
    markup->setSnippet(String(subject));
    markup->setDescription(String(notes));
    const host::PDAnnot annot = addMarkupAnnotation(page, id);
    host::cosDictPut(host::pdAnnotCosObj(annot), "Subj", text(annot, subject));
    host::cosDictPut(host::pdAnnotCosObj(annot), "Contents", text(annot, notes));
    // Last on purpose: setRect clears the needs-save flag after the subject and notes have been
    // put in the dictionary.
    setRect(annot, left, bottom);
    return annot;
}

host::PDAnnot EditorTest::addUnlinkedMarkupAt(int page, double left, double bottom) {
    const host::PDAnnot annot = addRovUderOnly(page);
    setRect(annot, left, bottom);
    return annot;
}

void EditorTest::setRect(host::PDAnnot annot, double left, double bottom) {
    const host::CosObj dict = host::pdAnnotCosObj(annot);
    const host::CosDoc cos = host::cosDocOf(dict);
    const host::CosObj rect = host::cosNewArray(cos, false);
    // For left 100 and bottom 100 this gives 100 100 140 140.
    for (double v : {left, bottom, left + 40, bottom + 40})
        host::cosArrayAppend(rect, host::cosNewReal(cos, false, v));
    host::cosDictPut(dict, "Rect", rect);
    host::pdDocClearFlags(document(), host::DocNeedsSave);
}

vantorel::twx::TwxStore& EditorTest::currentStore() const {
    // Looked up on each call because a save replaces the cached store; store() serves only when
    // the property is missing.
    auto* current = static_cast<vantorel::twx::TwxStore*>(
        geoDoc()->properties().find(String(plotwise::notification::kStoreKey)));
    return current ? *current : store();
}

vantorel::twx::Twixie* EditorTest::storedMarkup(const std::string& id) const {
    return currentStore().provider().findTwixie(vantorel::twx::TwxUuid::fromText(String(id)));
}

std::string EditorTest::entryText(host::PDAnnot annot, const char* key) {
    const host::CosObj value = host::cosDictGet(host::pdAnnotCosObj(annot), key);
    return host::cosType(value) == host::CosType::String ? host::cosStringValue(value) : std::string();
}

} // namespace markuptools_test
