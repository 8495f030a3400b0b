/*
 * Reads map frames out of hand-written PDF dictionaries and checks the coordinate system, points,
 * units and error texts that come of them. HyxPdf builds a page round the dictionary text; a test
 * then either reads one map frame directly with read() or asks the page for those its providers
 * found. A table of cases covers the encoding, and separate tests cover identifiers, unit
 * conversion, repeated map frames and creation from options. For datum shifts the expected values
 * come from projinfo and cs2cs, run as commands, so that test needs both installed.
 */
#include "pdfgeo/HyxMapframe.h"

#include "geokit/CoordSys.h"
#include "geokit/MapframeOpts.h"
#include "pdfgeo/CosHelpers.h"
#include "pdfgeo/HyxProjection.h"
#include "pdfgeo/MapframeProviders.h"
#include "pdfgeo/tests/HyxTestSupport.h"
#include "testsupport/Command.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>

namespace {

using pdfgeo_test::HyxPdf;
using vantorel::acrokit::HyxMapframe;
using vantorel::acrokit::kHyxKind;
using vantorel::acrokit::kIsoKind;

// Registration of a UTM 33 map: the page corners of a 612 x 792 page.
const char* const kUtmRegistration =
    "/Registration [[0 0 500000 5300000] [612 0 520000 5300000] [612 792 520000 5320000] [0 792 500000 5320000]]";
const char* const kUtm33 = "/Projection << /ProjectionType (UT) /Zone 33 /Hemisphere (N) /Datum (WGE) /Units (M) >>";

// Takes the number out of the WKT text. A missing parameter gives NAN, which equals nothing, so a
// check against 0 fails when the parameter is absent instead of passing by chance. The name goes
// into the pattern unescaped and has to be free of regex characters.
double parameter(const std::string& wkt, const std::string& name) {
    std::smatch match;
    if (!std::regex_search(wkt, match, std::regex("PARAMETER\\[\"" + name + "\",([-0-9.eE+]+)\\]")))
        return NAN;
    return std::stod(match[1]);
}

std::string wktOf(const HyxMapframe& mapframe) { return mapframe.coordSys().toWkt(false).toStdString(); }

std::string errorOf(const HyxMapframe& mapframe) { return mapframe.errorText() ? mapframe.errorText() : ""; }

// One dictionary and what reading it must give. The check runs on the map frame whether it is
// valid or not, since some cases expect an error text.
struct ReadCase {
    const char* name;
    std::string dictionary;
    std::function<void(const HyxMapframe&)> check;
};

// Some cases differ in as little as one letter. The hemisphere of a UTM zone shows in the false
// northing, 0 north of the equator and 10000000 south of it, so those checks look at that number
// and not at the whole WKT.
std::vector<ReadCase> readCases() {
    return {
        {"UtmNorth", "<< /Projection << /ProjectionType (UT) /Zone 33 /Hemisphere (N) /Datum (WGE) >> " +
                         std::string(kUtmRegistration) + " >>",
         [](const HyxMapframe& m) { EXPECT_EQ(parameter(wktOf(m), "false_northing"), 0) << wktOf(m); }},
        // Only the exact "N" is north.
        {"UtmLowerCaseNorthIsSouth",
         "<< /Projection << /ProjectionType (UT) /Zone 33 /Hemisphere (n) /Datum (WGE) >> " +
             std::string(kUtmRegistration) + " >>",
         [](const HyxMapframe& m) { EXPECT_EQ(parameter(wktOf(m), "false_northing"), 10000000) << wktOf(m); }},
        {"UtmSouth", "<< /Projection << /ProjectionType (UT) /Zone 33 /Hemisphere (S) /Datum (WGE) >> " +
                         std::string(kUtmRegistration) + " >>",
         [](const HyxMapframe& m) { EXPECT_EQ(parameter(wktOf(m), "false_northing"), 10000000) << wktOf(m); }},
        {"UpsSouth", "<< /Projection << /ProjectionType (UP) /Hemisphere (S) /Datum (WGE) >> "
                     "/Registration [[0 0 2000000 2000000] [612 792 2100000 2100000]] >>",
         [](const HyxMapframe& m) {
             // A polar system has its origin at the pole, so the hemisphere shows as -90 or 90
             // here; 0.994 is the scale that UPS prescribes there.
             EXPECT_EQ(parameter(wktOf(m), "latitude_of_origin"), -90) << wktOf(m);
             EXPECT_EQ(parameter(wktOf(m), "scale_factor"), 0.994) << wktOf(m);
         }},
        // Only the exact "S" is south.
        {"UpsLowerCaseSouthIsNorth", "<< /Projection << /ProjectionType (UP) /Hemisphere (s) /Datum (WGE) >> "
                                     "/Registration [[0 0 2000000 2000000] [612 792 2100000 2100000]] >>",
         [](const HyxMapframe& m) { EXPECT_EQ(parameter(wktOf(m), "latitude_of_origin"), 90) << wktOf(m); }},
        {"NoneIsALocalSystem", "<< /Projection << /ProjectionType (None) /Units (FT) >> "
                               "/Registration [[0 0 0 0] [612 792 612 792]] >>",
         [](const HyxMapframe& m) {
             EXPECT_TRUE(m.coordSys().isLocal()) << wktOf(m);
             EXPECT_TRUE(m.worldUnit() == vantorel::toolkit::Unit::foot());
         }},
        {"PdfIsThePageSystem", "<< /Projection << /ProjectionType (PDF) >> "
                               "/Registration [[0 0 0 0] [612 792 612 792]] >>",
         [](const HyxMapframe& m) { EXPECT_EQ(wktOf(m), "PDF"); }},
        {"GeographicInDegrees", "<< /Projection << /ProjectionType (GEOGRAPHIC) /Datum (WGE) /Units (M) >> "
                                "/Registration [[0 0 10 50] [612 792 11 51]] >>",
         [](const HyxMapframe& m) {
             EXPECT_TRUE(m.coordSys().isGeographic()) << wktOf(m);
             // An item of four numbers is a page point and then a world point, x before y: 11 is
             // the longitude of the second item, not its latitude.
             EXPECT_DOUBLE_EQ(m.worldPoints()[1].x, 11);
         }},
        // A projected system on a datum whose shift is zeros keeps the datum
        // and its ellipsoid (GDAL would put it on WGS 84).
        {"ProjectedOnADatumShiftedByZeros",
         "<< /Projection << /ProjectionType (UT) /Zone 15 /Hemisphere (N) /Datum (NAR) >> " +
             std::string(kUtmRegistration) + " >>",
         [](const HyxMapframe& m) {
             EXPECT_NE(wktOf(m).find("DATUM[\"North_American_Datum_1983\""), std::string::npos) << wktOf(m);
             EXPECT_NE(wktOf(m).find("SPHEROID[\"GRS 1980\""), std::string::npos) << wktOf(m);
         }},
        // A datum code's variant after '-' is dropped for the look-up.
        {"DatumVariantCode", "<< /Projection << /ProjectionType (GEODETIC) /Datum (NAR-C) >> "
                             "/Registration [[0 0 -100 40] [612 792 -99 41]] >>",
         [](const HyxMapframe& m) {
             EXPECT_NE(wktOf(m).find("North_American_Datum_1983"), std::string::npos) << wktOf(m);
         }},
        // ... except for a seven-parameter code, which keeps its shift.
        {"SevenParameterDatumCode", "<< /Projection << /ProjectionType (GEODETIC) /Datum (EUR-7) >> "
                                    "/Registration [[0 0 2 48] [612 792 3 49]] >>",
         [](const HyxMapframe& m) {
             // Cutting this code at the '-' as well would leave EUR and lose its own seven values,
             // so both the datum's name and the presence of a shift are checked.
             EXPECT_NE(wktOf(m).find("European_Datum_1950"), std::string::npos) << wktOf(m);
             EXPECT_NE(wktOf(m).find("TOWGS84"), std::string::npos) << wktOf(m);
         }},
        {"SphericalDatumDictionary",
         "<< /Projection << /ProjectionType (GEODETIC) /Datum << /Description (Sphere Datum) "
         "/Ellipsoid << /Description (Sphere) /SemiMajorAxis 6371000 /SemiMinorAxis 6371000 /InvFlattening 0 >> "
         "/ToWGS84 << /dx 1 /dy 2 /dz 3 >> >> >> /Registration [[0 0 2 48] [612 792 3 49]] >>",
         [](const HyxMapframe& m) {
             // WKT writes a sphere with an inverse flattening of 0, since the true value would be
             // infinite.
             EXPECT_NE(wktOf(m).find("SPHEROID[\"Sphere\",6371000,0]"), std::string::npos) << wktOf(m);
             // The three shifts given are filled up with zeros for the rotations and the scale,
             // which makes the seven values written here.
             EXPECT_NE(wktOf(m).find("TOWGS84[1,2,3,0,0,0,0]"), std::string::npos) << wktOf(m);
         }},
        {"RegistrationOutsideTheCropBoxIsDropped",
         "<< " + std::string(kUtm33) +
             " /Registration [[0 0 500000 5300000] [612.00009 0 520000 5300000] [612.001 792 1 1] "
             "[0 -0.5 1 1] [0 792 500000 5320000]] >>",
         [](const HyxMapframe& m) {
             // Of five items two go. 612.00009 is past the edge by less than the tolerance and is
             // kept unrounded, while 612.001 and -0.5 are too far out; the last item therefore
             // moves up to index 2.
             ASSERT_EQ(m.pagePoints().count(), 3u);
             EXPECT_DOUBLE_EQ(m.pagePoints()[1].x, 612.00009);
             EXPECT_DOUBLE_EQ(m.worldPoints()[2].y, 5320000);
         }},
        {"CtmOfFourNumbers", "<< " + std::string(kUtm33) + " " + kUtmRegistration + " /CTM [1 0 0 1] >>",
         [](const HyxMapframe& m) { EXPECT_EQ(errorOf(m), "The application is unable to load CTM."); }},
        {"SingularCtm", "<< " + std::string(kUtm33) + " " + kUtmRegistration + " /CTM [0 0 0 0 1 1] >>",
         [](const HyxMapframe& m) { EXPECT_FALSE(m.isValid()); }},
        // The neatline's corners through the matrix register the map.
        {"CtmWithoutRegistration",
         "<< " + std::string(kUtm33) + " /CTM [10 0 0 20 500000 5300000] /Neatline [0 0 0 792 612 792 612 0] >>",
         [](const HyxMapframe& m) {
             ASSERT_EQ(m.worldPoints().count(), 4u);
             // Corner 2 of the neatline is (612, 792): 612 * 10 + 500000 = 506120 and 792 * 20 +
             // 5300000 = 5315840.
             EXPECT_DOUBLE_EQ(m.worldPoints()[2].x, 500000 + 6120);
             EXPECT_DOUBLE_EQ(m.worldPoints()[2].y, 5300000 + 15840);
             EXPECT_DOUBLE_EQ(m.pagePoints()[1].y, 792);
         }},
        {"DescriptionNamesTheMapframe",
         "<< " + std::string(kUtm33) + " " + kUtmRegistration + " /Description (Vienna sheet) >>",
         [](const HyxMapframe& m) { EXPECT_EQ(m.name().toStdString(), "Vienna sheet"); }},
        {"DisplaySystemAndDistanceUnit",
         "<< " + std::string(kUtm33) + " " + kUtmRegistration +
             " /Display << /ProjectionType (MG) /Datum (WGE) >> /PXRW:Info << /PDU [(km)] >> >>",
         [](const HyxMapframe& m) {
             EXPECT_TRUE(m.displayFormatSet());
             EXPECT_TRUE(m.displayUnit() == vantorel::toolkit::Unit::kilometer());
             EXPECT_EQ(m.worldUnit().factor(), 0) << "the display system's unit is not the world's";
         }},
        // Hostile content ends in error texts.
        {"ProjectionNotADictionary", "<< /Projection (UT) >>",
         [](const HyxMapframe& m) { EXPECT_EQ(errorOf(m), "The Projection Dictionary is invalid."); }},
        {"EmptyProjectionType", "<< /Projection << /ProjectionType () /Datum (WGE) >> >>",
         [](const HyxMapframe& m) { EXPECT_EQ(errorOf(m), "The Projection Parameters is invalid."); }},
        {"UnknownDatumCode", "<< /Projection << /ProjectionType (TC) /Datum (QQQ) >> >>",
         [](const HyxMapframe& m) { EXPECT_EQ(errorOf(m), "The Projection Parameters is invalid."); }},
        {"HugeZone", "<< /Projection << /ProjectionType (UT) /Zone 1e300 /Datum (WGE) >> " +
                         std::string(kUtmRegistration) + " >>",
         [](const HyxMapframe& m) { EXPECT_FALSE(m.isValid()); }},
        {"HugeStatePlaneZone", "<< /Projection << /ProjectionType (SPCS) /Zone -99999999999 /Datum (NAR) >> " +
                                   std::string(kUtmRegistration) + " >>",
         [](const HyxMapframe& m) { EXPECT_EQ(errorOf(m), "The Projection Parameters is invalid."); }},
        {"UnknownStatePlaneZone", "<< /Projection << /ProjectionType (SPCS) /Zone 9999 /Datum (NAR) >> " +
                                      std::string(kUtmRegistration) + " >>",
         [](const HyxMapframe& m) { EXPECT_EQ(errorOf(m), "The Projection Parameters is invalid."); }},
        // Strings are read for their leading number.
        {"StringsForNumbers",
         "<< /Projection << /ProjectionType (TC) /Datum (WGE) /CentralMeridian (15) /ScaleFactor (0.9996) "
         "/FalseEasting (500000 m) /OriginLatitude (x) >> /Registration [[(0) (0) (500000) (5300000)] "
         "[612 792 (520000) 5320000]] >>",
         [](const HyxMapframe& m) {
             // Reading stops at the first character that is no longer part of a number: (500000 m)
             // gives 500000, and (x), with no number at all, gives 0.
             EXPECT_EQ(parameter(wktOf(m), "false_easting"), 500000) << wktOf(m);
             EXPECT_EQ(parameter(wktOf(m), "latitude_of_origin"), 0) << wktOf(m);
             EXPECT_DOUBLE_EQ(m.worldPoints()[1].x, 520000);
         }},
        {"ShortRegistrationItems",
         "<< " + std::string(kUtm33) + " /Registration [[10 10] [612] (x) [] [612 792 520000 5320000]] >>",
         [](const HyxMapframe& m) {
             // An item that is too short must not put the two lists out of step. [10 10] lacks its
             // world half, which is read as 0.
             EXPECT_EQ(m.pagePoints().count(), m.worldPoints().count());
             EXPECT_DOUBLE_EQ(m.worldPoints()[0].x, 0);
         }},
    };
}

TEST(HyxMapframe, ReadsTheCasesOfTheEncoding) {
    for (const ReadCase& item : readCases()) {
        SCOPED_TRACE(item.name);
        HyxPdf pdf(item.dictionary);
        const auto mapframe = pdf.read();
        item.check(*mapframe);
    }
}

TEST(HyxMapframe, MgridIsAGridOverTheDatumAndMgrsAProjectionlessSystem) {
    HyxPdf pdf("<< /Projection << /ProjectionType (MG) /Datum (WGE) >> /P2 << /ProjectionType (MGRS) /Datum (WGE) >> >>");
    const auto grid = vantorel::acrokit::projectionToWkt(host::cosDictGet(pdf.hyxDict(), "Projection")).text;
    // Both functions get the whole projection dictionary: datumToWkt finds /Datum in it by itself.
    const std::string geographic =
        vantorel::acrokit::datumToWkt(host::cosDictGet(pdf.hyxDict(), "Projection")).toStdString();
    // A grid is written as a prefix and the geographic system beneath it, with no projected WKT
    // round them.
    EXPECT_EQ(grid.toStdString(), "MGRS:" + geographic);
    const std::string named =
        vantorel::acrokit::projectionToWkt(host::cosDictGet(pdf.hyxDict(), "P2")).text.toStdString();
    EXPECT_NE(named.find("WGS_1984/MGRS"), std::string::npos) << named;
    // NAN means that the parameter is absent, not that it is zero: /MGRS names a system without
    // projection values.
    EXPECT_TRUE(std::isnan(parameter(named, "false_easting"))) << named;
    EXPECT_NE(named.find("PROJECTION[\"unnamed\"]"), std::string::npos) << named;

    // A grid is a way of showing coordinates: as the display system it
    // reads; as the map's own system it is refused.
    HyxPdf display("<< " + std::string(kUtm33) + " " + kUtmRegistration +
                   " /Display << /ProjectionType (MG) /Datum (WGE) >> >>");
    const auto shown = display.read();
    EXPECT_TRUE(shown->isValid()) << errorOf(*shown);
    EXPECT_EQ(shown->gridName().toStdString(), "MGRS");
    // The same MG dictionary that served for display above, now as /Projection with a sound
    // registration, so the refusal is due to the grid alone.
    HyxPdf own("<< /Projection << /ProjectionType (MG) /Datum (WGE) >> /Registration [[0 0 10 50] [612 792 11 51]] >>");
    EXPECT_FALSE(own.read()->isValid());
}

TEST(HyxMapframe, GradsOfAGeographicSystemDivideTheWorldValues) {
    HyxPdf pdf("<< /Projection << /ProjectionType (GEODETIC) /Datum (WGE) >> "
               "/Registration [[0 0 9 45] [612 792 18 54]] >>");
    // Built by hand and not with read(), so that the system can be replaced before the
    // registration is read; the conversion depends on the system set at that moment.
    HyxMapframe mapframe(&pdf.page(), pdf.hyxDict());
    mapframe.setCoordSys("EPSG:4807");  // NTF (Paris), in grads
    ASSERT_TRUE(mapframe.isValid());
    ASSERT_EQ(mapframe.readRegistration(pdf.hyxDict()), 2);
    // The registration is taken as degrees, and a grad is 0.9 of one: 18 / 0.9 = 20 and 54 / 0.9 =
    // 60.
    EXPECT_DOUBLE_EQ(mapframe.worldPoints()[1].x, 20);
    EXPECT_DOUBLE_EQ(mapframe.worldPoints()[1].y, 60);
}

TEST(HyxMapframe, FeetRegistrationIsConvertedFromMetres) {
    HyxPdf pdf("<< /Projection << /ProjectionType (SPCS) /Zone 405 /Datum (NAR) /Units (USSF) >> "
               "/Registration [[0 0 1981200 609600] [612 792 1981506.0 609904.8]] >>");
    const auto mapframe = pdf.read();
    ASSERT_TRUE(mapframe->isValid()) << errorOf(*mapframe);
    // The registration stays in metres whatever /Units says. Divided by the metres in a survey
    // foot, 1981200 becomes 6499987.
    EXPECT_NEAR(mapframe->worldPoints()[0].x, 1981200 / 0.3048006096012192, 1e-6);
    EXPECT_TRUE(mapframe->worldUnit() == vantorel::toolkit::Unit::usSurveyFoot());
}

TEST(HyxMapframe, IdentifierIsWrittenIntoACleanDocumentAndTheRecordIsReported) {
    // Only the ISO kind is let through the page's mask, so the page does not read this dictionary
    // by itself and the read below is the first to touch it.
    HyxPdf pdf("<< " + std::string(kUtm33) + " " + kUtmRegistration + " >>", "", {}, kIsoKind);
    const auto first = pdf.read();
    ASSERT_TRUE(first->isValid()) << errorOf(*first);
    EXPECT_TRUE(first->identifierMissing());
    EXPECT_TRUE(first->createdInfoRecord());
    EXPECT_TRUE(first->modified());
    // Writing the identifier changes the document but leaves the host's flag clear, so merely
    // reading a map does not make the document look edited.
    EXPECT_EQ(host::pdDocFlags(pdf.hostDoc()) & host::DocNeedsSave, 0u);
    const auto second = pdf.read();
    EXPECT_FALSE(second->identifierMissing());
    EXPECT_FALSE(second->modified());
    // The second read finds the identifier the first one stored; a new one each time would make
    // the map frame impossible to recognise.
    EXPECT_EQ(second->uuid(), first->uuid());
}

TEST(HyxMapframe, AnInfoRecordThatWasThereIsNotReportedAsMade) {
    HyxPdf pdf("<< " + std::string(kUtm33) + " " + kUtmRegistration + " /PXRW:Info << /PDU [(M)] >> >>", "", {}, kIsoKind);
    // An info record without an identifier: the two reports are independent, one about the
    // identifier and one about the record round it.
    const auto mapframe = pdf.read();
    EXPECT_TRUE(mapframe->identifierMissing());
    EXPECT_FALSE(mapframe->createdInfoRecord());
}

TEST(HyxMapframe, DocumentWithUnsavedChangesGetsNoIdentifier) {
    HyxPdf pdf("<< " + std::string(kUtm33) + " " + kUtmRegistration + " >>", "", {}, kIsoKind);
    // Set before the read, which looks at the flag to decide whether it may write. Once changes
    // are pending the dictionary stays as it is, as the last check shows.
    host::pdDocSetFlags(pdf.hostDoc(), host::DocNeedsSave);
    const auto mapframe = pdf.read();
    EXPECT_TRUE(mapframe->identifierMissing());
    EXPECT_FALSE(mapframe->createdInfoRecord());
    EXPECT_FALSE(vantorel::pdflkit::hasInfoDict(pdf.hyxDict()));
}

// --- The page and its provider ---------------------------------------------------

std::vector<int> kindsOn(const HyxPdf& pdf) {
    // The kinds come in the order in which the page lists them. The cast is unchecked and relies
    // on the page holding nothing but PdflMapframe objects.
    std::vector<int> kinds;
    for (uint32_t i = 0; i < pdf.page().mapframeCount(); ++i)
        kinds.push_back(static_cast<const vantorel::acrokit::PdflMapframe&>(pdf.page().mapframe(i)).kind());
    return kinds;
}

TEST(HyxMapframeProvider, ReadsEveryEntryLastFirstAndGivesTheCropBoxAsNeatline) {
    HyxPdf pdf("[<< " + std::string(kUtm33) + " " + kUtmRegistration + " /Description (first) >> " +
               "<< /Projection (broken) >> << " + kUtm33 + " " + kUtmRegistration + " /Description (third) >>]");
    // The broken middle entry is passed over without stopping the others, which leaves two of
    // three.
    ASSERT_EQ(pdf.page().mapframeCount(), 2u);
    // The page lists the map frames read last first: the first entry.
    EXPECT_EQ(pdf.page().mapframe(0).name().toStdString(), "first");
    // The dictionary has no /Neatline, so the four corners are the crop box's, and corner 2 lies
    // on its right edge.
    EXPECT_EQ(pdf.page().mapframe(0).neatline().count(), 4u);
    EXPECT_DOUBLE_EQ(pdf.page().mapframe(0).neatline()[2].x, 612);
}

TEST(HyxMapframeProvider, HostileEntriesYieldNoMapframe) {
    for (const char* entry : {"(a string)", "[(x) 7 null]", "[]", "42"}) {
        SCOPED_TRACE(entry);
        HyxPdf pdf(entry);
        EXPECT_EQ(pdf.page().mapframeCount(), 0u);
    }
}

// The ellipsoid and shift to WGS 84 that PROJ's database publishes in a
// transformation (projinfo of its code) as cs2cs words: "+ellps=... " and
// "+towgs84=...", the rotations in the position-vector convention that
// +towgs84 takes. Empty when projinfo fails or its pipeline is not one
// Helmert step between two ellipsoids.
std::string publishedDatum(const std::string& operation) {
    const vantorel::testing::CommandResult info =
        vantorel::testing::runCommand("projinfo -k operation " + operation + " -o PROJ --single-line -q");
    if (!info.ok())
        return "";
    std::istringstream words(info.output);
    std::string ellipsoid;
    std::map<std::string, double> helmert;
    bool coordinateFrame = false;
    bool inHelmert = false;
    // previous is set in the loop header so that it is right even after a continue; the test for
    // +inv needs it.
    for (std::string word, previous; words >> word; previous = word) {
        // A new step ends the Helmert one, so its parameters cannot land among the shift values.
        if (word == "+step")
            inHelmert = false;
        // Only the first ellipsoid counts: it belongs to the datum the pipeline starts from, a
        // later one to the system it ends in.
        if (word.rfind("+ellps=", 0) == 0 && ellipsoid.empty())
            ellipsoid = word;
        if (word == "+proj=helmert") {
            // An inverted step holds the values of the opposite direction, which +towgs84 would
            // apply the wrong way round.
            if (previous == "+inv")
                return "";
            inHelmert = true;
            continue;
        }
        const size_t equals = word.find('=');
        if (!inHelmert || equals == std::string::npos)
            continue;
        if (word == "+convention=coordinate_frame")
            coordinateFrame = true;
        else if (word.rfind("+convention=", 0) != 0)
            helmert[word.substr(1, equals - 1)] = std::stod(word.substr(equals + 1));
    }
    if (ellipsoid.empty() || helmert.empty())
        return "";
    // The two conventions differ only in the sign of the rotations; the shifts and the scale stay.
    const double rotation = coordinateFrame ? -1 : 1;
    std::ostringstream words84;
    words84.precision(17);
    // A three-value transformation has no rx, ry, rz or s; asking the map for them inserts 0, so
    // seven values are written either way.
    words84 << ellipsoid << " +towgs84=" << helmert["x"] << "," << helmert["y"] << "," << helmert["z"] << ","
            << rotation * helmert["rx"] << "," << rotation * helmert["ry"] << "," << rotation * helmert["rz"] << ","
            << helmert["s"];
    return words84.str();
}

// A projected system on a datum with a shift to WGS 84 keeps its datum,
// ellipsoid and shift: a page point reaches WGS 84 where cs2cs puts the
// point's projected value with the ellipsoid and shift PROJ's database
// publishes for the datum (the transformation of the same values), so that
// a wrong value in our datum table shows. The dictionary's own datum is
// NAD 27's shift of the southern United States.
TEST(HyxMapframe, ProjectedSystemsKeepTheirDatumsShift) {
    ASSERT_TRUE(vantorel::testing::toolAvailable("cs2cs")) << vantorel::testing::missingTool("cs2cs");
    ASSERT_TRUE(vantorel::testing::toolAvailable("projinfo")) << vantorel::testing::missingTool("projinfo");
    const std::string clarke = "<< /Description (Local) /Ellipsoid << /Description (Clarke) /SemiMajorAxis 6378206.4 "
                               "/InvFlattening 294.9786982 >> /ToWGS84 << /dx -8 /dy 160 /dz 176 >> >>";
    const std::string tm = " /CentralMeridian 15 /ScaleFactor 0.9996 /FalseEasting 500000";
    const struct {
        std::string datum;
        std::string projection;
        const char* projString;
        const char* operation;  // the published transformation to WGS 84; none for WGS 84 itself
    } cases[] = {
        // ED50, the seven values of the NGA mean.
        {"(EUR-7)", "/ProjectionType (UT) /Zone 33 /Hemisphere (N)", "+proj=utm +zone=33", "ESRI:108335"},
        // ED50, western Europe.
        {"(EUR-A)", "/ProjectionType (UT) /Zone 33 /Hemisphere (N)", "+proj=utm +zone=33", "EPSG:1134"},
        // OSGB 36, England.
        {"(OGB-A)", "/ProjectionType (TC)" + tm, "+proj=tmerc +lon_0=15 +k=0.9996 +x_0=500000", "EPSG:1196"},
        {clarke, "/ProjectionType (TC)" + tm, "+proj=tmerc +lon_0=15 +k=0.9996 +x_0=500000", "EPSG:1173"},
        {"(WGE)", "/ProjectionType (UT) /Zone 33 /Hemisphere (N)", "+proj=utm +zone=33", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.datum);
        const std::string datum = c.operation ? publishedDatum(c.operation) : "+datum=WGS84";
        ASSERT_FALSE(datum.empty()) << "projinfo gives no Helmert shift for " << c.operation;
        HyxPdf pdf("<< /Projection << " + c.projection + " /Datum " + c.datum + " >> " + kUtmRegistration + " >>");
        const auto mapframe = pdf.read();
        ASSERT_TRUE(mapframe->isValid()) << errorOf(*mapframe);
        // (300, 400) lies inside the registered page and maps to about (509803.9, 5310101.0);
        // being the map frame's own value, it gives cs2cs the same starting point.
        const yanal::Point world = mapframe->pageToMapframe(300, 400, 0);
        yanal::Point onEarth;
        ASSERT_TRUE(mapframe->pageToWorld(vantorel::geokit::CoordSys("EPSG:4326"), onEarth, 300, 400, 0));
        char input[96];
        std::snprintf(input, sizeof input, "%.10f %.10f\n", world.x, world.y);
        const vantorel::testing::CommandResult oracle = vantorel::testing::runCommand(
            "cs2cs -f %.12f " + std::string(c.projString) + " " + datum + " +to +proj=longlat +datum=WGS84", input);
        ASSERT_TRUE(oracle.ok()) << oracle.output;
        double longitude = 0;
        double latitude = 0;
        std::istringstream(oracle.output) >> longitude >> latitude;
        // 1e-7 degrees is about a centimetre on the ground, while a lost datum shift would be off
        // by many metres.
        EXPECT_NEAR(onEarth.x, longitude, 1e-7) << wktOf(*mapframe) << "\n" << datum;
        EXPECT_NEAR(onEarth.y, latitude, 1e-7) << wktOf(*mapframe) << "\n" << datum;
    }
}

TEST(HyxMapframeProvider, RunsOnlyForItsKindInTheMask) {
    // The mask 2 does not include kHyxKind, so a dictionary that would otherwise be read is passed
    // over.
    HyxPdf pdf("<< " + std::string(kUtm33) + " " + kUtmRegistration + " >>", "", {}, 2);
    EXPECT_EQ(pdf.page().mapframeCount(), 0u);
}

// An ISO viewport over the whole page in UTM 33 north.
std::string isoViewport(const std::string& bounds) {
    // EPSG 32633 is UTM zone 33 north on WGS 84, the system that kUtm33 spells out, so beside that
    // dictionary only the bounds can make a difference. Bounds are fractions of the viewport's
    // box, while GPTS are latitude before longitude.
    return "/VP [<< /Type /Viewport /BBox [0 0 612 792] /Name (iso) /Measure << /Type /Measure /Subtype /GEO "
           "/Bounds " + bounds + " /GCS << /Type /PROJCS /EPSG 32633 >> "
           "/GPTS [47.8 14.9 48.0 14.9 48.0 15.2 47.8 15.2] /LPTS [0 0 0 1 1 1 1 0] >> >>]";
}

TEST(HyxMapframeProvider, HyxRepeatingAnIsoMapframeIsDroppedAndADifferentOneKept) {
    const std::string hyx = "<< " + std::string(kUtm33) + " " + kUtmRegistration +
                            " /Neatline [0 0 0 792 612 792 612 0] >>";
    {
        // Full bounds cover the page just as the /Neatline does; with system and outline equal,
        // only the ISO map frame remains.
        HyxPdf same(hyx, isoViewport("[0 0 0 1 1 1 1 0]"));
        EXPECT_EQ(kindsOn(same), std::vector<int>{kIsoKind});
    }
    {
        // One corner moved from (1, 0) to (0.5, 0), 306 points to the left, is enough to make it
        // another map.
        HyxPdf shifted(hyx, isoViewport("[0 0 0 1 1 1 0.5 0]"));
        EXPECT_EQ(kindsOn(shifted), (std::vector<int>{kHyxKind, kIsoKind}));
    }
    {
        const std::string otherZone = "<< /Projection << /ProjectionType (LE) /Datum (WGE) /StandardParallelOne 40 "
                                      "/StandardParallelTwo 50 /CentralMeridian 15 >> " +
                                      std::string(kUtmRegistration) + " /Neatline [0 0 0 792 612 792 612 0] >>";
        // Here the outlines agree and the projection differs, which by itself is enough for both
        // map frames to be kept.
        HyxPdf otherProjection(otherZone, isoViewport("[0 0 0 1 1 1 1 0]"));
        EXPECT_EQ(kindsOn(otherProjection), (std::vector<int>{kHyxKind, kIsoKind}));
    }
}

// --- Construction from options ---------------------------------------------------

TEST(HyxMapframe, GeoregistersFromOptionsThroughThePage) {
    HyxPdf pdf("");
    yanal::Polygon pagePoints;
    pagePoints.add(0, 0);
    pagePoints.add(612, 792);
    yanal::Polygon worldPoints;
    worldPoints.add(500000, 5300000);
    worldPoints.add(520000, 5320000);
    vantorel::geokit::MapframeOpts opts("EPSG:32633", "EPSG:4326", "", pagePoints, worldPoints, yanal::Polygon(),
                                        nullptr, nullptr, false, kHyxKind);
    opts.name = "made";
    std::unique_ptr<vantorel::geokit::Mapframe> made(pdf.page().createMapframe(opts));
    auto* hyx = dynamic_cast<HyxMapframe*>(made.get());
    ASSERT_NE(hyx, nullptr);
    EXPECT_TRUE(hyx->isValid()) << (hyx->errorText() ? hyx->errorText() : "");
    EXPECT_TRUE(hyx->georegistered());
    EXPECT_TRUE(hyx->displayFormatSet());
    EXPECT_EQ(hyx->name().toStdString(), "made");
    EXPECT_EQ(hyx->neatline().count(), 4u);
    EXPECT_NEAR(hyx->pageToMapframe(612, 792, 0).x, 520000, 1e-6);

    opts.coordSysText = "+proj=robin +datum=WGS84";
    std::unique_ptr<vantorel::geokit::Mapframe> robinson(pdf.page().createMapframe(opts));
    // Robinson is a system that the dictionary cannot express, so creation gives a map frame with
    // an error text and not a null pointer.
    EXPECT_STREQ(robinson->errorText(), "There are invalid parameters for this dictionary type.");

    // Back to the system that worked, so that the matrix is the only thing left to fail.
    opts.coordSysText = "EPSG:32633";
    opts.pageToWorld = std::make_unique<yanal::Transform>();
    // With both scale terms at 0 the matrix has no inverse, and world points could not be taken
    // back to the page.
    opts.pageToWorld->a = 0;
    opts.pageToWorld->d = 0;
    std::unique_ptr<vantorel::geokit::Mapframe> singular(pdf.page().createMapframe(opts));
    EXPECT_STREQ(singular->errorText(), "There was a CTM error.");
}

TEST(HyxMapframe, EquirectangularWorldPointsInDegreesArePlacedIntoTheSystem) {
    HyxPdf pdf("");
    yanal::Polygon pagePoints;
    pagePoints.add(0, 0);
    pagePoints.add(612, 792);
    // The first point is in degrees, the second in metres, though the system is in metres
    // throughout; the two have to be told apart point by point.
    yanal::Polygon worldPoints;
    worldPoints.add(10, 50);
    worldPoints.add(1000000, 6000000);
    vantorel::geokit::MapframeOpts opts("+proj=eqc +lat_ts=0 +lon_0=0 +datum=WGS84 +type=crs", "", "", pagePoints,
                                        worldPoints, yanal::Polygon(), nullptr, nullptr, false, kHyxKind);
    std::unique_ptr<vantorel::geokit::Mapframe> made(pdf.page().createMapframe(opts));
    ASSERT_TRUE(made->isValid()) << made->errorText();
    // The first point is placed by the map frame's own conversion (which
    // may differ from PROJ's here, see the coordinate-system layer); the
    // second is metres already and stays.
    std::vector<yanal::Point> expected{yanal::Point(10, 50)};
    ASSERT_TRUE(made->geographicToWorldList(expected));
    // Shows that a conversion took place at all: 10 degrees along the equator are about 1113195 m,
    // whereas an untouched value would still be 10.
    EXPECT_GT(expected[0].x, 1.1e6);
    EXPECT_DOUBLE_EQ(made->worldPoints()[0].x, expected[0].x);
    EXPECT_DOUBLE_EQ(made->worldPoints()[0].y, expected[0].y);
    EXPECT_DOUBLE_EQ(made->worldPoints()[1].x, 1000000);
}

} // namespace
