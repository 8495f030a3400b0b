#include "toolkit/xml/XmlReader.h"

#include "toolkit/xml/LibXml2Setup.h"
#include "toolkit/xml/XmlDepth.h"
#include "toolkit/xml/XmlException.h"

#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlreader.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantorel::toolkit {

namespace {

// Files we read come from other people: no network, no DTD loading, no
// entity substitution (so neither external entities nor entity expansion
// bombs are ever resolved into the document). Lines past 65535 are kept
// too, for lineNumber.
constexpr int kReaderOptions = XML_PARSE_NONET | XML_PARSE_BIG_LINES;

// How libxml2's report of a document deeper than its limit begins.
constexpr const char* kLibxmlDepthError = "Excessive depth in document";

// Which report to keep when several arrive before the next call: an error
// outranks a validity error, which outranks the warnings.
int rank(int severity) {
    switch (severity) {
    case XML_PARSER_SEVERITY_ERROR:
        return 3;
    case XML_PARSER_SEVERITY_VALIDITY_ERROR:
        return 2;
    default:
        return 1;
    }
}

String takeXmlText(xmlChar* text) {
    if (!text)
        return String();
    String copy(reinterpret_cast<const char*>(text));
    xmlFree(text);
    return copy;
}

int openForReading(const char* path) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    struct stat info;
    if (fd >= 0 && (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode))) {
        close(fd);
        fd = -1;
    }
    return fd;
}

} // namespace

// The owned cell that libxml2's error callback receives; it leads back to the
// reader.
struct XmlReader::ErrorCell {
    XmlReader* reader;

    static void handle(void* arg, const char* message, xmlParserSeverities severity, xmlTextReaderLocatorPtr) {
        static_cast<ErrorCell*>(arg)->reader->recordError(severity, message);
    }
};

// The file is opened here rather than by libxml2, which would take a name
// that looks like a URL as one and fetch it, and would unpack compressed
// files without bound.
XmlReader::XmlReader(const String& path) {
    xmlsetup::ensureInitialised();
    fd_ = openForReading(path.c_str());
    if (fd_ < 0)
        throw XmlInternalError();
    reader_ = xmlReaderForFd(fd_, path.c_str(), nullptr, kReaderOptions);
    if (!reader_) {
        close(fd_);
        throw XmlInternalError();
    }
    installErrorHandler();
}

XmlReader::XmlReader(const char* bytes, unsigned length, const String& baseUrl) {
    xmlsetup::ensureInitialised();
    if (length <= unsigned(INT_MAX))
        reader_ = xmlReaderForMemory(bytes, int(length), baseUrl.isEmpty() ? nullptr : baseUrl.c_str(), nullptr,
                                     kReaderOptions);
    if (!reader_)
        throw XmlInternalError();
    installErrorHandler();
}

XmlReader::~XmlReader() {
    if (dumpBuffer_)
        xmlBufferFree(dumpBuffer_);
    xmlFreeTextReader(reader_);
    delete cell_;
    if (fd_ >= 0)
        close(fd_);
}

void XmlReader::installErrorHandler() {
    xmlTextReaderErrorFunc existing = nullptr;
    void* existingArg = nullptr;
    xmlTextReaderGetErrorHandler(reader_, &existing, &existingArg);
    if (existing)
        return;
    cell_ = new ErrorCell{this};
    xmlTextReaderSetErrorHandler(reader_, &ErrorCell::handle, cell_);
}

// The first error is kept until it is raised: later reports are mostly its
// consequences, and a warning that followed it must not hide it. libxml2's
// own depth limit (a level above ours, met first when its parser runs
// ahead of the reader) is reported in the words of our own refusal, without
// its advice to lift the limit.
void XmlReader::recordError(int severity, const char* message) {
    if (errorKind_ != 0 && rank(severity) <= rank(errorKind_))
        return;
    errorKind_ = severity;
    errorText_ = message ? message : "unknown parse error";
    libxmlTooDeep_ = message && std::strncmp(message, kLibxmlDepthError, std::strlen(kLibxmlDepthError)) == 0;
    if (libxmlTooDeep_)
        errorText_ = xmlTooDeepMessage().c_str();
}

void XmlReader::raisePendingError() {
    if (errorKind_ == 0)
        return;
    int kind = errorKind_;
    errorKind_ = 0;
    // Warnings are dropped; they do not count as a raised error.
    if (kind != XML_PARSER_SEVERITY_ERROR && kind != XML_PARSER_SEVERITY_VALIDITY_ERROR)
        return;
    errorRaised_ = true;
    if (kind == XML_PARSER_SEVERITY_ERROR)
        throw XmlParseError(errorText_);
    throw XmlValiditiyError(errorText_);
}

