#pragma once
// The package manifest "manifest.kvx": a small XML file in a package folder
// that names the package archive (.twz) and what was unpacked from it (the
// map PDF, a KML file, the TWX store). The launcher writes it after
// unpacking; the plug-in shell reads it when a document opens from a
// package folder and writes it again when the document is saved as a
// collaboration file.
//
// The written file is exactly:
//
//     <?xml version="1.0" encoding="UTF-8"?>
//     <manifest>
//       <archive>ARCHIVE</archive>
//       <pdf>PDF</pdf>
//       <kml>KML</kml>
//       <twx>TWX</twx>
//     </manifest>
//
// UTF-8 without byte-order mark, lines ended by a line feed, the four texts
// escaped as XML character data. The reader also takes UTF-16, free white
// space between the elements and the four elements in any order.
//
// Trust: package folders hold what other people sent, so a manifest is
// taken as valid only when the files it names are where the launcher puts
// them. The map PDF, the KML file and the TWX store are unpacked into the
// package folder and written as absolute paths, so each of them, when
// named, must be an absolute path whose real location (symbolic links
// resolved) is a file inside the manifest's folder. The archive is the
// package file the user opened or chose when saving, which lies anywhere:
// it must only name an existing file. Every named file must be a regular
// file (a folder is not a file).
//
// Threads: the functions run on the caller's thread; they share only the
// constant file name, made once on first use.

#include "toolkit/String.h"

namespace vantorel::toolkit {
class XmlElement;
}

namespace vantorel::twx {

// A plain record with value semantics.
struct PackageManifest {
    // True only after a successful readPackageManifest.
    bool valid = false;
    // The manifest file's path; its folder is the package folder.
    toolkit::String path;
    // Path of the .twz archive.
    toolkit::String archive;
    // Path of the map PDF, or empty.
    toolkit::String pdf;
    // Path of a KML file, or empty.
    toolkit::String kml;
    // Path of the TWX store file.
    toolkit::String twx;

    // Writes the four texts as the manifest of the folder of path. False
    // when path is empty (a record that was never read has no folder) or
    // when writePackageManifest fails.
    bool save() const;
};

// "manifest.kvx".
const toolkit::String& manifestFileName();

// Writes "manifest.kvx" into folder (with or without a trailing '/'; the
// folder must exist). The file is replaced only once the new one is whole:
// on any failure an existing manifest stays as it was and no file is left
// behind. False when a text holds a character XML cannot carry (controls
// other than tab, line feed and carriage return, U+FFFE, U+FFFF, or bytes
// that are not UTF-8) or when the file cannot be written.
bool writePackageManifest(const toolkit::String& folder, const toolkit::String& archive,
                          const toolkit::String& pdf, const toolkit::String& kml,
                          const toolkit::String& twx);

// Fills record from the manifest file and returns it. Never throws and
// never says why it refuses. An unreadable or malformed file, a root other
// than "manifest" or a root without exactly four children (comments
// count) leaves the texts unchanged. Otherwise each child named "archive",
// "pdf", "kml" or "twx" sets that text (the element's character content,
// white space condensed; a later one wins) and others are skipped. valid
// becomes true, and path becomes manifestPath, only when the texts pass the
// checks described at the top; on every refusal valid becomes false.
PackageManifest& readPackageManifest(PackageManifest& record, const toolkit::String& manifestPath);

// Whether the package's archive may be replaced and new files can be
// created beside it: the archive is not read-only (its owner's write bit,
// the read-only attribute) and canCreateFileIn holds for its folder.
bool isFolderWritable(const PackageManifest& manifest);

// Appends to parent an element of that name holding one character-content
// node with text (an empty text too, so that the element prints as a start
// and an end tag). False, with parent unchanged, when the name is empty or
// the text holds a character XML cannot carry (see writePackageManifest);
// false too when parent takes no children.
bool appendTextElement(toolkit::XmlElement& parent, const toolkit::String& name, const toolkit::String& text);

// The text is not empty and names an existing regular file (links
// followed; a relative text is taken from the current folder).
bool requiredFileExists(const toolkit::String& text);
// The text is empty or names an existing regular file.
bool optionalFileExists(const toolkit::String& text);

// Whether a new file can be made in folder: the folder is not read-only
// (its owner's write bit) and a uniquely named empty file with the prefix
// "kvx" can be created there. The file is removed again at once; nothing
// is left behind.
bool canCreateFileIn(const toolkit::String& folder);

} // namespace vantorel::twx
