#include "toolkit/xml/TiXmlNesting.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace vantorel::toolkit {

namespace {

// TinyXML's reading helpers, protected in its base class.
struct TinyXmlReading : TiXmlBase {
    using TiXmlBase::GetChar;
    using TiXmlBase::IsAlpha;
    using TiXmlBase::IsWhiteSpace;
    using TiXmlBase::ReadName;
    using TiXmlBase::SkipWhiteSpace;
    using TiXmlBase::StringEqual;
};

// What TinyXML makes of markup starting with '<' (TiXmlNode::Identify).
enum class MarkupKind { Declaration, Comment, Cdata, Unknown, Element };

// The walk of TiXmlDocument::Parse and TiXmlElement::Parse and ReadValue,
// with a count of the open elements in place of their recursion. Each
// step returns where TinyXML goes on reading, or null where it stops.
class NestingScan {
public:
    NestingScan(TiXmlEncoding encoding, bool condense, unsigned maxDepth)
        : encoding_(encoding), condense_(condense), maxDepth_(maxDepth) {}

    bool withinBound(const char* p) {
        // A byte-order mark makes TinyXML read UTF-8 from the start.
        if (encoding_ == TIXML_ENCODING_UNKNOWN && std::strncmp(p, "\xEF\xBB\xBF", 3) == 0)
            encoding_ = TIXML_ENCODING_UTF8;
        // Where the white space before the current position began: a text
        // whose white space is kept starts there.
        const char* withSpace = p;
        p = skipSpace(p);
        while (p && *p && !tooDeep_) {
            if (*p != '<') {
                // The document level holds markup only: TinyXML ends there.
                if (open_ == 0)
                    return true;
                p = afterText(condense_ ? p : withSpace);
            } else if (open_ > 0 && p[1] == '/') {
                p = afterEndTag(p);
            } else {
                p = afterMarkup(p);
            }
            withSpace = p;
            p = skipSpace(p);
        }
        return !tooDeep_;
    }

private:
    const char* skipSpace(const char* p) const { return TinyXmlReading::SkipWhiteSpace(p, encoding_); }

    MarkupKind identify(const char* p) const {
        if (TinyXmlReading::StringEqual(p, "<?xml", true, encoding_))
            return MarkupKind::Declaration;
        if (TinyXmlReading::StringEqual(p, "<!--", false, encoding_))
            return MarkupKind::Comment;
        if (TinyXmlReading::StringEqual(p, "<![CDATA[", false, encoding_))
            return MarkupKind::Cdata;
        if (TinyXmlReading::StringEqual(p, "<!", false, encoding_))
            return MarkupKind::Unknown;
        if (TinyXmlReading::IsAlpha(static_cast<unsigned char>(p[1]), encoding_) || p[1] == '_')
            return MarkupKind::Element;
        return MarkupKind::Unknown;
    }

    const char* afterMarkup(const char* p) {
        switch (identify(p)) {
        case MarkupKind::Declaration:
            return afterDeclaration(p);
        case MarkupKind::Comment:
            return past(p + std::strlen("<!--"), "-->");
        case MarkupKind::Cdata:
            return past(p + std::strlen("<![CDATA["), "]]>");
        case MarkupKind::Element:
            return afterStartTag(p);
        case MarkupKind::Unknown:
            break;
        }
        // Unknown markup (document types, processing instructions, stray
        // '<') ends at its first '>', quotes and brackets notwithstanding.
        const char* close = std::strchr(p, '>');
        return close ? close + 1 : nullptr;
    }