// The end of the document is not reported while an error is pending, so a
// document broken near its end never reads as complete. libxml2 reports some
// errors (a byte sequence its input converter rejects) to no reader's
// handler; a failed move without a pending error raises the last error
// libxml2 recorded, once.
bool XmlReader::moved(int result) {
    if (result == 1) {
        refuseTooDeep();
        return true;
    }
    raisePendingError();
    if (result < 0 && !errorRaised_) {
        errorRaised_ = true;
        const xmlError* last = xmlGetLastError();
        throw XmlParseError(last && last->message ? last->message : "the document cannot be read to its end");
    }
    return false;
}

// An element deeper than the bound ends the reading; libxml2 alone would
// take one level more.
void XmlReader::refuseTooDeep() {
    if (xmlTextReaderNodeType(reader_) != XML_READER_TYPE_ELEMENT ||
        xmlTextReaderDepth(reader_) < int(kMaxXmlDepth))
        return;
    tooDeep_ = true;
    errorRaised_ = true;
    throw XmlParseError(xmlTooDeepMessage().c_str());
}

bool XmlReader::read() {
    if (tooDeep_)
        return false;
    xmlResetLastError();
    return moved(xmlTextReaderRead(reader_));
}

bool XmlReader::next() {
    if (tooDeep_)
        return false;
    xmlResetLastError();
    return moved(xmlTextReaderNext(reader_));
}

bool XmlReader::enterChild(const char* name) {
    if (isEmptyElement())
        return false;
    bool moved = read();
    while (moved) {
        const int type = nodeType();
        if (type == EndElement)
            return false;
        if (type == Element && this->name() == name)
            return true;
        moved = type == Element ? next() : read();
    }
    return false;
}

int XmlReader::nodeType() {
    int type = xmlTextReaderNodeType(reader_);
    if (type == -1)
        raisePendingError();
    return type;
}

String XmlReader::name() {
    raisePendingError();
    return takeXmlText(xmlTextReaderName(reader_));
}

std::string_view XmlReader::nameView() {
    raisePendingError();
    const xmlChar* text = xmlTextReaderConstName(reader_);
    return text ? std::string_view(reinterpret_cast<const char*>(text)) : std::string_view();
}

std::string_view XmlReader::valueView() {
    raisePendingError();
    const xmlChar* text = xmlTextReaderConstValue(reader_);
    return text ? std::string_view(reinterpret_cast<const char*>(text)) : std::string_view();
}

int XmlReader::depth() {
    raisePendingError();
    return xmlTextReaderDepth(reader_);
}

String XmlReader::outerXml() {
    raisePendingError();
    return String(printed(xmlTextReaderExpand(reader_)).c_str());
}

// The expanded node is printed into a buffer the reader keeps: a new buffer
// per call (as libxml2's own outer-XML call makes, with a copy of the node)
// costs an allocation and its regrowth for every element of a long document.
std::string XmlReader::printed(xmlNodePtr node) {
    if (!node)
        return std::string();
    if (!dumpBuffer_ && !(dumpBuffer_ = xmlBufferCreate()))
        return std::string();
    xmlBufferEmpty(dumpBuffer_);
    if (xmlNodeDump(dumpBuffer_, node->doc, node, 0, 0) < 0)
        return std::string();
    return std::string(reinterpret_cast<const char*>(xmlBufferContent(dumpBuffer_)),
                       size_t(xmlBufferLength(dumpBuffer_)));
}

bool XmlReader::isEmptyElement() {
    raisePendingError();
    return xmlTextReaderIsEmptyElement(reader_) == 1;
}

String XmlReader::getAttribute(const String& attributeName) {
    raisePendingError();
    return takeXmlText(xmlTextReaderGetAttribute(reader_, reinterpret_cast<const xmlChar*>(attributeName.c_str())));
}

// A node keeps its line in 16 bits; past 65535 libxml2 looks for the line
// in the text next to it, and where there is none, the line the parser has
// reached stands in.
int XmlReader::lineNumber() {
    const xmlNodePtr node = xmlTextReaderCurrentNode(reader_);
    if (!node)
        return 0;
    const long line = xmlGetLineNo(node);
    if (line == USHRT_MAX)
        return std::max(xmlTextReaderGetParserLineNumber(reader_), int(line));
    return line > 0 && line <= INT_MAX ? int(line) : 0;
}

} // namespace vantorel::toolkit
