#include "toolkit/files/Path.h"

#include "toolkit/FormattedText.h"

#include <cctype>
#include <cstring>
#include <string>

namespace vantorel::toolkit {

namespace {

bool isAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Cuts at the last '.', unless the name starts with it (".profile").
String stemOf(const String& name) {
    int dot = name.rfind('.');
    return dot > 0 ? name.substring(0, unsigned(dot)) : name;
}

} // namespace

Path::Path(const String& text) : text_(text) { normalize(); }

Path::Path(const char* text) : text_(text) { normalize(); }

String Path::normalizeSeparators(const String& text) {
    const char* s = text.c_str();
    if (!std::strchr(s, '\\'))
        return text;
    std::string out;
    out.reserve(text.byteLength());
    for (const char* p = s; *p; ++p) {
        if (*p == '/' && p[1] == '\\')
            continue;
        out += *p == '\\' ? '/' : *p;
    }
    return String(out);
}

void Path::normalize() {
    text_ = normalizeSeparators(text_);
    if (text_.startsWith("file://", true)) {
        const char* rest = text_.c_str() + 7;
        if (std::strlen(rest) > 3 && rest[0] == '/' && isAsciiLetter(rest[1]) && rest[2] == ':')
            ++rest;
        text_ = String(rest);
    }
    const char* s = text_.c_str();
    size_t n = std::strlen(s);
    isDirectory_ = n > 0 && s[n - 1] == '/';
    hasDrive_ = n >= 2 && s[1] == ':' && isAsciiLetter(s[0]);
}

String Path::fileName() const {
    if (isDirectory_)
        return String();
    int slash = text_.rfind('/');
    return slash < 0 ? text_ : text_.substring(unsigned(slash) + 1);
}

String Path::baseName() const { return stemOf(fileName()); }

String Path::directory() const {
    if (isDirectory_)
        return text_;
    int slash = text_.rfind('/');
    return slash < 0 ? String() : text_.substring(0, unsigned(slash) + 1);
}

String Path::extension() const {
    int dot = text_.rfind('.');
    if (dot < 0)
        return String();
    String ext = text_.substring(unsigned(dot) + 1);
    return ext.find('/') >= 0 ? String() : ext;
}

bool Path::endsWithSlash() const { return text_.endsWith("/"); }

Path Path::join(const String& dir, const String& part) {
    String joined(dir);
    joined.trim();
    if (!joined.isEmpty() && !joined.endsWith("/"))
        joined += '/';
    joined += part;
    return Path(joined);
}

Path Path::absolute() const {
    if (hasDrive_ || text_.startsWith("/"))
        return *this;
    return Path(currentDirectory() + text_);
}

PathComponents::PathComponents(const String& text) {
    const char* s = text.c_str();
    if (!*s)
        return;
    bool onlyEmptySoFar = true;
    const char* start = s;
    for (const char* p = s;; ++p) {
        if (*p != '/' && *p != '\\' && *p != '\0')
            continue;
        String piece(start, unsigned(p - start));
        if (piece == "..") {
            const String* last = components_.count() ? components_.at(components_.count() - 1) : nullptr;
            // The root has no parent: "/.." stays "/".
            if (last && last->isEmpty())
                ;
            else if (last && !(*last == ".."))
                components_.truncate(components_.count() - 1);
            else
                components_.add(piece);
        } else if (piece == ".") {
            // "." names the folder it stands in.
        } else if (piece.isEmpty()) {
            // Only leading separators ("/x", "//server") mean something.
            if (onlyEmptySoFar)
                components_.add(piece);
        } else {
            components_.add(piece);
        }
        // Judged by the pieces read, not by what survived: "a/..//x" and
        // "./" must not turn into rooted paths.
        onlyEmptySoFar = onlyEmptySoFar && piece.isEmpty();
        if (*p == '\0')
            break;
        start = p + 1;
    }
}

const String& PathComponents::text() {
    if (!joinedValid_) {
        joined_ = joinPath(components_);
        joinedValid_ = true;
    }
    return joined_;
}

String PathComponents::last() const {
    return components_.count() ? components_[components_.count() - 1] : String();
}

String PathComponents::lastStem() const { return stemOf(last()); }

StringVec splitPath(const String& text) { return PathComponents(text).components(); }

String joinPath(const StringVec& components) {
    if (components.count() == 1 && components[0].isEmpty())
        return String("/");
    String joined;
    for (unsigned i = 0; i < components.count(); ++i) {
        if (i > 0)
            joined += '/';
        joined += components[i];
    }
    return joined;
}

String resolvePath(const String& relative, const String& base) {
    PathComponents rel(relative);
    if (rel.count() > 0 && (rel[0].isEmpty() || rel[0].endsWith(":")))
        return relative;
    StringVec result = PathComponents(base).components();
    // A base of "/" splits into two empty components; the second is the
    // trailing separator, the first the root.
    if (result.count() >= 2 && result[result.count() - 1].isEmpty())
        result.truncate(result.count() - 1);
    unsigned next = 0;
    // Each leading ".." climbs one base folder; the root and an unresolved
    // ".." of the base stay, and the remaining ".." are kept as they are.
    while (next < rel.count() && rel[next] == ".." && result.count() > 0) {
        const String& last = result[result.count() - 1];
        if (last == ".." || last.isEmpty())
            break;
        result.truncate(result.count() - 1);
        ++next;
    }
    for (; next < rel.count(); ++next)
        result.add(rel[next]);
    return joinPath(result);
}

} // namespace vantorel::toolkit
