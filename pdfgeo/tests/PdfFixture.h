#pragma once
// Writes small PDF files for the tests: the objects in order as objects 1,
// 2, ... (object 1 is the catalog), with a correct cross-reference table.

#include "testsupport/TempFolder.h"

#include <cstdio>
#include <string>
#include <vector>

namespace pdfgeo_test {

inline std::string writePdf(const vantorel::testing::TempFolder& folder, const std::string& name,
                            const std::vector<std::string>& objects) {
    std::string text = "%PDF-1.7\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(text.size());
        text += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = text.size();
    text += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        text += line;
    }
    text += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
            " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return folder.write(name, text);
}

// A stream object's text for the fixture writer.
inline std::string streamObject(const std::string& dictEntries, const std::string& data) {
    return "<< " + dictEntries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" +
           data + "\nendstream";
}

} // namespace pdfgeo_test
