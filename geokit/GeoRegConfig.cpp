#include "geokit/GeoRegConfig.h"

#include "toolkit/FormattedText.h"
#include "toolkit/NumberText.h"
#include "toolkit/xml/TiXmlLoad.h"
#include "toolkit/xml/TiXmlUtil.h"
#include "toolkit/Translate.h"
#include "toolkit/files/ReplaceFile.h"

#include <tinyxml.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace vantorel::geokit {

namespace {

using toolkit::TiXmlUtil;

// What differs between the three kinds of world position: the element that
// holds it, its three attributes (also the attributes naming the axes), the
// message of each missing value, the message of a missing element, and
// whether the third value is always required (otherwise only beside a
// model z).
struct WorldKind {
    const char* element;
    const char* attribute[3];
    const char* missingValue[3];
    const char* missingElement;
    bool thirdAlwaysRequired;
    bool unitDefaultsToMeter;
};

// The texts are the system's own, spelling included.
const WorldKind kProjected{
    "projected",
    {"east", "north", "elev"},
    {"The easting, line is invalid.", "The northing, line  is invalid.", "The elevation, line is invalid. "},
    "The point node, line is missing. ",
    false,
    false};
const WorldKind kGeographic{
    "geographic",
    {"lon", "lat", "elev"},
    {"The longitude, line is invalid. ", "The latitude, line is invalid.", "Th elevation, line is invalid. "},
    "The point node, line is missing. ",
    false,
    true};
const WorldKind kCartesian{
    "cartesian",
    {"x", "y", "z"},
    {"The x, line is invalid. ", "The y, line is invalid. ", "The z, line is invalid. "},
    "The point node, line is missing.",
    true,
    true};

const char* const kDefaultAxis[3] = {"x", "y", "z"};
constexpr const char* kUnitAttribute = "elev-unit";


// Reads the attribute as a number the way strtod does (text without digits
// gives 0); false when the attribute is absent.
bool readNumber(const TiXmlElement* element, const char* name, double& value) {
    const char* text = element->Attribute(name);
    if (!text)
        return false;
    value = toolkit::strtodLocale(text, nullptr);
    return true;
}

String attributeOr(const TiXmlElement* element, const char* name, const String& fallback) {
    const char* text = element ? element->Attribute(name) : nullptr;
    return text ? String(text) : fallback;
}

void setNumber(TiXmlElement* element, const char* name, double value) {
    element->SetAttribute(name, toolkit::formatDouble(value).c_str());
}

bool differsFromOne(double scale) { return std::fabs(scale - 1.0) > 1e-7; }

// Replaces the file with the bytes only once they are all written, so a
// failed write never leaves a truncated file.
bool writeReplacing(const String& target, const std::string& bytes) {
    try {
        toolkit::replaceFileContents(target, bytes.data(), bytes.size());
    } catch (const toolkit::FileReplaceError&) {
        return false;
    }
    return true;
}

} // namespace

GeoRegConfig::GeoRegConfig(const String& path) { read(path); }

void GeoRegConfig::setScales(double x, double y, double z) {
    scaleX_ = x;
    scaleY_ = y;
    scaleZ_ = z;
}

void GeoRegConfig::setAxisNames(const String& x, const String& y, const String& z) {
    axisX_ = x;
    axisY_ = y;
    axisZ_ = z;
}

void GeoRegConfig::addPoint(const RegCoord& point) { points_.append(new RegCoord(point)); }

void GeoRegConfig::setKind(bool projected, bool geographic, bool cartesian) {
    isProjected_ = projected;
    isGeographic_ = geographic;
    isCartesian_ = cartesian;
}

void GeoRegConfig::reset(const String& path) {
    points_.clear();
    points_.setOwns(true);
    setKind(false, false, false);
    isModel_ = false;
    setAxisNames("x", "y", "z");
    elevationUnit_ = String();
    errorText_ = String();
    setScales(1.0, 1.0, 1.0);
    path_ = path;
}

void GeoRegConfig::addError(const char* message) {
    errorText_ += toolkit::translate(message);
    errorText_ += "\n";
}

