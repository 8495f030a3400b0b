#pragma once
// Paths as the library sees them: UTF-8 text with forward slashes, plus the
// component-wise arithmetic that resolves one path against another.

#include "toolkit/String.h"
#include "toolkit/StringVec.h"

namespace vantorel::toolkit {

// A normalised path text. Every constructor from text normalises: "/\" runs
// lose their '/', backslashes become '/', a leading "file://" goes (and the
// '/' before a drive letter with it, so "file:///C:/x" gives "C:/x").
class Path {
public:
    Path() = default;
    Path(const String& text);
    Path(const char* text);

    const String& text() const { return text_; }
    const char* c_str() const { return text_.c_str(); }
    // The text starts with an ASCII letter and ':'.
    bool hasDrive() const { return hasDrive_; }
    // The text ends with '/'.
    bool isDirectory() const { return isDirectory_; }

    // Empty for a directory path; else the text after the last '/'.
    String fileName() const;
    // fileName() cut at its last '.', unless that '.' is its first character.
    String baseName() const;
    // A directory path itself; else the text up to and including the last '/'.
    String directory() const;
    // The text after the last '.'; empty when there is none or when a '/'
    // follows it.
    String extension() const;
    bool endsWithSlash() const;

    // dir trimmed of white space, a '/' added unless it is empty or ends with
    // one, then part.
    static Path join(const String& dir, const String& part);
    // A relative path prefixed with the current working directory.
    Path absolute() const;

    // Backslashes to '/' after dropping the '/' of every "/\" pair.
    static String normalizeSeparators(const String& text);

private:
    void normalize();

    String text_;
    bool hasDrive_ = false;
    bool isDirectory_ = false;
};

// The components of a path split at '/' or '\', with "." dropped and ".."
// cancelling the component before it. Empty components survive only at the
// start, so "/x" and "//server/share" keep their leading separators.
class PathComponents {
public:
    explicit PathComponents(const String& text);

    const StringVec& components() const { return components_; }
    unsigned count() const { return components_.count(); }
    const String& operator[](unsigned index) const { return components_[index]; }

    // The components joined with '/'; a single empty component gives "/".
    const String& text();
    // The last component, or the empty text.
    String last() const;
    // last() cut at its last '.', unless that '.' is its first character.
    String lastStem() const;

private:
    StringVec components_;
    String joined_;
    bool joinedValid_ = false;
};

StringVec splitPath(const String& text);
String joinPath(const StringVec& components);

// relative resolved against the folder base; a relative path that is
// absolute (leading separator) or starts with a drive comes back unchanged.
String resolvePath(const String& relative, const String& base);

} // namespace vantorel::toolkit
