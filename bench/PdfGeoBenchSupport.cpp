/*
 * Lays out a grid of equal map sheets in UTM zone 33 N and turns it into PDF input by two routes.
 * One builds the PDF objects as text, converting sheet corners to degrees through GDAL; the other
 * writes an XML composition beside the target and passes it to the gdal_create command. Both take
 * their corners from sheetOrigin, so page i covers the same ground in either file.
 */
#include "bench/PdfGeoBenchSupport.h"

#include "testsupport/PdfText.h"

#include <ogr_spatialref.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <vector>

namespace vantorel::bench {

namespace {

// Metres of ground. On a 612 x 792 page this is about 32.68 m a point across and 32.83 m up, so
// the scales differ slightly.
constexpr double kSheetWidth = 20000;
constexpr double kSheetHeight = 26000;
constexpr int kSheetsPerRow = 10;

// Goes into a PDF literal string unescaped, which works because it holds no parentheses or
// backslashes.
const char* const kUtm33Esri =
    "PROJCS[\"WGS_1984_UTM_Zone_33N\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\","
    "6378137.0,298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],"
    "PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"False_Easting\",500000.0],PARAMETER[\"False_Northing\",0.0],"
    "PARAMETER[\"Central_Meridian\",15.0],PARAMETER[\"Scale_Factor\",0.9996],PARAMETER[\"Latitude_Of_Origin\",0.0],"
    "UNIT[\"Meter\",1.0]]";

// Seventeen significant digits bring a double back exactly when it is parsed.
std::string number(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// The south-west corner of sheet i.
void sheetOrigin(int i, double& x, double& y) {
    // Columns run east and rows north: sheet 23 is column 3, row 2, so its corner is (560000,
    // 5352000).
    x = 500000 + kSheetWidth * (i % kSheetsPerRow);
    y = 5300000 + kSheetHeight * (i / kSheetsPerRow);
}

} // namespace

bool writeDualSeries(const std::string& path, int pages) {
    OGRSpatialReference utm;
    OGRSpatialReference wgs84;
    utm.importFromEPSG(32633);
    wgs84.importFromEPSG(4326);
    // GPTS are latitude, longitude pairs: EPSG:4326's own axis order.
    std::unique_ptr<OGRCoordinateTransformation> toDegrees(OGRCreateCoordinateTransformation(&utm, &wgs84));
    if (!toDegrees)
        return false;
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>"};
    std::string kids;
    // Page i is object 3 + i, after the catalog and the page tree, so the objects must be pushed
    // in that order.
    for (int i = 0; i < pages; ++i)
        kids += std::to_string(3 + i) + " 0 R ";
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
    for (int i = 0; i < pages; ++i) {
        double x0 = 0;
        double y0 = 0;
        sheetOrigin(i, x0, y0);
        // The unit square's corners as GDAL lists them: upper left, lower
        // left, lower right, upper right.
        double xs[4] = {x0, x0, x0 + kSheetWidth, x0 + kSheetWidth};
        double ys[4] = {y0 + kSheetHeight, y0, y0, y0 + kSheetHeight};
        // Converts in place: xs then holds latitudes and ys longitudes. A failure returns before
        // the file is opened.
        if (!toDegrees->Transform(4, xs, ys))
            return false;
        std::string gpts;
        for (int k = 0; k < 4; ++k)
            gpts += number(xs[k]) + " " + number(ys[k]) + " ";
        // LPTS lists the unit square's corners in the order of xs and ys, pairing each with its
        // GPTS entry.
        const std::string viewport =
            "/VP [<< /Type /Viewport /Name (Layer) /BBox [0 0 612 792] /Measure << /Type /Measure /Subtype /GEO "
            "/Bounds [0 1 0 0 1 0 1 1] /LPTS [0 1 0 0 1 0 1 1] /GPTS [" +
            gpts + "] /GCS << /Type /PROJCS /EPSG 32633 /WKT (" + kUtm33Esri + ") >> >> >>]";
        auto item = [](double px, double py, double wx, double wy) {
            return "[" + number(px) + " " + number(py) + " " + number(wx) + " " + number(wy) + "]";
        };
        // Registration pairs page points with UTM metres directly, counterclockwise from the lower
        // left.
        const std::string hyx =
            "/HYXDict << /Projection << /ProjectionType (UT) /Zone 33 /Hemisphere (N) /Datum (WGE) /Units (M) >> "
            "/Registration [" +
            item(0, 0, x0, y0) + item(612, 0, x0 + kSheetWidth, y0) +
            item(612, 792, x0 + kSheetWidth, y0 + kSheetHeight) + item(0, 792, x0, y0 + kSheetHeight) +
            "] /Description (Sheet " + std::to_string(i + 1) + ") >>";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] " + viewport + " " + hyx + " >>");
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << testing::pdfText(objects, "/Root 1 0 R");
    // Flushing first lets a failed write of buffered bytes show in the result.
    return bool(file.flush());
}

bool makeIsoSeries(const std::string& path, int pages) {
    std::string xml = "<PDFComposition>";
    for (int i = 0; i < pages; ++i) {
        double x0 = 0;
        double y0 = 0;
        sheetOrigin(i, x0, y0);
        auto control = [](double x, double y, double gx, double gy) {
            return "<ControlPoint x=\"" + number(x) + "\" y=\"" + number(y) + "\" GeoX=\"" + number(gx) +
                   "\" GeoY=\"" + number(gy) + "\"/>";
        };
        xml += "<Page><DPI>72</DPI><Width>612</Width><Height>792</Height><Georeferencing><SRS>EPSG:32633</SRS>"
               "<BoundingBox x1=\"0\" y1=\"0\" x2=\"612\" y2=\"792\"/>" +
               control(0, 0, x0, y0) + control(612, 0, x0 + kSheetWidth, y0) +
               control(0, 792, x0, y0 + kSheetHeight) + control(612, 792, x0 + kSheetWidth, y0 + kSheetHeight) +
               "</Georeferencing><Content/></Page>";
    }
    xml += "</PDFComposition>";
    const std::string composition = path + ".xml";
    // The temporary stream closes at the end of this statement, so the XML is complete before
    // gdal_create reads it.
    std::ofstream(composition, std::ios::binary | std::ios::trunc) << xml;
    const std::string command = "gdal_create -q -of PDF -co COMPOSITION_FILE=" + composition + " " + path +
                                " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

} // namespace vantorel::bench
