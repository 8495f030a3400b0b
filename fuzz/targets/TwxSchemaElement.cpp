// Schema elements of markup documents from outside: the input is parsed as
// XML and every element named Schema, wherever it stands, is read into one
// fresh store. A schema read must then be the store's schema of its id, and
// one refused must be refused because the store holds its id; walking every
// schema's fields along its bases must end.
#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTarget.h"
#include "toolkit/xml/TiXmlLoad.h"
#include "twx/TwxBuiltinSchemas.h"
#include "twx/TwxException.h"
#include "twx/TwxSchema.h"
#include "twx/TwxStore.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

using namespace vantorel::twx;
using vantorel::fuzz::require;
using vantorel::toolkit::String;

namespace {

// The Schema elements below node in document order, found without
// recursion: the document's depth is the input's to choose.
std::vector<const TiXmlElement*> schemaElementsOf(const TiXmlNode& node) {
    std::vector<const TiXmlElement*> found;
    std::vector<const TiXmlElement*> pending;
    const auto pushChildren = [&pending](const TiXmlNode& parent) {
        const size_t first = pending.size();
        for (const TiXmlElement* child = parent.FirstChildElement(); child; child = child->NextSiblingElement())
            pending.push_back(child);
        std::reverse(pending.begin() + long(first), pending.end());
    };
    pushChildren(node);
    while (!pending.empty()) {
        const TiXmlElement* element = pending.back();
        pending.pop_back();
        if (std::strcmp(element->Value(), "Schema") == 0)
            found.push_back(element);
        pushChildren(*element);
    }
    return found;
}

void walkFields(const TwxSchema& schema) {
    try {
        std::unique_ptr<TwxCollection<TwxSchemaField>> all(schema.getAllFields(true));
        (void)all->count();
    } catch (const TwxException&) {
        // A base the store lacks is reported, not followed.
    }
}

} // namespace

VANTOREL_FUZZ_TARGET(TwxSchemaElement) {
    TiXmlDocument document;
    if (!vantorel::toolkit::TiXmlLoad::fromBytes(document, std::string_view(reinterpret_cast<const char*>(data), size)))
        return 0;
    TwxStore store;
    for (const TiXmlElement* element : schemaElementsOf(document)) {
        const char* id = element->Attribute("id");
        const bool held = store.hasSchema(id ? id : "");
        TwxSchema* schema = readSchemaElement(*element, store);
        require((schema == nullptr) == held, "a schema is read exactly when its id is new");
        const TwxSchema* stored = store.getSchema(id ? id : "");
        require(!schema || stored == schema, "a schema read is the store's schema of its id");
        walkFields(*stored);
    }
    store.schemas().forEach([](const String&, const TwxSchema* schema) { walkFields(*schema); });
    return 0;
}
