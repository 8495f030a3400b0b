// The lenient XML document model: stored configuration files and package
// manifests. Whatever the bytes, parsing keeps what it recognises; the tree
// it builds must print, copy and escape consistently.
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

} // namespace

VANTOREL_FUZZ_TARGET(XmlDoc) {
    std::unique_ptr<XmlDoc> doc(XmlDoc::parse(data, size));
    walk(*doc->root(), 0);
    for (const XmlElement* node : doc->prolog().nodes())
        walk(*node, 0);
    const String printed = doc->toString();

    std::unique_ptr<XmlElement> copy(doc->root()->clone());
    requireSame(copy->toString(0).toStdString(), doc->root()->toString(0).toStdString(), "a copy prints as the original");

    // What the model prints reads back into a tree that prints the same,
    // once: the first print may merge text nodes that only ignored markup
    // kept apart, which no text can show.
    std::unique_ptr<XmlDoc> again(XmlDoc::parse(printed.c_str(), printed.byteLength() - 1));
    const String reprinted = again->toString();
    std::unique_ptr<XmlDoc> third(XmlDoc::parse(reprinted.c_str(), reprinted.byteLength() - 1));
    requireSame(third->toString().toStdString(), reprinted.toStdString(), "printed documents read back unchanged");

    // The loader's encoding detection (UTF-16 without mark) on the same bytes.
    XmlDoc loaded;
    loaded.load(data, size);
    walk(*loaded.root(), 0);
    return 0;
}
