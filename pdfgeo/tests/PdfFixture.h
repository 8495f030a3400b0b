#pragma once
// Writes small PDF files for the tests: the objects in order as objects 1,
// 2, ... (object 1 is the catalog), with a correct cross-reference table.

#include "testsupport/PdfText.h"
#include "testsupport/TempFolder.h"

#include <string>
#include <vector>

namespace pdfgeo_test {

inline std::string writePdf(const vantorel::testing::TempFolder& folder, const std::string& name,
                            const std::vector<std::string>& objects) {
    return folder.write(name, vantorel::testing::pdfText(objects, "/Root 1 0 R"));
}

// A stream object's text for the fixture writer.
inline std::string streamObject(const std::string& dictEntries, const std::string& data) {
    return "<< " + dictEntries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" +
           data + "\nendstream";
}

// The objects of a one-page document: the catalog (1), the page tree (2) and
// the page (3) of the media box ("[0 0 612 792]") with further entries;
// objects: further objects, numbered from 4 on.
inline std::vector<std::string> onePageObjects(const std::string& mediaBox, const std::string& pageEntries = "",
                                               const std::vector<std::string>& objects = {}) {
    std::vector<std::string> all = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                    "<< /Type /Page /Parent 2 0 R /MediaBox " + mediaBox + " " + pageEntries + " >>"};
    all.insert(all.end(), objects.begin(), objects.end());
    return all;
}

// A 3-D annotation over the rectangle ("100 200 300 400") whose info record
// names its model by the identifier text, with its 3-D stream at the
// object number; threeDStream() is such a stream.
inline std::string threeDAnnotation(const std::string& rect, const std::string& modelId, int streamNumber) {
    return "<< /Type /Annot /Subtype /3D /Rect [" + rect + "] /3DD " + std::to_string(streamNumber) +
           " 0 R /PXRW:Info << /MF (" + modelId + ") >> >>";
}
inline std::string threeDStream() { return streamObject("/Type /3D /Subtype /U3D", "U3D"); }

} // namespace pdfgeo_test
