#pragma once
// Which of a page's map frames a command takes without asking: the one the
// user's rule names (UserPreferences::mapframeSelection). Rules:
//   0 "Bottom"   the last map frame in page order (-1 on a page without any)
//   1 "Top"      the first (0, whatever the page holds)
//   2 "Largest"  GeoPage::largestMapframeIndex (0 when no frame is valid)
//   3 "View"     the map frame under the centre of the page's view
//                (mapframeAtViewCentre; 0 when there is none)
// Any other value, the preference's default -1 and 4 ("Selected", the
// selector's free choice) included, is taken as 2 and handed back as 2.
// Indexes are positions in the page's map-frame order; callers check them
// against the page (GeoPage::mapframe gives the null map frame outside it).
// Thread: the host's user-interface thread only.

#include <cstdint>

namespace vantorel::acrokit {
class PdflGeoPage;
}

namespace vantorel::viewtools {

namespace mapframe_rule {
constexpr int32_t kBottom = 0;
constexpr int32_t kTop = 1;
constexpr int32_t kLargest = 2;
constexpr int32_t kView = 3;
constexpr int32_t kSelected = 4;
} // namespace mapframe_rule

// rule := the user's preference, then chooseMapframeByRule.
void choosePreferredMapframe(int32_t& rule, int32_t& index, acrokit::PdflGeoPage& page);
// Applies the rule (replaced by 2 when outside 0..3) and sets index.
void chooseMapframeByRule(acrokit::PdflGeoPage& page, int32_t& rule, int32_t& index);
// The map frame under the centre of the aperture of the page view showing
// the page's document: true with its position in page order (-1 when the
// order lacks it); false when no valid map frame lies there or the document
// has no view. The first in order wins where frames overlap.
bool mapframeAtViewCentre(acrokit::PdflGeoPage& page, int32_t& index);

} // namespace vantorel::viewtools
