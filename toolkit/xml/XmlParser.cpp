#include "toolkit/xml/XmlParser.h"
#include "toolkit/UtfSeq.h"

#include "toolkit/xml/XmlEscape.h"

#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vantorel::toolkit {
namespace {

enum class State { Top, Open, Bang, Comment, Cdata, Pi, TagName, Attributes, SlashInTag, EndTag, Content, Done };

bool isSpace(uint32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isAsciiLetter(uint32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool isNameStart(uint32_t c) {
    return isAsciiLetter(c) || c == ':' || c == '_' || (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6)
        || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF)
        || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF)
        || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF);
}

bool isNameChar(uint32_t c) {
    return isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':' || c == '_'
        || c == 0xB7 || (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x37D)
        || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x203F && c <= 0x2040)
        || (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF)
        || (c >= 0xF900 && c <= 0xFDCF);
}

// Decodes one UTF-8 character at p; returns its byte length, 0 when the bytes
// are not a valid (shortest-form, non-surrogate) sequence.
size_t decodeUtf8(const unsigned char* p, size_t left, uint32_t& c) {
    if (p[0] < 0x80) {
        c = p[0];
        return 1;
    }
    const int n = utf8::validLength(p, p + left);
    if (n == 0)
        return 0;
    int length;
    c = utf8::decodeValid(p, length);
    return size_t(n);
}

// A String of exactly these bytes, made with room for them and the
// terminator at once, so that a long text is not copied again as it grows.
String bytesText(const char* begin, const char* end) {
    if (end <= begin)
        return String();
    const unsigned n = unsigned(end - begin);
    String text(n + 1);
    text.assignBytes(begin, n);
    return text;
}

String bytesText(const std::string& bytes) { return bytesText(bytes.data(), bytes.data() + bytes.size()); }

std::string_view bytesOf(const String& text) {
    const unsigned n = text.byteLength();
    return n ? std::string_view(text.c_str(), n - 1) : std::string_view();
}

// Appends the bytes to out, dropping leading and trailing whitespace and
// turning every inner run of whitespace into one space.
void appendNormalised(const char* begin, const char* end, std::string& out) {
    bool pendingSpace = false;
    for (const char* p = begin; p < end; ++p) {
        if (isSpace((unsigned char)*p)) {
            pendingSpace = !out.empty();
        } else {
            if (pendingSpace)
                out += ' ';
            pendingSpace = false;
            out += *p;
        }
    }
}

// Element and attribute names repeat throughout a document: each distinct
// name is made once and shared by every node that carries it.
class NameTable {
public:
    // The table's own String, which stays put while the table lasts: a
    // node takes its reference without a temporary one made and dropped.
    const String& name(const char* begin, const char* end) {
        const std::string_view key(begin, size_t(end - begin));
        const auto found = names_.find(key);
        if (found != names_.end())
            return found->second;
        String text = bytesText(begin, end);
        // The key views the stored String's own bytes, which stay put while
        // the table holds its reference.
        return names_.emplace(bytesOf(text), text).first->second;
    }

private:
    std::unordered_map<std::string_view, String> names_;
};

// Scratch buffers of one parse, reused from text to text.
struct Scratch {
    std::string text;
    std::string unescaped;
    std::vector<XmlElement::Attribute> attributes;
};

// A tag from '<' to '>' split into name and attributes.
class TagSplitter {
public:
    TagSplitter(const char* begin, const char* end, NameTable& names, Scratch& scratch)
        : p_(begin + 1), end_(end), names_(names), scratch_(scratch) {}

    const String& name(bool emptyTag) {
        static const String kNoName;
        const char* start = p_;
        while (p_ < end_ && !isSpace((unsigned char)*p_) && *p_ != '>')
            ++p_;
        const char* stop = p_;
        if (emptyTag && stop > start && stop[-1] == '/')
            --stop;
        return stop > start ? names_.name(start, stop) : kNoName;
    }

