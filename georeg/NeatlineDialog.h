#pragma once
// The neatline window: how the georegistration window gets the neatline of
// a 2-D map frame, or the model annotation of a 3-D one.
//
// 2-D: the window starts the polygon tool (georeg/PolygonTool.h); the user
// draws the neatline on the registration page, and the finished polygon is
// outlined there (the map viewing tools' page outline highlighter). Clear
// removes it and starts a new one; OK with three vertices or more finishes
// a polygon still being drawn. An empty neatline handed over means the page
// bounds.
// 3-D: the user clicks a 3-D annotation in the host's 3-D view; the click
// arrives as the front geo document's 3-D mouse-click event (update). An
// annotation that already identifies a map frame of the page is refused
// with kSelectionError. The chosen model is shown in the 3-D view through
// the 3-D plug-in's table (georeg/ModelSelection3D.h), when it is there.
//
// OK and Cancel call the owner's onNeatlineClosed; the owner then reads the
// neatline or the model identifier and deletes the window, which never
// closes itself.
//
// Ownership: wx owns the window (a top-level frame); the owner is not owned
// and must outlive the window's OK and Cancel. The window owns its outline
// highlighter. Thread: the host's user-interface thread only, wx running.

#include "georeg/PolygonTool.h"
#include "toolkit/Observer.h"
#include "toolkit/Uuid.h"
#include "toolkit/yanal/Polygon.h"

#include <wx/frame.h>

#include <memory>

class wxButton;
class wxCommandEvent;

namespace vantorel::guikit {
class zvqStaticText;
}
namespace vantorel::viewtools {
class AnnotHighlighter;
}

namespace vantorel::georeg {

class NeatlineOwner;

constexpr const char* kSelectionErrorCaption = "Selection Error";
constexpr const char* kSelectionError =
    "The annotation selected is already associated with a map frame.  Please select another annotation.";

class NeatlineDialog : public wxFrame, public toolkit::Observer, public PolygonToolOwner {
public:
    // Builds the window; in 2-D starts the polygon tool with this window as
    // its owner. OK and Clear start disabled.
    NeatlineDialog(wxWindow* parent, bool is3D);
    // Erases a shown outline and repaints the front page view.
    ~NeatlineDialog() override;

    void setOwner(NeatlineOwner* owner) { owner_ = owner; }
    bool is3D() const { return is3D_; }

    // The neatline becomes a copy of the polygon's points; Clear is enabled.
    void setNeatline(const yanal::Polygon& polygon) override;
    yanal::Polygon neatline() const { return neatline_; }
    // The host goes back to its default tool and the neatline is outlined
    // on the front page view.
    void highlightNeatline() override;
    void enableClear() override;
    void enableOk() override;

    // The chosen 3-D annotation's identifier; null when none.
    const toolkit::Uuid& modelId() const { return modelId_; }
    void setModelId(const toolkit::Uuid& id) { modelId_ = id; }
    // Marks the model of modelId() in the 3-D view; OK and Clear enabled.
    void selectModel();

    // A 3-D mouse click (plugin::JsMouseClickEventArgs); other events are ignored.
    void update(toolkit::Subject* source, toolkit::EventArgs* args) override;

    wxButton* clearButton() const { return clearButton_; }
    wxButton* okButton() const { return okButton_; }
    wxButton* cancelButton() const { return cancelButton_; }

private:
    void buildLayout();
    void OnClearButtonClick(wxCommandEvent& event);
    void OnOkButtonClick(wxCommandEvent& event);
    void OnCancelButtonClick(wxCommandEvent& event);
    // The outline erased and the highlighter gone; nothing without one.
    void dropHighlighter();
    // The model of modelId() shown no more in the 3-D view.
    void unmarkModel();
    // The OK and Cancel handlers are disconnected; then the owner hears.
    void endWith(bool accepted);

    guikit::zvqStaticText* instruction_ = nullptr;
    wxButton* clearButton_ = nullptr;
    wxButton* okButton_ = nullptr;
    wxButton* cancelButton_ = nullptr;
    yanal::Polygon neatline_;
    toolkit::Uuid modelId_;
    std::unique_ptr<viewtools::AnnotHighlighter> highlighter_;
    NeatlineOwner* owner_ = nullptr;
    bool is3D_;
};

} // namespace vantorel::georeg
