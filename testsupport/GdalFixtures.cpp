#include "testsupport/GdalFixtures.h"

namespace vantorel::testing {

CommandResult makeGeoPdf(const std::string& pdfPath, const std::string& createArguments,
                         const std::string& pdfOptions) {
    const std::string tif = shellQuoted(pdfPath + ".tif");
    return runCommand("gdal_create -q -of GTiff " + createArguments + " " + tif +
                      " 2>&1 && gdal_translate -q -of PDF -co GEO_ENCODING=ISO32000 " + pdfOptions + " " + tif + " " +
                      shellQuoted(pdfPath) + " 2>&1");
}

} // namespace vantorel::testing