void GeoRegConfig::addPointError(const char* message, int number) {
    String line;
    toolkit::printfToString(line, "%s: %d\n", toolkit::translate(message), number);
    errorText_ += line;
}

namespace {

const WorldKind& kindOf(bool projected, bool geographic) {
    return projected ? kProjected : geographic ? kGeographic : kCartesian;
}

} // namespace

bool GeoRegConfig::read(const String& path) {
    reset(path);
    if (path.isEmpty())
        return true;
    TiXmlDocument document;
    if (!toolkit::TiXmlLoad::fromFile(document, path, TIXML_ENCODING_UTF8) || !document.RootElement()) {
        errorText_ = toolkit::TiXmlLoad::errorText(document).c_str();
        return false;
    }
    TiXmlElement* root = document.RootElement();
    isProjected_ = TiXmlUtil::selectSingleNode(root, "./points/point/projected") != nullptr;
    isGeographic_ = TiXmlUtil::selectSingleNode(root, "./points/point/geographic") != nullptr;
    isCartesian_ = TiXmlUtil::selectSingleNode(root, "./points/point/cartesian") != nullptr;
    if (int(isProjected_) + int(isGeographic_) + int(isCartesian_) != 1) {
        addError("You cannot have a mix of projected, geographic, and/or local points.");
        return false;
    }
    if (TiXmlNode* axes = TiXmlUtil::selectSingleNode(root, "./axes"))
        readAxes(axes);

    std::unique_ptr<toolkit::TiXmlNodeList> points(
        TiXmlUtil::selectNodes(TiXmlUtil::selectSingleNode(root, "./points"), "./point"));
    if (points->isEmpty()) {
        addError("The XML file is invalid. There were no points found.");
        return false;
    }
    int number = 0;
    for (TiXmlNode* point : *points) {
        if (!readPoint(point->ToElement(), ++number))
            return false;
    }
    return errorText_.isEmpty();
}

void GeoRegConfig::readAxes(TiXmlNode* axes) {
    const WorldKind& kind = kindOf(isProjected_, isGeographic_);
    String* const names[3] = {&axisX_, &axisY_, &axisZ_};
    const TiXmlNode* childNode = TiXmlUtil::selectSingleNode(axes, String("./") + kind.element);
    const TiXmlElement* child = childNode ? childNode->ToElement() : nullptr;
    // The names stand in the kind's own child; earlier writers put them on
    // <axes> itself, so that layout is read when the child is absent.
    const TiXmlElement* holder = child ? child : axes->ToElement();
    for (int i = 0; i < 3; ++i)
        *names[i] = attributeOr(holder, kind.attribute[i], kDefaultAxis[i]);
    const String unitFallback = child && kind.unitDefaultsToMeter ? String("m") : String();
    elevationUnit_ = attributeOr(holder, kUnitAttribute, unitFallback);

    setScales(1.0, 1.0, 1.0);
    if (TiXmlNode* scale = TiXmlUtil::selectSingleNode(axes, "./scale")) {
        const TiXmlElement* element = scale->ToElement();
        readNumber(element, "x", scaleX_);
        readNumber(element, "y", scaleY_);
        readNumber(element, "z", scaleZ_);
    }
}

