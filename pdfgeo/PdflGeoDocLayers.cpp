#include "pdfgeo/PdflGeoDoc.h"

#include "geokit/DataSource.h"
#include "geokit/GeoPage.h"
#include "host/Error.h"
#include "host/PDOptionalContent.h"
#include "pdfgeo/CosHelpers.h"
#include "pdfgeo/PdflLayer.h"
#include "toolkit/Exception.h"
#include "toolkit/logging/Logger.h"

#include <memory>
#include <vector>

namespace vantorel::acrokit {

// Optional-content layers: the tree of the default configuration's "Order"
// array. A group is followed by the array of its children when that array
// does not begin with a label; an array that begins with a label (a string)
// is a labelled sub-list.

namespace {

// Deeper nesting than any real layer panel uses; bounds the recursion.
constexpr int kMaxOrderDepth = 64;

bool isArray(host::CosObj obj) { return host::cosType(obj) == host::CosType::Array; }

bool beginsWithLabel(host::CosObj array) {
    return host::cosType(host::cosArrayGet(array, 0)) == host::CosType::String;
}

// A group's child array: an array that does not begin with a label.
bool isChildArray(host::CosObj obj) { return isArray(obj) && !beginsWithLabel(obj); }

void attach(geokit::Layer& parent, std::unique_ptr<PdflLayer>& layer) {
    if (parent.addChild(layer.get()))
        layer.release();
}

// One walk of the order tree. Keeps the indirect arrays of the current
// path: an array that refers back to one of them (directly or through
// other arrays) would be walked forever, so it is skipped with a log line.
class OrderWalk {
public:
    OrderWalk(host::PDDoc doc, host::PDOCContext context) : doc_(doc), context_(context) {}

    // Walks the array with the parent unless it repeats an array of the
    // current path or lies too deep; false, with a log line, when skipped.
    bool walkArray(host::CosObj array, geokit::Layer& parent, int depth) {
        if (!canEnter(array, depth))
            return false;
        const bool indirect = host::cosIsIndirect(array);
        if (indirect)
            path_.push_back(array);
        walkElements(array, parent, depth);
        if (indirect)
            path_.pop_back();
        return true;
    }

private:
    void walkElements(host::CosObj array, geokit::Layer& parent, int depth) {
        const std::size_t length = host::cosArrayLength(array);
        for (std::size_t i = 0; i < length; ++i) {
            const host::CosObj element = host::cosArrayGet(array, i);
            const host::CosObj next = host::cosArrayGet(array, i + 1);
            if (host::cosType(element) == host::CosType::Dict) {
                PdflLayer* layer = addGroup(element, parent);
                // The children of a group the host does not know go with it;
                // a sibling that follows it is still walked.
                if (isChildArray(next)) {
                    if (layer) {
                        layer->markHasChildGroups();
                        walkArray(next, *layer, depth + 1);
                    }
                    ++i;
                }
            } else if (isArray(element) && beginsWithLabel(element) && canEnter(element, depth + 1)) {
                auto label = std::make_unique<PdflLayer>(
                    pdflkit::cosValueToString(host::cosArrayGet(element, 0)), false, false, host::CosObj{});
                PdflLayer* labelLayer = label.get();
                attach(parent, label);
                if (!label)
                    walkArray(element, *labelLayer, depth + 1);
            }
        }
    }

    bool canEnter(host::CosObj array, int depth) {
        if (depth > kMaxOrderDepth) {
            logSkipped("The layer order is nested too deeply; the deeper entries are skipped.");
            return false;
        }
        if (host::cosIsIndirect(array))
            for (host::CosObj open : path_)
                if (open == array) {
                    logSkipped("The layer order refers back to itself; the repeated entry is skipped.");
                    return false;
                }
        return true;
    }

    // The layer of a group the host knows, attached to the parent; null for
    // any other dictionary.
    PdflLayer* addGroup(host::CosObj dict, geokit::Layer& parent) {
        const host::PDOCG group = host::pdOCGFromCosObj(doc_, dict);
        if (!host::pdOCGIsValid(group))
            return nullptr;
        const String title = pdflkit::cosValueToString(host::cosDictGet(dict, "Name"));
        auto layer = std::make_unique<PdflLayer>(title, host::pdOCGGetState(group, context_), true, dict);
        PdflLayer* added = layer.get();
        attach(parent, layer);
        return layer ? nullptr : added;
    }

    void logSkipped(const char* message) {
        toolkit::Logger::root()->warning(message, "PdflGeoDoc::loadLayers", __LINE__);
    }

    host::PDDoc doc_;
    host::PDOCContext context_;
    std::vector<host::CosObj> path_;
};

} // namespace

void PdflGeoDoc::loadLayers() {
    host::CallFailure failure;
    host::guardedRun(
        [&] {
            if (!host::pdDocHasOptionalContent(hostDocument_))
                return;
            const host::PDOCContext context = host::pdDocOCContext(hostDocument_);
            const host::CosObj order = host::pdDocOCOrder(hostDocument_);
            if (!isArray(order))
                return;
            OrderWalk walk(hostDocument_, context);
            if (!beginsWithLabel(order)) {
                walk.walkArray(order, rootLayer(), 0);
                return;
            }
            // A leading label names one root layer that holds the whole tree.
            auto label = std::make_unique<PdflLayer>(pdflkit::cosValueToString(host::cosArrayGet(order, 0)),
                                                     false, false, host::CosObj{});
            PdflLayer* labelLayer = label.get();
            attach(rootLayer(), label);
            if (!label)
                walk.walkArray(order, *labelLayer, 0);
        },
        &failure);
    if (failure)
        toolkit::Logger::root()->error(String::format("The layers could not be read: %s", failure.text.c_str()),
                                       "PdflGeoDoc::loadLayers", __LINE__);
}

geokit::Layer* PdflGeoDoc::addLayer(const geokit::LayerInfo* info, geokit::Layer* parent) {
    if (!info)
        return nullptr;
    auto layer = std::make_unique<PdflLayer>(*info, host::CosObj{});
    geokit::Layer& target = parent ? *parent : rootLayer();
    if (!target.addChild(layer.get()))
        throw common::AdHocException("Invalid child value in TypedTree::addChild");
    layersModified_ = true;
    return layer.release();
}

} // namespace vantorel::acrokit
