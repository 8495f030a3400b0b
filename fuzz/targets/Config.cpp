// Component settings: an XML text from the caller merged with a settings file
// found later, then looked up by keys. The input is up to three parts
// separated by NUL bytes: the caller's text, the file in the explicit folder,
// and keys one a line (without keys, every element and attribute of the
// merged document is looked up). Every folder the reader searches or makes
// lies in a scratch folder that goes with the input.
#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTarget.h"
#include "testsupport/TempFolder.h"
#include "toolkit/Config.h"

#include <cstdlib>
#include <string>
#include <vector>

using namespace vantorel::toolkit;
using vantorel::fuzz::require;

namespace {

std::vector<std::string> splitAt(const std::string& text, char separator, size_t maxParts) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (parts.size() + 1 < maxParts) {
        const size_t end = text.find(separator, start);
        if (end == std::string::npos)
            break;
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    parts.push_back(text.substr(start));
    return parts;
}

void lookUp(const Config& config, const String& key) {
    String text;
    bool flag = false;
    int number = 0;
    const bool found = config.getString(key, text);
    require(config.getBool(key, flag) == found && config.getInt(key, number) == found,
            "every getter finds the same keys");
}

// Looks up every element path below the root and each attribute on it.
void lookUpTree(const Config& config, const XmlElement& element, const std::string& path, unsigned depth) {
    for (const XmlElement::Attribute& attribute : element.attributes())
        lookUp(config, String(path + "/@" + attribute.first.toStdString()));
    if (depth >= 32)
        return;
    for (const XmlElement* child : element.children()) {
        if (!child->name().isEmpty())
            lookUpTree(config, *child, path + "/" + child->name().toStdString(), depth + 1);
    }
}

} // namespace

VANTOREL_FUZZ_TARGET(Config) {
    const std::vector<std::string> parts = splitAt(vantorel::fuzz::asText(data, size), '\0', 3);
    const vantorel::testing::TempFolder scratch("vantorel-fuzz");
    const std::string& root = scratch.path();
    // The common folders, the user's data folder and the registry all lie in
    // the scratch folder.
    setenv("VANTOREL_PREFIX", (root + "/prefix").c_str(), 1);
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    setenv("VANTOREL_REGISTRY_DIR", (root + "/registry").c_str(), 1);
    if (parts.size() > 1)
        scratch.write("explicit/settings.xml", parts[1]);

    const Config config("FuzzProduct", "", "settings", String(root + "/explicit"), String(parts[0]));
    if (parts.size() > 2 && !parts[2].empty()) {
        for (const std::string& key : splitAt(parts[2], '\n', size_t(-1)))
            lookUp(config, String(key));
    } else if (config.hasDocument()) {
        lookUpTree(config, *config.document().root(), std::string(), 0);
    }
    return 0;
}
