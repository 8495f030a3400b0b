/*
 * Builds nested XML text by writing all opening tags, the inner text, then all closing tags; depth
 * 0 gives the inner text alone.
 */
#include "testsupport/NestedXml.h"

namespace vantorel::testing {

std::string nestedElements(const std::string& name, size_t depth, const std::string& inner) {
    const std::string open = "<" + name + ">";
    const std::string close = "</" + name + ">";
    std::string text;
    // The exact final length.
    text.reserve(depth * (open.size() + close.size()) + inner.size());
    for (size_t i = 0; i < depth; ++i)
        text += open;
    text += inner;
    for (size_t i = 0; i < depth; ++i)
        text += close;
    return text;
}

} // namespace vantorel::testing
