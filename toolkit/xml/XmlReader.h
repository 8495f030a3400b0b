#pragma once
// Pull reader over libxml2's text reader, for a file or a block of memory.
// Errors that libxml2 reports are kept until the next call and raised there
// as XmlParseError or XmlValiditiyError; warnings are dropped. A read that
// fails without such a report (bytes the declared encoding cannot convert)
// raises XmlParseError too; after an error, moves report the end.
//
// The input is treated as untrusted: entities are never substituted, and no
// DTD, external entity or network resource is ever loaded. Elements nested
// deeper than kMaxXmlDepth (XmlDepth.h) are refused: the move that meets
// one, or the expansion of elementTree that holds one, raises XmlParseError
// with xmlTooDeepMessage(), and later moves report the end.

#include "toolkit/RefCounted.h"
#include "toolkit/String.h"
#include "toolkit/xml/XmlElementView.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct _xmlTextReader;
struct _xmlBuffer;
struct _xmlNode;
class TiXmlElement;

namespace vantorel::toolkit {

enum class TiXmlWhiteSpace;

class XmlReader : public NonCopyable {
public:
    // Node types, as libxml2's reader numbers them.
    enum NodeType {
        None = 0,
        Element = 1,
        Attribute = 2,
        Text = 3,
        Cdata = 4,
        EntityReference = 5,
        Entity = 6,
        ProcessingInstruction = 7,
        Comment = 8,
        Document = 9,
        DocumentType = 10,
        DocumentFragment = 11,
        Notation = 12,
        Whitespace = 13,
        SignificantWhitespace = 14,
        EndElement = 15,
        EndEntity = 16,
        XmlDeclaration = 17
    };

    // Reads the file at path; throws XmlInternalError when it cannot be
    // opened. The path is always a local file name, never a URL.
    explicit XmlReader(const String& path);
    // Reads length bytes (not copied: they must outlive the reader); baseUrl
    // names the document in messages. Throws XmlInternalError when libxml2
    // makes no reader.
    XmlReader(const char* bytes, unsigned length, const String& baseUrl);
    ~XmlReader();

    // Advances to the next node: true when one was read, false at the end.
    bool read();
    // Skips the current node with its subtree; result as for read().
    bool next();
    // From the current element to its first child element named name,
    // skipping the other children with their subtrees: true when the
    // reader stands on it, false when the element is empty or ends first.
    bool enterChild(const char* name);
    // The current node's type (NodeType); -1 when libxml2 has none.
    int nodeType();
    // The current node's qualified name ("#text", "#comment", ... for
    // non-elements); empty when there is none.
    String name();
    // Whether the current node is an element written empty ("<a/>"): no
    // end element follows it.
    bool isEmptyElement();
    // The markup of the current node with its subtree.
    String outerXml();
    // The current element with its subtree as a TinyXML element that the
    // caller owns, exactly as TiXmlLoad::fromBytes(outerXml(),
    // TIXML_ENCODING_UTF8, whiteSpace) would give it (texts, attributes,
    // namespace declarations, CDATA sections, comments, dropped blank texts,
    // white space kept or condensed), but built straight from libxml2's
    // nodes without printing and parsing them again; a subtree holding
    // anything else (processing instructions, entity references, names or
    // values TinyXML reads its own way) takes that printed route instead.
    // Every reader of a large document element by element (TWX, KML, GPX)
    // uses this to get one element at a time as a tree.
    // The element's nodes belong to no TiXmlDocument. Null when the printed
    // markup would hold no element. Throws the pending libxml2 error as the
    // other calls do, and XmlParseError with TinyXML's description where
    // TinyXML would refuse the printed markup (a subtree libxml2 cannot
    // read to its end prints as nothing: "Error document empty.", unless
    // libxml2 refused it for its depth, which is raised instead).
    std::unique_ptr<TiXmlElement> elementTree(TiXmlWhiteSpace whiteSpace);
    // The current element as a view (XmlElementView.h) when it is named
    // name and its tree would be built straight from libxml2's nodes: the
    // caller reads it without any tree being made. Otherwise no view, and
    // tree is set to what elementTree(TiXmlWhiteSpace::Keep) gives. Throws
    // as elementTree does.
    XmlElementView elementView(const char* name, std::unique_ptr<TiXmlElement>& tree);
    // The value of the current element's attribute; empty when absent.
    String getAttribute(const String& attributeName);
    // The line of the document, from 1, where the current node stands (for
    // an element, the line where its start tag ends; past line 65535 the
    // line libxml2 keeps for the text after it, which may be one later, or
    // without such text the line the parser has reached, which may be
    // further on); 0 when there is none. Messages about an element name it
    // with this.
    int lineNumber();
    // For scans that pass over every node of a large document without
    // making texts: the current node's qualified name ("kml:Placemark",
    // "#text") and the bytes of its value (a text or CDATA section's
    // characters; empty for an element), both valid until the reader
    // moves; empty when there is no node. Its depth below the root (the
    // root at 0); -1 when there is none.
    std::string_view nameView();
    std::string_view valueView();
    int depth();

private:
    struct ErrorCell;

    void installErrorHandler();
    // Records one report from libxml2 (see the .cpp for which one is kept).
    void recordError(int severity, const char* message);
    // Throws the pending error, if any, and clears it.
    void raisePendingError();
    // After a move call that returned result: true for 1, false for 0,
    // pending errors raised for anything else.
    bool moved(int result);
    // Raises the refusal when the reader stands on an element nested
    // deeper than the bound.
    void refuseTooDeep();
    // The markup of node with its subtree; empty for none.
    std::string printed(_xmlNode* node);
    // The current node expanded with its subtree (null when libxml2 cannot
    // read it whole); pending errors are raised first, and libxml2's
    // refusal of the depth when it stops the expansion.
    _xmlNode* expandedElement();
    // elementTree's result for an expanded node.
    std::unique_ptr<TiXmlElement> treeOf(_xmlNode* node, TiXmlWhiteSpace whiteSpace);

    _xmlTextReader* reader_ = nullptr;
    int32_t errorKind_ = 0;
    String errorText_;
    // An error was raised; a broken reader then only reports the end.
    bool errorRaised_ = false;
    // The pending error is libxml2's refusal of a document nested too deep.
    bool libxmlTooDeep_ = false;
    // An element nested too deep was met: moves report the end.
    bool tooDeep_ = false;
    ErrorCell* cell_ = nullptr;
    int fd_ = -1;
    // Reused by outerXml.
    _xmlBuffer* dumpBuffer_ = nullptr;
};

} // namespace vantorel::toolkit
