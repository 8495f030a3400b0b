#pragma once
// A file attached to a PDF: a document attachment bound to the host's
// Filespec dictionary of the embedded file. An attachment added through
// PdflGeoDoc::addAttachment has none until it is embedded. Host
// user-interface thread only.
//
// Nothing here throws: host errors are logged at error severity through the
// root logger with the host's message and give the failure value.

#include "geokit/GeoDocAttachment.h"
#include "host/PDNameTree.h"

namespace vantorel::acrokit {

using toolkit::String;

class PdflGeoDocAttachment : public geokit::GeoDocAttachment {
public:
    // fileSpec may be null (not embedded yet).
    PdflGeoDocAttachment(const String& name, const String& description, host::PDFileSpec fileSpec);
    ~PdflGeoDocAttachment() override;

    // Writes the embedded data. A path ending in '/' (after '\' became '/')
    // is a folder, made with its parents when missing; the file in it is
    // prefix followed by the attachment's name reduced to a plain file name
    // (safeFileName), numbered when that name is taken, and a name that
    // reduces to nothing is refused. Any other path is the file itself,
    // replaced whole when it exists. False, with a logged line, on failure.
    bool extract(const String& path, const String& prefix) override;
    // The embedded file's modification date as formatDateTime writes it;
    // empty when it has none.
    String dateText() const override;
    // The "Desc" text of the Filespec dictionary; empty when absent.
    String storedDescription() const override;
    // The embedded file's size in bytes (saturated to int).
    int hostNumber() const override;

    host::PDFileSpec fileSpec() const { return fileSpec_; }

private:
    host::PDFileSpec fileSpec_;
};

} // namespace vantorel::acrokit
