#pragma once
// A component's settings, read from XML files that may exist in several
// places and merged so that later places override earlier ones:
//   1. an XML text given by the caller,
//   2. the maker's common-files folder,
//   3. the product's installation folder,
//   4. the all-users application-data folder,
//   5. the current user's application-data folder,
//   6. an explicit folder.
// Keys are '/'-separated element paths below the root element, optionally
// ending in an "@name" step that selects an attribute: "Logging/file/@level".
// Missing, unreadable or malformed files are skipped without a message.

#include "toolkit/String.h"
#include "toolkit/xml/XmlDoc.h"

namespace vantorel::toolkit {

class Config {
public:
    // Reads the sources described above; never throws. Any argument may be
    // empty; fileName is given without the ".xml" extension.
    Config(const String& productName, const String& subfolder, const String& fileName,
           const String& explicitFolder = String(), const String& xmlText = String());
    virtual ~Config();

    // True and the value in out when the key exists; false and out unchanged
    // otherwise.
    bool getString(const String& key, String& out) const;
    // When the key exists, out becomes false for "false" and "no" (ASCII case
    // ignored) and true for every other text, the empty text included.
    bool getBool(const String& key, bool& out) const;
    // When the key exists, out becomes the leading decimal integer of the
    // text, 0 when there is none.
    bool getInt(const String& key, int& out) const;

    const XmlDoc& document() const { return document_; }
    // A document was read, from the given text or from a file.
    bool hasDocument() const { return hasDocument_; }
    // At least one source was read.
    bool loaded() const { return loaded_; }

private:
    void readText(const String& xmlText);
    void readFile(const String& path);

    XmlDoc document_;
    bool hasDocument_ = false;
    bool loaded_ = false;
};

// Merges the element from (a later source) into the element into: attribute
// values replace those of the same name or are appended; each child merges
// into the first child of into with the same name (an unnamed one replaces
// it) or is appended. Nothing is removed.
void mergeXmlElement(const XmlElement& from, XmlElement& into);

// The maker's folder below the common-files folder, "<common files>/Vantorel/",
// then the subfolder and '/' when one is given. Empty when the common-files
// folder is unknown.
String commonFilesPath(const String& subfolder);

// The all-users (allUsers) or the current user's application-data folder,
// then "Vantorel Technologies/", the product, '/', and the subfolder and '/'
// when one is given. The application-data folder itself is created when it
// is missing. Empty when it is unknown.
String appDataPath(const String& productName, const String& subfolder, bool allUsers);

} // namespace vantorel::toolkit
