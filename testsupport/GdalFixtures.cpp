#include "testsupport/GdalFixtures.h"

#include <fstream>

namespace vantorel::testing {

CommandResult makeGeoPdf(const std::string& pdfPath, const std::string& createArguments,
                         const std::string& pdfOptions) {
    const std::string tif = shellQuoted(pdfPath + ".tif");
    return runCommand("gdal_create -q -of GTiff " + createArguments + " " + tif +
                      " 2>&1 && gdal_translate -q -of PDF -co GEO_ENCODING=ISO32000 " + pdfOptions + " " + tif + " " +
                      shellQuoted(pdfPath) + " 2>&1");
}

CommandResult makeComposedGeoPdf(const std::string& pdfPath, const std::string& compositionXml) {
    const std::string xml = pdfPath + ".xml";
    std::ofstream(xml, std::ios::binary | std::ios::trunc) << compositionXml;
    return runCommand("gdal_create -q -of PDF -co COMPOSITION_FILE=" + shellQuoted(xml) + " " + shellQuoted(pdfPath) +
                      " 2>&1");
}

} // namespace vantorel::testing
