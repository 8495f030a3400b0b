/*
 * Writes each mark as PDF drawing operators in a text buffer and wraps that text in a form
 * XObject. A builder alternates stroke, which selects graphics state, colour and width, with the
 * shapes drawn in them; newForm then makes the stream and its resources. A name given to stroke
 * must also stand in the builder's state list, since the "gs" operator looks it up in the
 * ExtGState resources. Later groups paint over earlier ones, so the wide under-stroke comes before
 * the narrow one.
 */
#include "libacro/MarkAppearances.h"

#include "host/Atom.h"
#include "host/Error.h"
#include "host/Stream.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace vantorel::libacro {

namespace {

// Side of the BBox; kCentre is half of it, so the two change together. Anything drawn outside
// 0..15 is clipped by the form.
constexpr double kMarkSize = 15;
constexpr double kCentre = 7.5;
// Control-point factor of a quarter circle drawn as one Bezier curve.
constexpr double kKappa = 0.5522847498;

// The path operators of one mark, coordinates with four decimals.
class MarkPath {
public:
    void moveTo(double x, double y) { append(" %.4f %.4f m\n", x, y); }
    void lineTo(double x, double y) { append(" %.4f %.4f l\n", x, y); }
    void curveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
        char line[160];
        std::snprintf(line, sizeof line, " %.4f %.4f %.4f %.4f %.4f %.4f c\n", x1, y1, x2, y2, x3, y3);
        text_ += line;
    }
    // Starts a stroke group: graphics state, stroke colour and width.
    void stroke(const char* state, const std::string& colour, double width) {
        // The colour is a whole operator with its operands, such as "0 0 0 RG". No q/Q separates
        // the groups, so these settings hold until the next call.
        char line[80];
        std::snprintf(line, sizeof line, "/%s gs\n%s\n%g w\n", state, colour.c_str(), width);
        text_ += line;
    }
    void segment(double x1, double y1, double x2, double y2) {
        moveTo(x1, y1);
        lineTo(x2, y2);
        text_ += "S\n";
    }
    // Two segments crossing at the centre, each of length 2 d.
    void plus(double d) {
        // For d = 6.5 the arms run from 1 to 14.
        segment(kCentre - d, kCentre, kCentre + d, kCentre);
        segment(kCentre, kCentre - d, kCentre, kCentre + d);
    }
    // The diagonals of the square from (low, low) to (high, high).
    void cross(double low, double high) {
        segment(low, low, high, high);
        segment(high, low, low, high);
    }
    // Four Bezier quarters, counter-clockwise from the rightmost point.
    void circle(double r) {
        const double c = kCentre;
        // For r = 4.5, k is about 2.4853: the first quarter runs from (12, 7.5) to (7.5, 12) with
        // control points (12, 9.9853) and (9.9853, 12).
        const double k = kKappa * r;
        moveTo(c + r, c);
        curveTo(c + r, c + k, c + k, c + r, c, c + r);
        curveTo(c - k, c + r, c - r, c + k, c - r, c);
        curveTo(c - r, c - k, c - k, c - r, c, c - r);
        curveTo(c + k, c - r, c + r, c - k, c + r, c);
        text_ += "S\n";
    }
    // The whole content: "q", line cap 1, the strokes, "Q".
    std::string content() const { return "q\n1 J\n" + text_ + "Q\n"; }

private:
    void append(const char* format, double x, double y) {
        char line[80];
        std::snprintf(line, sizeof line, format, x, y);
        text_ += line;
    }
    std::string text_;
};

using GraphicsStates = std::vector<std::pair<const char*, const char*>>;  // name, blend mode

host::CosObj graphicsState(host::CosDoc doc, const char* blendMode) {
    host::CosObj state = host::cosNewDict(doc, false, 3);
    host::cosDictPut(state, "Type", host::cosNewName(doc, false, host::atomFromString("ExtGState")));
    // "gs" changes only the entries its dictionary has, so each state names its blend mode;
    // without it a group would keep the previous group's.
    host::cosDictPut(state, "BM", host::cosNewName(doc, false, host::atomFromString(blendMode)));
    host::cosDictPut(state, "OPM", host::cosNewInteger(doc, false, 0));
    return state;
}