    // Declarations are read by TinyXML itself: their attribute values may
    // hold '>'. The first one of the document level, when the document's
    // encoding is still unknown, settles it as TiXmlDocument::Parse does.
    const char* afterDeclaration(const char* p) {
        TiXmlDeclaration declaration;
        const char* next = declaration.Parse(p, nullptr, encoding_);
        if (open_ == 0 && encoding_ == TIXML_ENCODING_UNKNOWN) {
            const char* declared = declaration.Encoding();
            const bool utf8 = *declared == '\0' ||
                              TinyXmlReading::StringEqual(declared, "UTF-8", true, TIXML_ENCODING_UNKNOWN) ||
                              TinyXmlReading::StringEqual(declared, "UTF8", true, TIXML_ENCODING_UNKNOWN);
            encoding_ = utf8 ? TIXML_ENCODING_UTF8 : TIXML_ENCODING_LEGACY;
        }
        return next;
    }

    // The start tag's name and attributes, as TiXmlElement::Parse reads
    // them; an element that is not empty opens a level.
    const char* afterStartTag(const char* p) {
        if (open_ + 1 > maxDepth_) {
            tooDeep_ = true;
            return nullptr;
        }
        p = TinyXmlReading::ReadName(skipSpace(p + 1), &name_, encoding_);
        while (p && *p) {
            p = skipSpace(p);
            if (!p || !*p)
                return nullptr;
            if (*p == '/')
                return p[1] == '>' ? p + 2 : nullptr;
            if (*p == '>') {
                ++open_;
                return p + 1;
            }
            p = attribute_.Parse(p, nullptr, encoding_);
        }
        return nullptr;
    }

    // TinyXML wants "</name>" with the open element's name; any other end
    // tag stops it, so the first '>' ends the one it takes.
    const char* afterEndTag(const char* p) {
        --open_;
        const char* close = std::strchr(p, '>');
        return close ? close + 1 : nullptr;
    }

    // A text up to the next '<', read character by character as TinyXML's
    // ReadText reads it: a character may span several bytes, an entity may
    // stop the reading.
    const char* afterText(const char* p) const {
        if (condense_)
            p = skipSpace(p);
        while (p && *p && *p != '<') {
            if (condense_ && TinyXmlReading::IsWhiteSpace(*p)) {
                ++p;
                continue;
            }
            char value[4] = {};
            int length = 0;
            p = TinyXmlReading::GetChar(p, value, &length, encoding_);
        }
        return p && *p ? p : nullptr;
    }

    // Past the first end after p; null when none follows. Found from its
    // first character on, not with strstr: the sanitizers' strstr measures
    // the whole rest of the text at every call, which made a text of many
    // comments take time growing with its size squared.
    static const char* past(const char* p, const char* end) {
        const size_t length = std::strlen(end);
        for (p = std::strchr(p, end[0]); p; p = std::strchr(p + 1, end[0])) {
            if (std::strncmp(p, end, length) == 0)
                return p + length;
        }
        return nullptr;
    }

    TiXmlEncoding encoding_;
    const bool condense_;
    const unsigned maxDepth_;
    // The elements open around the current position.
    unsigned open_ = 0;
    bool tooDeep_ = false;
    // Reused for every name and attribute read.
    std::string name_;
    TiXmlAttribute attribute_;
};

} // namespace

unsigned tinyXmlTreeDepth(const TiXmlNode& top) {
    unsigned deepest = 0;
    unsigned depth = 0;
    const TiXmlNode* node = top.FirstChild();
    while (node) {
        if (node->ToElement())
            deepest = std::max(deepest, depth + 1);
        if (node->FirstChild()) {
            node = node->FirstChild();
            ++depth;
            continue;
        }
        // Up to the nearest ancestor with a next sibling.
        while (node && !node->NextSibling()) {
            node = node->Parent() == &top ? nullptr : node->Parent();
            depth -= node ? 1 : 0;
        }
        node = node ? node->NextSibling() : nullptr;
    }
    return deepest;
}

bool tinyXmlNestsWithin(const char* text, TiXmlEncoding encoding, bool condense, unsigned maxDepth) {
    return NestingScan(encoding, condense, maxDepth).withinBound(text);
}

} // namespace vantorel::toolkit
