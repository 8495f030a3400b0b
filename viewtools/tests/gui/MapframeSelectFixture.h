#pragma once
// The map-frame selector over the three-frame page on a (virtual) display:
// a fresh host with windows per test, wx started, the geo tool's shell set
// up, the page opened in front at zoom 1. The outline on the page is read
// back from the page view's drawing log as a user sees it; systems are
// named by gdalsrsinfo. The rule preference is put back after each test.

#include "host/AVDoc.h"
#include "host/AVPageView.h"
#include "host/AVTools.h"
#include "host/Error.h"
#include "host/Fixed.h"
#include "libacro/AVDocManager.h"
#include "libacro/HostLookups.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "pdfgeo/PdflGeoPage.h"
#include "plugin/UserPreferences.h"
#include "testsupport/GdalFixtures.h"
#include "testsupport/ScopedEnv.h"
#include "viewtools/tests/GeoToolFixture.h"
#include "viewtools/tests/ThreeFrameFixture.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/listbox.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace viewtools_gui_test {

// A click on the button, as wx delivers it.
inline void click(wxButton* button) {
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->IsEnabled()) << button->GetLabel();
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

// The user picks the list entry.
inline void pick(wxListBox* list, int entry) {
    list->SetSelection(entry);
    wxCommandEvent event(wxEVT_LISTBOX, list->GetId());
    event.SetEventObject(list);
    event.SetInt(entry);
    list->GetEventHandler()->ProcessEvent(event);
}

inline std::vector<std::string> entriesOf(const wxListBox* list) {
    std::vector<std::string> entries;
    for (unsigned i = 0; i < list->GetCount(); ++i)
        entries.push_back(list->GetString(i).utf8_string());
    return entries;
}

// The name gdalsrsinfo gives the projected system in its WKT 1.
inline std::string projectedNameOf(const std::string& definition) {
    const std::string wkt = vantorel::testing::gdalWkt1(definition, true);
    const std::string head = "PROJCS[\"";
    const size_t start = wkt.find(head);
    EXPECT_EQ(start, 0u) << wkt;
    if (start != 0)
        return {};
    return wkt.substr(head.size(), wkt.find('"', head.size()) - head.size());
}

// The window is gone or goes when wx is next idle.
inline bool windowClosed(wxWindow* window) { return !window || wxTheApp->IsScheduledForDestruction(window); }

// Least and greatest device x and y of a polygon.
struct DeviceBox {
    int left, top, right, bottom;
    friend bool operator==(const DeviceBox& a, const DeviceBox& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    }
    friend std::ostream& operator<<(std::ostream& out, const DeviceBox& box) {
        return out << "(" << box.left << ", " << box.top << ") - (" << box.right << ", " << box.bottom << ")";
    }
};

inline DeviceBox boundsOf(const std::vector<host::AVDevPoint>& points) {
    DeviceBox box{points.at(0).x, points.at(0).y, points.at(0).x, points.at(0).y};
    for (const host::AVDevPoint& p : points) {
        box.left = std::min(box.left, p.x);
        box.right = std::max(box.right, p.x);
        box.top = std::min(box.top, p.y);
        box.bottom = std::max(box.bottom, p.y);
    }
    return box;
}

// How often the document's page is acquired now; the count is left as it
// was (each reference is released until the host refuses, then taken again).
inline int pageReferences(host::PDDoc doc, int index) {
    const host::PDPage page = host::pdDocAcquirePage(doc, index);
    int released = 0;
    try {
        for (;;) {
            host::pdPageRelease(page);
            ++released;
        }
    } catch (const host::Error&) {
        // Released as often as acquired.
    }
    for (int i = 1; i < released; ++i)
        host::pdDocAcquirePage(doc, index);
    return released - 1;
}

