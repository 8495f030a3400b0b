#include "pdfgeo/RegisterConverters.h"

#include "pdfgeo/PdflTwxConverter.h"
#include "twx/GpxTwxConverter.h"
#include "twx/ShapeImpExp.h"
#include "twx/TwxConverter.h"
#include "twx/TwxKmlConverter.h"
#include "twx/TwxTwzConverter.h"
#include "twx/TwxXmlConverter.h"

namespace vantorel::twx {

void registerConverters() {
    registerImporter(new TwxXmlConverter());
    registerImporter(new TwxKmlConverter());
    registerImporter(new TwxTwzConverter());
    registerImporter(new shpkit::ShapeImpExp());
    registerImporter(new acrokit::PdflTwxConverter());
    registerImporter(new GpxTwxConverter());
}

} // namespace vantorel::twx
