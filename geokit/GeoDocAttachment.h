#pragma once
// A file attached to a document. The model keeps its name and description;
// the document class that holds the file supplies its content and the
// host's data about it.

#include "toolkit/String.h"

namespace vantorel::geokit {

using toolkit::String;

class GeoDocAttachment {
public:
    GeoDocAttachment(const String& name, const String& description);
    GeoDocAttachment(const GeoDocAttachment&) = delete;
    GeoDocAttachment& operator=(const GeoDocAttachment&) = delete;
    virtual ~GeoDocAttachment();

    // Writes the attached file's content to path; false when it cannot.
    // The second text is passed on to the document class (the model passes
    // it empty).
    virtual bool extract(const String& path, const String& option) = 0;
    // The attached file's date as formatDateTime writes it.
    virtual String dateText() const = 0;
    // The description stored with the attachment in the document.
    virtual String storedDescription() const = 0;
    // A number the host reports for the attached file.
    virtual int hostNumber() const = 0;

    const String& description() const { return description_; }
    // The attached file's name, by which the document finds the attachment.
    const String& name() const { return name_; }

private:
    String description_;
    String name_;
};

} // namespace vantorel::geokit
