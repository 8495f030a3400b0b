#include "twx/TwxImportBound.h"

#include "toolkit/Translate.h"
#include "toolkit/xml/TiXmlLoad.h"
#include "toolkit/xml/XmlException.h"
#include "toolkit/xml/XmlReader.h"
#include "twx/TwxKmlConverter.h"

#include <algorithm>
#include <string>
#include <vector>

namespace vantorel::twx {

using toolkit::String;
using toolkit::XmlReader;

namespace {

constexpr const char* kSingleGeometries[] = {"Point", "LineString", "Polygon", "LinearRing"};
constexpr const char* kUnreadGeometries[] = {"gx:MultiTrack", "gx:Track", "Model"};

template <size_t N>
bool isOneOf(std::string_view name, const char* const (&names)[N]) {
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

bool isUnread(std::string_view name) {
    return isOneOf(name, kUnreadGeometries);
}

// One Placemark being measured.
class PlacemarkMeasure {
public:
    explicit PlacemarkMeasure(int depth) : depth_(depth) {}

    int depth() const { return depth_; }

    // An element (not empty when hasEnd) at depth below the placemark.
    void element(std::string_view name, int depth, bool hasEnd) {
        if (depth == depth_ + 1) {
            directChild(name, depth, hasEnd);
            return;
        }
        if (!walked_.empty() && walked_.back() == depth - 1)
            multiGeometryChild(name, depth, hasEnd);
    }

    // The end of an element at depth below the placemark.
    void endElement(int depth) {
        if (!walked_.empty() && walked_.back() == depth)
            walked_.pop_back();
        if (depth == geometryDepth_)
            geometryDepth_ = -1;
    }

    void text(size_t bytes) { (geometryDepth_ >= 0 ? geometryBytes_ : ownBytes_) += bytes; }

    // What the placemark adds to the expansion.
    void addTo(TwxExpansion& expansion) const {
        const uint64_t markups = single_ || !multiMet_ ? 1 : std::max<uint64_t>(parts_, 1);
        expansion.markups += markups;
        expansion.textBytes += ownBytes_ * markups + geometryBytes_;
    }

private:
    void directChild(std::string_view name, int depth, bool hasEnd) {
        const bool multi = name == "MultiGeometry";
        const bool single = isOneOf(name, kSingleGeometries);
        if (!multi && !single && !isUnread(name))
            return;
        if (hasEnd)
            geometryDepth_ = depth;
        single_ = single_ || single;
        // Only the first MultiGeometry is read.
        if (multi && !multiMet_) {
            multiMet_ = true;
            if (hasEnd)
                walked_.push_back(depth);
        }
    }

    // A child of a MultiGeometry the reader walks, at nesting level
    // walked_.size() (the outermost at 1).
    void multiGeometryChild(std::string_view name, int depth, bool hasEnd) {
        if (name == "MultiGeometry") {
            if (int(walked_.size()) < TwxImportBound::kMaxMultiGeometryDepth && hasEnd)
                walked_.push_back(depth);
            return;
        }
        const bool single = isOneOf(name, kSingleGeometries);
        if (!single && !isUnread(name))
            return;
        if (met_++ < TwxImportBound::kMaxMultiGeometryParts && single)
            ++parts_;
    }

    const int depth_;
    // The depth of the geometry element the reader stands in (-1: none).
    int geometryDepth_ = -1;
    // The depths of the MultiGeometry elements walked, outermost first.
    std::vector<int> walked_;
    bool single_ = false;
    bool multiMet_ = false;
    uint64_t met_ = 0;
    uint64_t parts_ = 0;
    uint64_t ownBytes_ = 0;
    uint64_t geometryBytes_ = 0;
};

// The name as the store readers compare it: without the prefix the root
// binds, when it carries it.
std::string_view unprefixed(std::string_view name, const std::string& prefix) {
    if (!prefix.empty() && name.substr(0, prefix.size()) == prefix)
        name.remove_prefix(prefix.size());
    return name;
}

void measureFromRoot(XmlReader& reader, const std::string& prefix, TwxExpansion& expansion) {
    std::vector<PlacemarkMeasure> open;  // at most one: placemarks inside one are its content
    bool moved = reader.read();
    while (moved) {
        const int type = reader.nodeType();
        if (type == XmlReader::Element) {
            const std::string_view name = unprefixed(reader.nameView(), prefix);
            const int depth = reader.depth();
            const bool hasEnd = !reader.isEmptyElement();
            if (!open.empty()) {
                open.back().element(name, depth, hasEnd);
            } else if (name == "Placemark") {
                open.emplace_back(depth);
                if (!hasEnd) {
                    open.back().addTo(expansion);
                    open.clear();
                }
            }
        } else if (type == XmlReader::EndElement && !open.empty()) {
            const int depth = reader.depth();
            if (depth == open.back().depth()) {
                open.back().addTo(expansion);
                open.clear();
            } else {
                open.back().endElement(depth);
            }
        } else if ((type == XmlReader::Text || type == XmlReader::Cdata) && !open.empty()) {
            open.back().text(reader.valueView().size());
        }
        moved = reader.read();
    }
    // A document that ends inside a placemark: what was read of it counts.
    if (!open.empty())
        open.back().addTo(expansion);
}

} // namespace

TwxExpansion measureExpansion(XmlReader& reader) {
    TwxExpansion expansion;
    try {
        bool moved = reader.read();
        while (moved && reader.nodeType() != XmlReader::Element)
            moved = reader.read();
        std::string prefix;
        if (moved && isStoreRoot(reader, prefix))
            measureFromRoot(reader, prefix, expansion);
    } catch (const toolkit::XmlException&) {
        // Measured up to the break; the reading reports it.
    }
    return expansion;
}

TwxExpansion measureExpansion(std::string_view bytes, const String& name) {
    std::string repairs;
    const std::string_view text = toolkit::repairedXmlText(bytes, repairs);
    try {
        XmlReader reader(text.data(), unsigned(text.size()), name);
        return measureExpansion(reader);
    } catch (const toolkit::XmlException&) {
        return TwxExpansion();
    }
}

String expansionRefusal(const TwxExpansion& expansion, const String& documentName) {
    if (expansion.markups > TwxImportBound::kMaxMarkups)
        return String::format(toolkit::translate("%s would make %llu markups; one import may make at most %llu."),
                              documentName.c_str(), (unsigned long long)expansion.markups,
                              (unsigned long long)TwxImportBound::kMaxMarkups);
    if (expansion.textBytes > TwxImportBound::kMaxTextBytes)
        return String::format(toolkit::translate("%s would make markups holding %llu bytes of text; one import "
                                                 "may hold at most %llu bytes (%llu MiB)."),
                              documentName.c_str(), (unsigned long long)expansion.textBytes,
                              (unsigned long long)TwxImportBound::kMaxTextBytes,
                              (unsigned long long)(TwxImportBound::kMaxTextBytes >> 20));
    return String();
}

} // namespace vantorel::twx