// The inverted polygons on screen now, by their device bounds: a repaint
// wipes the view; each inverted drawing of a polygon toggles it.
inline std::vector<DeviceBox> shownOutlines(host::AVPageView view) {
    std::map<std::vector<std::pair<int, int>>, int> drawn;
    for (const host::DrawRecord& record : host::avPageViewDrawLog(view)) {
        if (record.kind == host::DrawKind::Draw)
            drawn.clear();
        if (record.kind != host::DrawKind::Polygon || !record.inverted)
            continue;
        std::vector<std::pair<int, int>> key;
        for (const host::AVDevPoint& p : record.points)
            key.emplace_back(p.x, p.y);
        ++drawn[key];
    }
    std::vector<DeviceBox> shown;
    for (const auto& [points, times] : drawn) {
        if (times % 2 == 0)
            continue;
        std::vector<host::AVDevPoint> devicePoints;
        for (const auto& [x, y] : points)
            devicePoints.push_back(host::AVDevPoint{x, y});
        shown.push_back(boundsOf(devicePoints));
    }
    return shown;
}

class MapframeSelectTest : public viewtools_test::ThreeFrameTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(startOnScreen(kViewWidth, kViewHeight));
        env_.set("VANTOREL_REGISTRY_DIR", folder().pathOf("registry"));
        env_.set("XDG_DATA_HOME", folder().pathOf("user"));
        env_.set("CARTELLE_DATA", std::string(VANTOREL_TEST_PREFIX_DIR) + "/lib/vantorel/geo");
        savedRule_ = preferences().mapframeSelection;
        savedAwareness_ = preferences().geoToolAwareness;
        viewtools_test::startGeoToolShell(kOwner);
        view_ = openMap(threeFramePath());
        page_ = vantorel::libacro::activeGeoPage(vantorel::libacro::AVDocManager::instance());
        ASSERT_NE(page_, nullptr);
        ASSERT_EQ(page_->mapframeCount(), uint32_t(kFrameCount));
    }
    void TearDown() override {
        viewtools_test::endGeoToolShell();
        preferences().mapframeSelection = savedRule_;
        preferences().geoToolAwareness = savedAwareness_;
        endOnScreen();
    }

    static vantorel::plugin::UserPreferences& preferences() { return vantorel::plugin::UserPreferences::instance(); }
    host::AVPageView pageView() const { return host::avDocGetPageView(view_); }
    vantorel::acrokit::PdflGeoDoc* document() const {
        return vantorel::libacro::AVDocManager::instance().geoDocForAVDoc(view_);
    }

    // Where the frame's page box lies on the device.
    DeviceBox deviceBoxOf(const PageBox& box) const {
        auto device = [this](double x, double y) {
            return host::avPageViewPointToDevice(pageView(),
                                                 host::FixedPoint{host::fixedFromDouble(x), host::fixedFromDouble(y)});
        };
        return boundsOf({device(box.left, box.bottom), device(box.right, box.top)});
    }
    // The outlines on screen, as the frames' device boxes they must be.
    std::vector<DeviceBox> outlinesOfFrames(std::vector<int> frames) const {
        std::vector<DeviceBox> boxes;
        for (int frame : frames)
            boxes.push_back(deviceBoxOf(kFrameBoxes[frame]));
        return boxes;
    }
    std::vector<DeviceBox> outlinesShown() const { return shownOutlines(pageView()); }

    // The geo tool made active by its button (the one-time hint off).
    static void activateGeoTool() {
        preferences().geoToolAwareness = false;
        vantorel::viewtools::geoToolButtonExecute();
        ASSERT_TRUE(vantorel::viewtools::geoToolIsActive());
    }
    static bool defaultToolActive() { return host::avAppGetActiveTool() == host::avAppGetDefaultTool(); }

    static inline const host::ExtensionId kOwner{reinterpret_cast<void*>(0x68e1)};
    host::AVDoc view_;
    vantorel::acrokit::PdflGeoPage* page_ = nullptr;

private:
    vantorel::testing::ScopedEnv env_;
    int32_t savedRule_ = -1;
    bool savedAwareness_ = true;
};

} // namespace viewtools_gui_test
