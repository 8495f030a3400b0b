// The lenient XML document model: stored configuration files and package
// manifests. Whatever the bytes, parsing keeps what it recognises; the tree
// it builds must print, copy and escape consistently, and a tree that its
// text can express reads back from that text unchanged.
#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTarget.h"
#include "toolkit/xml/XmlDoc.h"

#include <memory>

using namespace vantorel::toolkit;
using vantorel::fuzz::require;
using vantorel::fuzz::requireSame;

namespace {

// Every node's accessors, and the escape round trip of every text it holds.
void walk(const XmlElement& node, unsigned depth) {
    require(depth <= XmlDoc::kMaxDepth + 1, "the tree is no deeper than the parser keeps");
    for (const XmlElement::Attribute& attribute : node.attributes()) {
        require(unescapeXml(escapeXml(attribute.second)) == attribute.second, "attribute values survive escaping");
        require(node.attribute(attribute.first) != nullptr, "an attribute is found by its name");
    }
    if (const auto* value = dynamic_cast<const XmlDoc::ValueNode*>(&node))
        require(unescapeXml(escapeXml(value->value())) == value->value(), "node texts survive escaping");
    (void)node.text();
    for (size_t i = 0; i < node.childCount(); ++i) {
        const XmlElement* child = node.child(i);
        require(child->parent() == &node && child->index() == i, "children know their parent and place");
        require(node.firstChildNamed(child->name()) != nullptr, "a child is found by its name");
        walk(*child, depth + 1);
    }
}

// Whether the printed text of the tree can stand for it. The lenient rules
// make trees that it cannot: unrecognised markup is printed raw and may read
// back as markup, two text nodes in a row (kept apart by an ignored end tag)
// print as one, a name holding '/' (from "<b/ c>") prints as an empty tag,
// and a declaration without a version prints nothing, nor the nodes after it.
bool expressible(const XmlElement& node) {
    if (dynamic_cast<const XmlDoc::UnknownElement*>(&node) || node.name().find('/') >= 0)
        return false;
    const XmlElement* previous = nullptr;
    for (const XmlElement* child : node.children()) {
        if (previous && dynamic_cast<const XmlDoc::Content*>(previous) && dynamic_cast<const XmlDoc::Content*>(child))
            return false;
        if (!expressible(*child))
            return false;
        previous = child;
    }
    return true;
}

bool expressible(const XmlDoc& doc) {
    const XmlDoc::Prolog& prolog = doc.prolog();
    if (prolog.version.isEmpty()) {
        if (!prolog.encoding.isEmpty() || !prolog.standalone.isEmpty() || !prolog.nodes().empty())
            return false;
    }
    for (const String* value : {&prolog.version, &prolog.encoding, &prolog.standalone})
        if (value->find('"') >= 0)
            return false;
    for (const XmlElement* node : prolog.nodes())
        if (!expressible(*node))
            return false;
    // A document without root prints no root; there is nothing to compare.
    return !dynamic_cast<const XmlDoc::UnknownElement*>(doc.root()) && expressible(*doc.root());
}

} // namespace

VANTOREL_FUZZ_TARGET(XmlDoc) {
    std::unique_ptr<XmlDoc> doc(XmlDoc::parse(data, size));
    walk(*doc->root(), 0);
    for (const XmlElement* node : doc->prolog().nodes())
        walk(*node, 0);
    const String printed = doc->toString();

    std::unique_ptr<XmlElement> copy(doc->root()->clone());
    requireSame(copy->toString(0).toStdString(), doc->root()->toString(0).toStdString(), "a copy prints as the original");

    std::unique_ptr<XmlDoc> again(XmlDoc::parse(printed.c_str(), printed.byteLength() - 1));
    if (expressible(*doc))
        requireSame(again->toString().toStdString(), printed.toStdString(), "printed documents read back unchanged");

    // The loader's encoding detection (UTF-16 without mark) on the same bytes.
    XmlDoc loaded;
    loaded.load(data, size);
    walk(*loaded.root(), 0);
    return 0;
}
