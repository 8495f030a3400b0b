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

} // namespace pdfgeo_test
