/*
 * Builds one settings document out of several XML sources and answers typed lookups in it. The
 * constructor does the reading: the first source that loads becomes the base and later ones are
 * merged over it, so the order of its calls is the order of precedence. Lookups go through
 * getString, which walks the document by the key's steps; getBool and getInt convert the text it
 * finds. When no source loads there is no document, and lookups return false.
 */
#include "toolkit/Config.h"

#include "platform/SpecialFolders.h"
#include "toolkit/ProductInfo.h"
#include "toolkit/files/FileOps.h"

#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace vantorel::toolkit {
namespace {

bool endsWithSeparator(const String& path) { return path.endsWith("/") || path.endsWith("\\"); }

// The folder must already end in a separator, since none is put between it and the subfolder.
String withSubfolder(String folder, const String& subfolder) {
    if (!subfolder.isEmpty())
        folder += subfolder + "/";
    return folder;
}

// The key's element steps; empty steps (from "a//b" or a trailing '/') are
// dropped.
std::vector<std::string> keySteps(const String& key) {
    std::vector<std::string> steps;
    const std::string text = key.toStdString();
    size_t start = 0;
    // For "a//b" the ends found are 1, 2 and 4, giving "a", an empty step and "b"; start then
    // becomes 5, past the size of 4, which ends the loop.
    while (start <= text.size()) {
        size_t end = text.find('/', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            steps.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return steps;
}

// word is lower-case ASCII.
bool equalsIgnoringAsciiCase(const String& text, const char* word) {
    const char* p = text.c_str();
    for (; *p && *word; ++p, ++word) {
        const char lower = (*p >= 'A' && *p <= 'Z') ? char(*p - 'A' + 'a') : *p;
        if (lower != *word)
            return false;
    }
    // Both must end together, or "none" would match "no".
    return *p == '\0' && *word == '\0';
}

// The leading decimal integer (after blanks, with an optional sign), clamped
// to the range of int; 0 when there is none.
int leadingInteger(const String& text) {
    const char* p = text.c_str();
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')
        ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        // Clamping after each digit keeps the next multiplication from overflowing however long
        // the number is. The limit is one above INT_MAX so that a negative number can still reach
        // INT_MIN: "-2147483648" comes out exactly, while "2147483648" is cut to 2147483647 below.
        if (value > 1LL + INT_MAX)
            value = 1LL + INT_MAX;
    }
    if (negative)
        return int(-value < INT_MIN ? INT_MIN : -value);
    return int(value > INT_MAX ? INT_MAX : value);
}

} // namespace

void mergeXmlElement(const XmlElement& from, XmlElement& into) {
    for (const XmlElement::Attribute& attribute : from.attributes()) {
        bool replaced = false;
        for (XmlElement::Attribute& held : into.attributes()) {
            if (held.first == attribute.first) {
                held.second = attribute.second;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            into.attributes().push_back(attribute);
    }
    for (const XmlElement* child : from.children()) {
        // Searched afresh for each child, so when from holds two children of one name and into has
        // none, the first is appended and the second merges into that copy.
        XmlElement* match = into.firstChildNamed(child->name());
        if (!match) {
            if (!into.addChild(child->clone()))
                return;
        } else if (child->name().isEmpty()) {
            into.replaceChild(match->index(), child->clone());
        } else {
            // Going down instead of replacing keeps settings that only the earlier source has: a
            // later file needs to hold just the values it changes.
            mergeXmlElement(*child, *match);
        }
    }
}

String commonFilesPath(const String& subfolder) {
    const std::string folder = platform::specialFolderPath(platform::SpecialFolder::CommonFiles);
    if (folder.empty())
        return String();
    String path(folder);
    if (!endsWithSeparator(path))
        path += "/";
    return withSubfolder(path + "Vantorel/", subfolder);
}

String appDataPath(const String& productName, const String& subfolder, bool allUsers) {
    const std::string folder = platform::specialFolderPath(allUsers ? platform::SpecialFolder::CommonAppData
                                                                   : platform::SpecialFolder::LocalAppData);
    if (folder.empty())
        return String();
    makeDirectories(String(folder), true);  // the data folder is made when it is missing
    String path(folder);
    if (!endsWithSeparator(path))
        path += "/";
    path += ProductInfo::company() + "/" + productName + "/";
    return withSubfolder(path, subfolder);
}

Config::Config(const String& productName, const String& subfolder, const String& fileName,
               const String& explicitFolder, const String& xmlText) {
    const String file = fileName + ".xml";
    // Least specific source first, since each later one overrides the values before it.
    readText(xmlText);
    readFile(commonFilesPath(subfolder) + file);
    const String installFolder = ProductInfo::installPath(productName);
    if (!installFolder.isEmpty())
        readFile(withSubfolder(installFolder, subfolder) + file);
    // Building this path and the next also creates a missing application-data folder, so
    // constructing a Config can change the disk.
    readFile(appDataPath(productName, subfolder, true) + file);
    readFile(appDataPath(productName, subfolder, false) + file);
    String folder = explicitFolder;
    if (!folder.isEmpty() && !endsWithSeparator(folder))
        folder += "/";
    readFile(folder + file);
}

Config::~Config() = default;

void Config::readText(const String& xmlText) {
    if (xmlText.isEmpty())
        return;
    std::unique_ptr<XmlDoc> parsed(XmlDoc::parse(xmlText.c_str(), xmlText.byteLength()));
    if (parsed->error())
        return;
    // The root is cloned because the parsed document is destroyed when this function returns.
    document_.setRoot(parsed->root()->clone());
    hasDocument_ = loaded_ = true;
}

void Config::readFile(const String& path) {
    // Until a document is held, a file is loaded straight into document_ and its root name becomes
    // the one that later files must share; a file with another root is skipped whole.
    if (!hasDocument_) {
        if (document_.loadFile(path))
            hasDocument_ = loaded_ = true;
        return;
    }
    XmlDoc later;
    if (later.loadFile(path) && later.root()->name() == document_.root()->name())
        mergeXmlElement(*later.root(), *document_.root());
}

bool Config::getString(const String& key, String& out) const {
    if (!hasDocument_)
        return false;
    const std::vector<std::string> steps = keySteps(key);
    if (steps.empty())
        return false;
    // "Logging/file/@level" goes from the root to Logging, then to file, and reads its level
    // attribute. The root's own name is not part of the key, so "@level" alone reads an attribute
    // of the root.
    const XmlElement* current = document_.root();
    for (const std::string& step : steps) {
        if (step[0] == '@') {
            // An attribute step ends the lookup, whatever follows it.
            const String* value = current->attribute(String(step.substr(1)));
            if (!value)
                return false;
            out = *value;
            return true;
        }
        current = current->firstChildNamed(String(step));
        if (!current)
            return false;
    }
    out = current->text();
    return true;
}

bool Config::getBool(const String& key, bool& out) const {
    String text;
    if (!getString(key, text))
        return false;
    // The whole text must match, with no blanks trimmed, so "0" and " no" both give true.
    out = !(equalsIgnoringAsciiCase(text, "false") || equalsIgnoringAsciiCase(text, "no"));
    return true;
}

bool Config::getInt(const String& key, int& out) const {
    String text;
    if (!getString(key, text))
        return false;
    // A text without a number, such as "abc", still returns true with 0; only a missing key
    // returns false.
    out = leadingInteger(text);
    return true;
}

} // namespace vantorel::toolkit