host::CosObj formAttributes(host::CosDoc doc, const GraphicsStates& states) {
    host::CosObj bbox = host::cosNewArray(doc, false, 4);
    // Written as integers, so a fractional kMarkSize would be cut down here.
    for (double value : {0.0, 0.0, kMarkSize, kMarkSize})
        host::cosArrayAppend(bbox, host::cosNewInteger(doc, false, static_cast<std::int64_t>(value)));
    host::CosObj extGStates = host::cosNewDict(doc, false, states.size());
    for (const auto& [name, blendMode] : states)
        host::cosDictPut(extGStates, name, graphicsState(doc, blendMode));
    host::CosObj resources = host::cosNewDict(doc, false, 1);
    host::cosDictPut(resources, "ExtGState", extGStates);

    host::CosObj attributes = host::cosNewDict(doc, false, 5);
    host::cosDictPut(attributes, "Type", host::cosNewName(doc, false, host::atomFromString("XObject")));
    host::cosDictPut(attributes, "Subtype", host::cosNewName(doc, false, host::atomFromString("Form")));
    host::cosDictPut(attributes, "FormType", host::cosNewInteger(doc, false, 1));
    host::cosDictPut(attributes, "BBox", bbox);
    host::cosDictPut(attributes, "Resources", resources);
    return attributes;
}

host::CosObj newForm(host::CosDoc doc, const GraphicsStates& states, const MarkPath& path) {
    const std::string content = path.content();
    host::ReadStream source = host::streamOpenMemory(content);
    host::CosObj form;
    try {
        // The length is that of the plain, unfiltered text. An error here or in formAttributes
        // still closes the source before it passes on.
        form = host::cosNewStream(doc, source, static_cast<std::int64_t>(content.size()),
                                  host::StreamData::Decoded, formAttributes(doc, states));
    } catch (...) {
        host::streamClose(source);
        throw;
    }
    host::streamClose(source);
    return form;
}

} // namespace

host::CosObj buildMarkAppearance(host::CosDoc doc) {
    MarkPath path;
    path.stroke("screen", "0.9 0.9 0.9 RG", 3);
    // With half the width, 1.5, added by the round caps, the under-stroke reaches from 1 to 14;
    // the upper one, 3 to 12 at width 1.5, reaches from 2.25 to 12.75 and leaves a grey rim.
    path.cross(2.5, 12.5);
    path.stroke("normal", "0 0 0 RG", 1.5);
    path.cross(3, 12);
    // The names are mere keys: "normal" stands for Darken here but for Normal in the zoom mark.
    return newForm(doc, {{"screen", "Screen"}, {"normal", "Darken"}}, path);
}

host::CosObj buildGpsMarkAppearance(host::CosDoc doc) {
    MarkPath path;
    path.stroke("screen", "0.6 0.6 0.6 RG", 3);
    // The arms span the whole box, 0 to 15, so their round caps are clipped at its edges.
    path.plus(7.5);
    path.stroke("darken", "0.7 0.1 0.1 RG", 1.4);
    path.plus(6.5);
    return newForm(doc, {{"screen", "Screen"}, {"darken", "Darken"}}, path);
}

host::CosObj buildZoomMarkAppearance(host::CosDoc doc) {
    MarkPath path;
    path.stroke("screen", "0.5 0.5 0.5 RG", 2);
    path.circle(4.5);
    path.stroke("darken", "0.1 0.1 0.1 RG", 1.2);
    path.circle(4.5);
    // Selected again because "darken" is still in force; both uses share one resource entry. The
    // plus follows the finished circle and so lies over it.
    path.stroke("screen", "0.5 0.5 0.5 RG", 2);
    path.plus(7.5);
    path.stroke("normal", "0.1 0.1 1 RG", 1.2);
    path.plus(6.5);
    return newForm(doc, {{"darken", "Darken"}, {"screen", "Screen"}, {"normal", "Normal"}}, path);
}

} // namespace vantorel::libacro
