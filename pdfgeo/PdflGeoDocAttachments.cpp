#include "pdfgeo/PdflGeoDoc.h"

#include "geokit/DataSource.h"
#include "geokit/GeoPage.h"
#include "host/Error.h"
#include "host/PDNameTree.h"
#include "pdfgeo/CosHelpers.h"
#include "pdfgeo/PdflGeoDocAttachment.h"
#include "toolkit/logging/Logger.h"

#include <string>

namespace vantorel::acrokit {

// Embedded files: the pairs of the root "Names" array of the document's
// "EmbeddedFiles" name tree. Entries kept only under "Kids" are not read.

namespace {

constexpr std::size_t kHostMessageSize = 4096;

std::string hostMessage(const host::CallFailure& failure) {
    std::string message = failure.text;
    if (message.size() >= kHostMessageSize)
        message.resize(kHostMessageSize - 1);
    return message;
}

} // namespace

void PdflGeoDoc::loadAttachments() {
    host::CosObj names;
    const bool found = host::guardedRun([&] {
        const host::PDNameTree tree = host::pdDocNameTree(hostDocument_, host::atomFromString("EmbeddedFiles"));
        if (host::pdNameTreeIsValid(tree))
            names = host::cosDictGet(host::pdNameTreeRoot(tree), "Names");
    });
    if (!found || host::cosType(names) != host::CosType::Array)
        return;
    const std::size_t length = host::cosArrayLength(names);
    // An odd array leaves its last name without a value, which reads as
    // the null object and is skipped like any null value.
    for (std::size_t i = 0; i < length; i += 2) {
        const host::CosObj key = host::cosArrayGet(names, i);
        const host::CosObj value = host::cosArrayGet(names, i + 1);
        // Malformed entries are skipped without a message, like every
        // malformed dictionary of the document.
        if (host::cosType(value) != host::CosType::Dict)
            continue;
        host::CallFailure failure;
        host::guardedRun(
            [&] {
                const String description = pdflkit::cosValueToString(host::cosDictGet(value, "UF"));
                const host::PDFileSpec spec = host::pdFileSpecFromCosObj(value);
                appendAttachment(new PdflGeoDocAttachment(pdflkit::cosValueToString(key), description, spec));
            },
            &failure);
        if (failure) {
            const std::string message = hostMessage(failure);
            toolkit::Logger::root()->error(String(message), "PdflGeoDoc::loadAttachments", __LINE__);
            setErrorText(message.c_str());
        }
    }
}

geokit::GeoDocAttachment* PdflGeoDoc::addAttachment(const String& name, const String& description) {
    if (!hasMapframes())
        toolkit::Logger::root()->error("Unable to add an attachment to a non-geo-registered document.",
                                       "PdflGeoDoc::addAttachment", __LINE__);
    auto* attachment = new PdflGeoDocAttachment(name, description, host::PDFileSpec{});
    appendAttachment(attachment);
    return attachment;
}

void PdflGeoDoc::removeAttachment(geokit::GeoDocAttachment* attachment) {
    if (!hasMapframes())
        toolkit::Logger::root()->error("Unable to remove an attachment from a non-geo-registered document.",
                                       "PdflGeoDoc::removeAttachment", __LINE__);
    deleteAttachment(attachment);
}

} // namespace vantorel::acrokit