    // Collects the attributes first, so that the element's list is
    // allocated once at its final size.
    void attributes(XmlElement& element, bool unescape) {
        std::vector<XmlElement::Attribute>& found = scratch_.attributes;
        found.clear();
        while (readAttribute(found, unescape)) {
        }
        element.attributes().assign(std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    }

private:
    void skipSpace() {
        while (p_ < end_ && isSpace((unsigned char)*p_))
            ++p_;
    }

    // Reads one attribute; false when the attribute list ends.
    bool readAttribute(std::vector<XmlElement::Attribute>& found, bool unescape) {
        while (p_ < end_ && (isSpace((unsigned char)*p_) || *p_ == '/'))
            ++p_;
        const char* nameStart = p_;
        while (p_ < end_ && !isSpace((unsigned char)*p_) && *p_ != '=' && *p_ != '>' && *p_ != '/')
            ++p_;
        if (p_ == nameStart)
            return false;
        const String& name = names_.name(nameStart, p_);
        skipSpace();
        if (p_ >= end_ || *p_ != '=')
            return false;
        ++p_;
        while (p_ < end_ && *p_ != '"' && *p_ != '\'' && *p_ != '>')
            ++p_;
        if (p_ >= end_ || *p_ == '>')
            return false;
        const char quote = *p_++;
        const char* valueStart = p_;
        while (p_ < end_ && *p_ != quote && *p_ != '>')
            ++p_;
        found.emplace_back(name, value(valueStart, p_, unescape));
        if (p_ >= end_ || *p_ == '>')
            return false;
        ++p_;
        return true;
    }

    String value(const char* begin, const char* end, bool unescape) {
        if (!unescape)
            return bytesText(begin, end);
        scratch_.unescaped.clear();
        xmlescape::appendUnescaped(begin, end, scratch_.unescaped);
        return bytesText(scratch_.unescaped);
    }

    const char* p_;
    const char* end_;
    NameTable& names_;
    Scratch& scratch_;
};

// Reads the pseudo-attributes of an XML declaration ("version", optional
// "encoding", optional "standalone"); false when version does not come first.
class DeclarationReader {
public:
    DeclarationReader(const char* begin, const char* end) : p_(begin), end_(end) {}

    bool read(XmlDoc::Prolog& prolog) {
        if (!readPair("version", prolog.version))
            return false;
        const char* mark = p_;
        if (!readPair("encoding", prolog.encoding))
            p_ = mark;
        readPair("standalone", prolog.standalone);
        return true;
    }

private:
    bool readPair(const char* name, String& value) {
        while (p_ < end_ && isSpace((unsigned char)*p_))
            ++p_;
        const size_t length = std::strlen(name);
        if (size_t(end_ - p_) < length || std::memcmp(p_, name, length) != 0)
            return false;
        const char* q = p_ + length;
        while (q < end_ && *q != '"' && *q != '\'')
            ++q;
        if (q >= end_)
            return false;
        const char quote = *q++;
        const char* valueStart = q;
        while (q < end_ && *q != quote)
            ++q;
        if (q >= end_)
            return false;
        value = bytesText(valueStart, q);
        p_ = q + 1;
        return true;
    }

    const char* p_;
    const char* end_;
};

class Machine {
public:
    Machine(const char* bytes, size_t n, XmlDoc& doc) : begin_(bytes), end_(bytes + n), doc_(doc) {}
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    void run();

private:
    const char* skipInert(const char* p) const;
    void step(uint32_t c, const char* at, const char* next);
    void top(uint32_t c, const char* at);
    void open(uint32_t c);
    void bang(uint32_t c);
    void pi(uint32_t c, const char* next);
    void content(uint32_t c, const char* at);
    void afterMarkup() { state_ = open_ ? State::Content : State::Top; }

    void openElement(const char* tagEnd);
    void emptyElement(const char* tagEnd);
    void endTag(const char* tagEnd);
    void addNode(XmlElement* node);
    // Marks the document refused for an element nested too deep.
    void refuseTooDeep();
    void pushOpen(XmlElement* element);
    void closeInnermost();
    void flushText(const char* end);
    bool skipping() const { return skippedDepth_ > 0; }

