/*
 * Joins the given object bodies into one PDF text, noting where each object starts so that the
 * table and startxref can point there.
 */
#include "testsupport/PdfText.h"

#include <cstddef>
#include <cstdio>

namespace vantorel::testing {

std::string pdfText(const std::vector<std::string>& objects, const std::string& trailerEntries) {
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
        // The format requires entries of exactly 20 bytes, hence the blank before the newline. The
        // first object follows the 9-byte header, so its entry starts "0000000009 00000 n".
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        text += line;
    }
    text += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " " + trailerEntries +
            " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return text;
}

} // namespace vantorel::testing
