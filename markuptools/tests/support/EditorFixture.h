#pragma once
// The markup editor over the georeferenced markups map (GeoMarkupsTest):
// wx started, the shell's editor slots wired as the geo module wires them,
// boxes answered by a recording answerer, and an editor made for the
// opened document, attached to it and loaded with one markup annotation of
// the first page (stored markup by "alice", subject "Old subject", notes
// "Old notes", at page rectangle 100 100 140 140, device 120 280). The
// editor is closed through the shell's slot when the document leaves. The
// editor's host hooks (page-view clicks, annotation changes) are registered.

#include "host/AVPageView.h"
#include "markuptools/editor/PinloreEditor.h"
#include "markuptools/tests/support/GeoMarkupsFixture.h"
#include "platform/dialogs/RecordingAnswerer.h"

#include <memory>
#include <string>

namespace vantorel::acrokit {
class PdflGeoDoc;
}
namespace vantorel::twx {
class Twixie;
class TwxStore;
} // namespace vantorel::twx

namespace markuptools_test {

class EditorTest : public GeoMarkupsTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The editor under "__gme_key"; null once the shell closed it.
    vantorel::markuptools::PinloreEditor* editor() const;
    vantorel::acrokit::PdflGeoDoc* geoDoc() const;
    host::AVPageView pageView() const;
    // The markup annotation SetUp loaded, and its markup's id text.
    host::PDAnnot loadedAnnot() const { return loaded_; }
    const std::string& loadedId() const { return loadedId_; }
    platform::RecordingAnswerer& answerer() { return answerer_; }
    // The shell's closing of the editor, as when its document leaves the
    // cache; the document then has no editor.
    void dropEditor();
    // A new editor for the document, loaded with loadedAnnot() as SetUp's.
    void openEditor();
    // The view shows the document as in a web browser (set before SetUp).
    bool inBrowser_ = false;

    // A markup annotation with a stored markup (subject and notes set in
    // the annotation and the markup) over the page rectangle left, bottom,
    // left + 40, bottom + 40; the needs-save flag is cleared after.
    host::PDAnnot addMarkupAt(int page, double left, double bottom, const std::string& subject = "Old subject",
                              const std::string& notes = "Old notes");
    // The same annotation without a "TWX" id nor a stored markup.
    host::PDAnnot addUnlinkedMarkupAt(int page, double left, double bottom);
    // The device point at the middle of a 40-point annotation at left, bottom
    // (the view shows page (x, 400 - y) at device (x, y)).
    static host::AVDevPoint centreOf(double left, double bottom) {
        return host::AVDevPoint{int(left + 20), int(400 - (bottom + 20))};
    }
    // The store of the document as cached now (a save caches it anew).
    vantorel::twx::TwxStore& currentStore() const;
    // The stored markup of an id text in currentStore; null when it lacks it.
    vantorel::twx::Twixie* storedMarkup(const std::string& id) const;
    // The annotation dictionary's text entry ("" when absent).
    static std::string entryText(host::PDAnnot annot, const char* key);

    // Moves the annotation to the page rectangle left, bottom, left + 40,
    // bottom + 40 and clears the needs-save flag.
    void setRect(host::PDAnnot annot, double left, double bottom);

private:
    void configureHost(host::AppConfig& config) override { config.inBrowser = inBrowser_; }

    platform::RecordingAnswerer answerer_;
    std::unique_ptr<platform::ScopedAnswerer> scopedAnswerer_;
    host::PDAnnot loaded_;
    std::string loadedId_;
};

} // namespace markuptools_test