    const char* begin_;
    const char* end_;
    XmlDoc& doc_;
    NameTable names_;
    Scratch scratch_;
    State state_ = State::Top;
    const char* lastLt_ = nullptr;   // the most recent '<'
    const char* tagStart_ = nullptr; // the '<' that began the current markup
    const char* bodyStart_ = nullptr; // start of a comment, CDATA or declaration body
    const char* textStart_ = nullptr; // start of pending character content
    int bangStep_ = 0;                // letters of "--" or "[CDATA[" matched
    int piStep_ = 0;                  // letters of "xml " matched
    unsigned ampersands_ = 0;         // '&' seen in the current tag
    bool textHasAmpersand_ = false;
    XmlElement* open_ = nullptr;     // the innermost open element
    unsigned depth_ = 0;              // elements open
    // The open elements, outermost first, and the children read so far for
    // each. An element receives its children when it closes (or the input
    // ends), in one allocation; the lists are reused from element to element.
    std::vector<XmlElement*> openElements_;
    std::vector<std::vector<XmlElement*>> pendingChildren_;
    unsigned skippedDepth_ = 0;       // open elements skipped beyond kMaxDepth
    bool hasRoot_ = false;
    bool hasDeclaration_ = false;
};

// Stop sets of the states in which most characters change nothing: text
// already begun, attribute lists, and the bodies of comments, CDATA sections
// and end tags. Besides the characters listed, every byte that is not ASCII
// stops (it must be decoded and checked) and so does NUL (it ends the input).
enum InertStops : uint8_t { kTextStops = 1, kAttributeStops = 2, kBodyStops = 4 };

struct InertStopTable {
    uint8_t stops[256] = {};
    constexpr InertStopTable() {
        for (int b = 0x80; b < 256; ++b)
            stops[b] = kTextStops | kAttributeStops | kBodyStops;
        stops[0] = kTextStops | kAttributeStops | kBodyStops;
        stops[uint8_t('<')] = kTextStops | kAttributeStops | kBodyStops;  // every state but Content marks a '<'
        stops[uint8_t('&')] = kTextStops | kAttributeStops;
        stops[uint8_t('/')] = kAttributeStops;
        stops[uint8_t('>')] = kAttributeStops | kBodyStops;
    }
};
constexpr InertStopTable kInertStops;

// Passes over the ASCII characters at p that the current state would only
// step over, so that they need no decoding and no dispatch one by one.
const char* Machine::skipInert(const char* p) const {
    uint8_t stop;
    switch (state_) {
    case State::Content:
        if (!textStart_)
            return p;
        stop = kTextStops;
        break;
    case State::Attributes:
        stop = kAttributeStops;
        break;
    case State::Comment:
    case State::Cdata:
    case State::EndTag:
        stop = kBodyStops;
        break;
    default:
        return p;
    }
    while (p < end_ && !(kInertStops.stops[uint8_t(*p)] & stop))
        ++p;
    return p;
}

void Machine::run() {
    const char* p = begin_;
    while (p < end_ && state_ != State::Done) {
        p = skipInert(p);
        if (p == end_)
            break;
        uint32_t c;
        const size_t length = decodeUtf8(reinterpret_cast<const unsigned char*>(p), size_t(end_ - p), c);
        // A NUL would end every text cut from here early (and a trailing one
        // would be taken for the terminator), so it ends the input.
        if (length == 0 || c == 0)
            break;
        step(c, p, p + length);
        p += length;
    }
    if (state_ == State::Content && textStart_)
        flushText(p);
    while (open_)  // an unclosed element keeps what was read
        closeInnermost();
    if (!hasRoot_ && !hasDeclaration_)
        doc_.setError("no prolog nor root element found");
}

void Machine::step(uint32_t c, const char* at, const char* next) {
    if (c == '<' && state_ != State::Content)
        lastLt_ = at;
    switch (state_) {
    case State::Top:
        top(c, at);
        break;
    case State::Open:
        open(c);
        break;
    case State::Bang:
        bang(c);
        bodyStart_ = next;
        break;
    case State::Comment:
        if (c == '>' && at - bodyStart_ >= 2 && at[-1] == '-' && at[-2] == '-') {
            if (!skipping())
                addNode(new XmlDoc::Comment(bytesText(bodyStart_, at - 2)));
            afterMarkup();
        }
        break;
    case State::Cdata:
        if (c == '>' && at - bodyStart_ >= 2 && at[-1] == ']' && at[-2] == ']') {
            if (!skipping())
                addNode(new XmlDoc::Cdata(bytesText(bodyStart_, at - 2)));
            afterMarkup();
        }
        break;
    case State::Pi:
        pi(c, next);
        break;
    case State::TagName:
        if (c == '>')
            openElement(at);
        else if (c == '/')
            state_ = State::SlashInTag;
        else if (isSpace(c))
            state_ = State::Attributes;
        else if (!isNameChar(c))
            state_ = State::Top;
        break;
    case State::Attributes:
        if (c == '&')
            ++ampersands_;
        else if (c == '/')
            state_ = State::SlashInTag;
        else if (c == '>')
            openElement(at);
        break;
    case State::SlashInTag:
        if (c == '>')
            emptyElement(at);
        else if (c == '&')
            ++ampersands_, state_ = State::Attributes;
        else
            state_ = State::Attributes;
        break;
    case State::EndTag:
        if (c == '>')
            endTag(at);
        break;
    case State::Content:
        content(c, at);
        break;
    case State::Done:
        break;
    }
}

void Machine::top(uint32_t c, const char* at) {
    if (c == '<') {
        tagStart_ = at;
        state_ = State::Open;
    } else if (c == '>' && lastLt_) {
        // Markup that was not recognised, kept raw. The '<' is used once, so
        // that a run of stray '>' cannot copy the same text over and over.
        if (!skipping())
            addNode(new XmlDoc::UnknownElement(bytesText(lastLt_, at + 1)));
        lastLt_ = nullptr;
    }
}

void Machine::open(uint32_t c) {
    ampersands_ = 0;
    bangStep_ = 0;
    piStep_ = 0;
    if (c == '!')
        state_ = State::Bang;
    else if (c == '/')
        state_ = State::EndTag;
    else if (c == '?')
        state_ = State::Pi;
    else if (isNameStart(c))
        state_ = State::TagName;
    else
        state_ = State::Top;
}

void Machine::bang(uint32_t c) {
    static const char kCdata[] = "[CDATA[";
    if (bangStep_ == 0 && c == '-') {
        bangStep_ = -1;
    } else if (bangStep_ == -1) {
        state_ = c == '-' ? State::Comment : State::Top;
    } else if (bangStep_ >= 0 && uint32_t((unsigned char)kCdata[bangStep_]) == c) {
        if (++bangStep_ == 7)
            state_ = State::Cdata;
    } else {
        state_ = State::Top;
    }
}

void Machine::pi(uint32_t c, const char* next) {
    static const char kXml[] = "xml";
    if (piStep_ < 3) {
        if (c == uint32_t(kXml[piStep_]))
            ++piStep_;
        else
            state_ = State::Top;
        return;
    }
    if (piStep_ == 3) {
        if (!isSpace(c)) {
            state_ = State::Top;
            return;
        }
        piStep_ = 4;
        bodyStart_ = next;
        return;
    }
    if (c >= 127) {
        state_ = State::Top;
    } else if (c == '>' && next - 2 >= bodyStart_ && next[-2] == '?') {
        if (!hasDeclaration_) {
            XmlDoc::Prolog declaration;
            if (DeclarationReader(bodyStart_, next - 2).read(declaration)) {
                doc_.prolog().version = declaration.version;
                doc_.prolog().encoding = declaration.encoding;
                doc_.prolog().standalone = declaration.standalone;
                hasDeclaration_ = true;
            }
        }
        state_ = State::Top;
    }
}

void Machine::content(uint32_t c, const char* at) {
    if (c == '<') {
        if (textStart_)
            flushText(at);
        lastLt_ = at;
        tagStart_ = at;
        state_ = State::Open;
    } else if (!textStart_ && !isSpace(c)) {
        textStart_ = at;
        textHasAmpersand_ = false;
    }
    if (c == '&')
        textHasAmpersand_ = true;
}

void Machine::flushText(const char* end) {
    const char* start = textStart_;
    textStart_ = nullptr;
    if (skipping())
        return;
    std::string& text = scratch_.text;
    text.clear();
    appendNormalised(start, end, text);
    if (!textHasAmpersand_) {
        addNode(new XmlDoc::Content(bytesText(text)));
        return;
    }
    scratch_.unescaped.clear();
    xmlescape::appendUnescaped(text.data(), text.data() + text.size(), scratch_.unescaped);
    addNode(new XmlDoc::Content(bytesText(scratch_.unescaped)));
}

// Children not handed over yet belong to no tree: only an exception that
// ends the parse leaves any.
Machine::~Machine() {
    for (std::vector<XmlElement*>& children : pendingChildren_)
        for (XmlElement* child : children)
            delete child;
}

void Machine::addNode(XmlElement* node) {
    if (open_)
        pendingChildren_[depth_ - 1].push_back(node);
    else if (!hasRoot_ && hasDeclaration_)
        doc_.prolog().addNode(node);
    else
        delete node;
}

void Machine::openElement(const char* tagEnd) {
    if (depth_ >= XmlDoc::kMaxDepth || skipping()) {
        refuseTooDeep();
        ++skippedDepth_;
        state_ = State::Content;
        return;
    }
    TagSplitter splitter(tagStart_, tagEnd + 1, names_, scratch_);
    auto* element = new XmlElement(splitter.name(false));
    splitter.attributes(*element, ampersands_ > 0);
    if (open_) {
        pendingChildren_[depth_ - 1].push_back(element);
    } else {
        doc_.setRoot(element);
        hasRoot_ = true;
    }
    pushOpen(element);
    state_ = State::Content;
}

// The first element beyond the depth limit marks the document refused; what
// came before it is kept, as for other input that ends the reading early.
void Machine::refuseTooDeep() {
    if (!doc_.error())
        doc_.setError(xmlTooDeepMessage().c_str());
}

void Machine::pushOpen(XmlElement* element) {
    openElements_.push_back(element);
    if (pendingChildren_.size() <= depth_)
        pendingChildren_.emplace_back();
    open_ = element;
    ++depth_;
}

void Machine::closeInnermost() {
    XmlParser::adoptChildren(*open_, pendingChildren_[depth_ - 1]);
    openElements_.pop_back();
    --depth_;
    open_ = depth_ ? openElements_.back() : nullptr;
}

void Machine::emptyElement(const char* tagEnd) {
    if (depth_ >= XmlDoc::kMaxDepth || skipping()) {
        refuseTooDeep();
        state_ = State::Content;
        return;
    }
    TagSplitter splitter(tagStart_, tagEnd + 1, names_, scratch_);
    auto* element = new XmlDoc::EmptyElement(splitter.name(true));
    splitter.attributes(*element, ampersands_ > 0);
    if (open_) {
        pendingChildren_[depth_ - 1].push_back(element);
        state_ = State::Content;
    } else {
        doc_.setRoot(element);
        hasRoot_ = true;
        state_ = State::Done;
    }
}

void Machine::endTag(const char* tagEnd) {
    if (skipping()) {
        // Any end tag closes one skipped level.
        --skippedDepth_;
        state_ = State::Content;
        return;
    }
    if (!open_)
        return;  // before the root: the rest of the input is ignored
    const char* nameStart = tagStart_ + 2;
    const char* nameEnd = nameStart;
    while (nameEnd < tagEnd && !isSpace((unsigned char)*nameEnd))
        ++nameEnd;
    if (std::string_view(nameStart, size_t(nameEnd - nameStart)) == bytesOf(open_->name())) {
        closeInnermost();
        if (!open_) {
            state_ = State::Done;
            return;
        }
    }
    state_ = State::Content;
}

} // namespace

void XmlParser::parse(const char* bytes, size_t n, XmlDoc& doc) {
    Machine(bytes, n, doc).run();
}

void XmlParser::adoptChildren(XmlElement& element, std::vector<XmlElement*>& nodes) {
    std::vector<XmlElement*>& children = element.children_;
    children.reserve(children.size() + nodes.size());
    for (XmlElement* node : nodes) {
        node->parent_ = &element;
        node->index_ = children.size();
        children.push_back(node);
    }
    nodes.clear();
}

} // namespace vantorel::toolkit
