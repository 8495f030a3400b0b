#include "toolkit/xml/TiXmlUtil.h"

#include "toolkit/FormattedText.h"
#include "toolkit/RefCounted.h"
#include "toolkit/StringVec.h"
#include "toolkit/TypedMap.h"
#include "toolkit/logging/Logger.h"

#include <tinyxml.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace vantorel::toolkit {

namespace {

constexpr const char* kSelectNodesSource = "vantorel::toolkit::TiXmlUtil::selectNodes";
// Condition key of the element name; attribute conditions use "@" + name,
// so the two can never collide.
constexpr const char* kElementNameKey = "--v--";

// One error entry of the root logger, with the source function and line.
void logError(int line, const char* function, const String& message) {
    Logger::root()->error(message, function, line);
}

bool isEscaped(const char* start, const char* p) { return p > start && p[-1] == '\\'; }

// The first '/' of [p, end) that lies outside square brackets; end when
// there is none. Escaped brackets do not count.
const char* endOfStep(const char* p, const char* end) {
    const char* start = p;
    int depth = 0;
    for (; p < end; ++p) {
        if (isEscaped(start, p))
            continue;
        if (*p == '[')
            ++depth;
        else if (*p == ']' && depth > 0)
            --depth;
        else if (*p == '/' && depth == 0)
            return p;
    }
    return end;
}

// The first unescaped c of [p, end), or end.
const char* findUnescaped(const char* p, const char* end, char c) {
    for (const char* q = p; q < end; ++q) {
        if (*q == c && !isEscaped(p, q))
            return q;
    }
    return end;
}

// One step of a path: the element-name condition (absent for "*") and at
// most one attribute condition.
class PathStep : NonCopyable {
public:
    PathStep(const char* begin, const char* end) {
        const char* open = findUnescaped(begin, end, '[');
        const String name(begin, unsigned(open - begin));
        if (name != "*")
            putCondition(kElementNameKey, name);
        if (open < end)
            parseCondition(open + 1, findUnescaped(open + 1, end, ']'));
    }

    // Whether child meets every condition of the step.
    bool accepts(const TiXmlNode& child) const {
        bool met = true;
        conditions_.forEachPair([&](const String& key, String* value) {
            met = met && meets(child, key, *value);
        });
        return met;
    }

private:
    void putCondition(const String& key, const String& value) {
        String* cell = newStringCell(value);
        if (cell && !conditions_.put(key, cell))
            deleteStringCell(cell);
    }

    // "key=value", split at the first '='; single quotes around the value
    // are removed.
    void parseCondition(const char* begin, const char* end) {
        const char* equals = static_cast<const char*>(std::memchr(begin, '=', size_t(end - begin)));
        const char* keyEnd = equals ? equals : end;
        const char* value = equals ? equals + 1 : end;
        const char* valueEnd = end;
        if (valueEnd - value >= 2 && *value == '\'' && valueEnd[-1] == '\'') {
            ++value;
            --valueEnd;
        }
        putCondition(String(begin, unsigned(keyEnd - begin)), String(value, unsigned(valueEnd - value)));
    }

    // Only elements meet a name condition: a text or comment whose content
    // happens to equal the step name is no match.
    static bool meets(const TiXmlNode& child, const String& key, const String& value) {
        const TiXmlElement* element = child.ToElement();
        if (!element)
            return false;
        if (key == kElementNameKey)
            return element->ValueStr() == value.c_str();
        if (!key.startsWith("@"))
            return false;
        const std::string* actual = element->Attribute(std::string(key.c_str() + 1));
        return actual && (value == "*" || *actual == value.c_str());
    }

    TypedMap<String, String> conditions_{1.0, true};
};

// The steps of a path below its starting node, and the walk that collects
// their matches.
class Selection : NonCopyable {
public:
    Selection(const char* rest, TiXmlNodeList& out, uint32_t limit) : out_(out), limit_(limit) {
        const char* end = rest + std::strlen(rest);
        while (rest < end) {
            const char* stepEnd = endOfStep(rest, end);
            steps_.push_back(std::make_unique<PathStep>(rest, stepEnd));
            rest = stepEnd < end ? stepEnd + 1 : end;
        }
    }

    // Collects the matches below node in document order; false once the
    // limit is reached.
    bool collect(TiXmlNode* node, size_t step = 0) {
        if (step == steps_.size()) {
            out_.append(node);
            return limit_ == 0 || --limit_ > 0;
        }
        for (TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling()) {
            if (steps_[step]->accepts(*child) && !collect(child, step + 1))
                return false;
        }
        return true;
    }

private:
    std::vector<std::unique_ptr<PathStep>> steps_;
    TiXmlNodeList& out_;
    uint32_t limit_;
};

TiXmlNode* topmostAncestor(TiXmlNode* node) {
    while (node->Parent())
        node = node->Parent();
    return node;
}

// Appends at most limit matches (0: all) to out.
void select(TiXmlNode* node, const String& path, TiXmlNodeList& out, uint32_t limit) {
    const char* p = path.c_str();
    const char* rest = nullptr;
    TiXmlNode* start = nullptr;
    if (std::strncmp(p, "./", 2) == 0) {
        rest = p + 2;
        start = node;
    } else if (std::strncmp(p, "../", 3) == 0) {
        rest = p + 3;
        start = node ? node->Parent() : nullptr;
    } else if (p[0] == '/' && p[1] != '/') {
        rest = p + 1;
        start = node ? topmostAncestor(node) : nullptr;
    } else {
        String message;
        wprintfToString(message, L"can't parse %ls", path.toWideString().c_str());
        logError(__LINE__, kSelectNodesSource, message);
        return;
    }
    if (start)
        Selection(rest, out, limit).collect(start);
}

} // namespace

TiXmlNodeList* TiXmlUtil::selectNodes(TiXmlNode* node, const String& path) {
    auto* list = new TiXmlNodeList(-1, 64, false);
    select(node, path, *list, 0);
    return list;
}

void TiXmlUtil::selectNodes(TiXmlNode* node, const String& path, TiXmlNodeList& list) {
    select(node, path, list, 0);
}

TiXmlNode* TiXmlUtil::selectSingleNode(TiXmlNode* node, const String& path) {
    TiXmlNodeList matches(-1, 1, false);
    select(node, path, matches, 1);
    return matches.at(0);
}

void TiXmlUtil::setAttribute(TiXmlElement* element, const String& name, const String& value) {
    if (element && !name.isEmpty() && !value.isEmpty())
        element->SetAttribute(name.toStdString(), value.toStdString());
}

TiXmlElement* TiXmlUtil::newTextElement(const String& name, const String& text) {
    if (name.isEmpty())
        return nullptr;
    auto* element = new TiXmlElement(name.toStdString());
    if (!text.isEmpty())
        element->LinkEndChild(new TiXmlText(text.toStdString()));
    return element;
}

} // namespace vantorel::toolkit