bool GeoRegConfig::readPoint(TiXmlElement* point, int number) {
    const TiXmlElement* model = point->FirstChildElement("model");
    const TiXmlElement* document = point->FirstChildElement("document");
    if (model && document) {
        addPointError("The XML file is invalid. The model and document were found.", number);
        return false;
    }
    std::unique_ptr<RegCoord> coord(new RegCoord{HUGE_VAL, HUGE_VAL, HUGE_VAL, HUGE_VAL, HUGE_VAL, HUGE_VAL});
    bool hasModelZ = false;
    if (model) {
        isModel_ = true;
        if (!readNumber(model, "x", coord->x))
            addPointError("The model x coordinate, line is invalid. ", number);
        if (!readNumber(model, "y", coord->y))
            addPointError("The model y coordinate, line is invalid. ", number);
        hasModelZ = readNumber(model, "z", coord->z);
        if (!hasModelZ)
            addPointError("The model z coordinate, line is invalid. ", number);
    } else if (document) {
        if (!readNumber(document, "x", coord->x))
            addPointError("The document x coordinate, line is invalid. ", number);
        if (!readNumber(document, "y", coord->y))
            addPointError("The document y coordinate, line is invalid. ", number);
    }

    const WorldKind& kind = kindOf(isProjected_, isGeographic_);
    if (const TiXmlElement* world = point->FirstChildElement(kind.element)) {
        double* const values[3] = {&coord->east, &coord->north, &coord->elevation};
        for (int i = 0; i < 3; ++i) {
            const bool required = i < 2 || kind.thirdAlwaysRequired || hasModelZ;
            if (!readNumber(world, kind.attribute[i], *values[i]) && required)
                addPointError(kind.missingValue[i], number);
        }
    } else {
        addPointError(kind.missingElement, number);
    }
    points_.append(coord.release());
    return true;
}

bool GeoRegConfig::save(const String& path) {
    const String target = path.isEmpty() ? path_ : path;
    if (target.isEmpty())
        return false;
    errorText_ = String();
    if (!isProjected_ && !isGeographic_ && !isCartesian_) {
        errorText_ = toolkit::translate("You must specify a coordinate system type");
        return false;
    }
    const WorldKind& kind = kindOf(isProjected_, isGeographic_);

    TiXmlDocument document;
    document.LinkEndChild(new TiXmlDeclaration("1.0", "", ""));
    TiXmlElement* root = new TiXmlElement("georeg");
    root->SetAttribute("version", "1.0");
    document.LinkEndChild(root);

    TiXmlElement* pointList = new TiXmlElement("points");
    root->LinkEndChild(pointList);
    for (const RegCoord* coord : points_) {
        TiXmlElement* point = new TiXmlElement("point");
        TiXmlElement* world = new TiXmlElement(kind.element);
        setNumber(world, kind.attribute[0], coord->east);
        setNumber(world, kind.attribute[1], coord->north);
        setNumber(world, kind.attribute[2], coord->elevation);
        point->LinkEndChild(world);
        TiXmlElement* position = new TiXmlElement(isModel_ ? "model" : "document");
        setNumber(position, "x", coord->x);
        setNumber(position, "y", coord->y);
        if (isModel_)
            setNumber(position, "z", coord->z);
        point->LinkEndChild(position);
        pointList->LinkEndChild(point);
    }

    // Names and unit go into the kind's child of <axes>, where readers look
    // for them; the unit is always written there because a child without
    // one reads as metres.
    auto axes = std::make_unique<TiXmlElement>("axes");
    const String* const names[3] = {&axisX_, &axisY_, &axisZ_};
    bool namesDiffer = !elevationUnit_.isEmpty();
    for (int i = 0; i < 3; ++i)
        namesDiffer = namesDiffer || *names[i] != kDefaultAxis[i];
    if (namesDiffer) {
        TiXmlElement* child = new TiXmlElement(kind.element);
        for (int i = 0; i < 3; ++i)
            child->SetAttribute(kind.attribute[i], names[i]->c_str());
        child->SetAttribute(kUnitAttribute, elevationUnit_.c_str());
        axes->LinkEndChild(child);
    }
    const double scales[3] = {scaleX_, scaleY_, scaleZ_};
    auto scale = std::make_unique<TiXmlElement>("scale");
    for (int i = 0; i < 3; ++i) {
        if (differsFromOne(scales[i]))
            setNumber(scale.get(), kDefaultAxis[i], scales[i]);
    }
    if (scale->FirstAttribute())
        axes->LinkEndChild(scale.release());
    if (axes->FirstChild())
        root->LinkEndChild(axes.release());

    TiXmlPrinter printer;
    document.Accept(&printer);
    if (!writeReplacing(target, printer.Str())) {
        toolkit::printfToString(errorText_, toolkit::translate("The application cannot write file: %s"), target.c_str());
        return false;
    }
    return true;
}

} // namespace vantorel::geokit
