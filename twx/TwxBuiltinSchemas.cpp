/*
 * Turns KML schema declarations into schemas that a store owns. The install functions parse a
 * fixed text into a local document, select each Schema element by its id and pass it to
 * readSchemaElement. That function gathers the element's field declarations into one flat list,
 * then deals out copies to the schema and its nested groups by group id. The list and the parsed
 * document last only for the call, while the schemas stay in the store. Bases are installed before
 * the schemas that name them, and a store that already holds an id keeps its own version.
 */
#include "twx/TwxBuiltinSchemas.h"

#include "toolkit/xml/TiXmlLoad.h"
#include "toolkit/xml/TiXmlUtil.h"
#include "twx/Twixie.h"
#include "twx/TwxSchema.h"
#include "twx/TwxSchemaIds.h"
#include "twx/TwxStore.h"

#include <tinyxml.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace vantorel::twx {

using toolkit::String;

// The fields here carry only a type and a name, so readSimpleField gives them its defaults: the
// name as display name, an entry control, read-only, not mandatory and no group.
const String& twixieSchemaTemplate() {
    static const String text(
        "<kml xmlns='http://www.opengis.net/kml/2.2'>  <Document>"
        "    <Schema id='twx/twixie/1.0' name='Pinlore'>"
        "      <SimpleField type='xsd:string' name='id'/>      <SimpleField type='xsd:string' name='device'/>"
        "      <SimpleField type='xsd:string' name='timestamp'/>      <SimpleField type='xsd:string' name='producer'/>"
        "      <SimpleField type='xsd:string' name='user'/>    </Schema>"
        "    <Schema id='twx/twixie/1.1' base='#twx/twixie/1.0' name='Pinlore'>"
        "      <SimpleField type='xsd:string' name='modified'/>    </Schema>"
        "    <Schema id='twx/twixie/1.2' base='#twx/twixie/1.1' name='Pinlore'>"
        "      <SimpleField type='xsd:string' name='coordsys'/>      <SimpleField type='xsd:string' name='iid'/>"
        "    </Schema>  </Document></kml>");
    return text;
}

// The 1.0 schema has no name attribute, so readSchemaElement leaves it the name it was created
// with, while 1.1 and 1.2 set theirs.
const String& storeSchemaTemplate() {
    static const String text(
        "<kml>  <Document>"
        "    <Schema id='twx/store/1.0' base='#twx/twixie/1.0'>"
        "      <SimpleField type='xsd:string' name='url'/>    </Schema>"
        "    <Schema id='twx/store/1.1' base='#twx/store/1.0' name='Vantorel Collaboration'>"
        "      <SimpleField type='xsd:string' name='url'/>      <SimpleField type='xsd:string' name='exported-timestamp'/>"
        "      <SimpleField type='xsd:string' name='timestamp'/>    </Schema>"
        "    <Schema id='twx/store/1.2' base='#twx/store/1.1' name='Vantorel Collaboration'>"
        "      <SimpleField type='xsd:string' name='description'/>    </Schema>  </Document></kml>");
    return text;
}

namespace {

using FieldList = std::vector<std::unique_ptr<TwxSchemaField>>;

// The attribute's text, or empty when the element lacks it.
String attributeOf(const TiXmlElement& element, const char* name) {
    // A missing attribute and an empty one look the same here; callers that must tell them apart
    // call Attribute directly and test for null.
    return String(element.Attribute(name));
}

// A decimal integer as atoi reads it (leading blanks, a sign, digits; the
// rest ignored; no digits: 0), held to the range of a 32-bit integer.
int32_t decimalOf(const String& text) {
    // strtoll stops at its own limits instead of wrapping, so the clamps below also hold for very
    // long digit runs: "3000000000" gives 2147483647, and " 12px" gives 12.
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return int32_t(value);
}

// ASCII letters compared without case; no other character has "true" as
// its lower case.
bool isTrueIgnoringCase(const char* text) {
    static const char kTrue[] = "true";
    // A text shorter than "true" fails at its terminator, so nothing beyond it is read: "tru"
    // stops at index 3, where '\0' differs from 'e'.
    for (size_t i = 0; i < sizeof kTrue - 1; ++i) {
        const char c = text[i];
        const char lower = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
        if (lower != kTrue[i])
            return false;
    }
    // Rejects longer texts that merely begin with the word, such as "trueish".
    return text[sizeof kTrue - 1] == '\0';
}

int32_t fieldTypeOf(const String& text) {
    // The position in this table is the returned type code, so reordering the names would change
    // field types: "xsd:uint" loses its four-character prefix, matches "uint" and gives 2.
    static const char* const kTypeNames[] = {"string", "int", "uint", "short", "ushort", "float", "double", "bool"};
    const String bare = text.startsWith("xsd:") ? text.substring(4) : text;
    for (int32_t type = 0; type < int32_t(sizeof kTypeNames / sizeof *kTypeNames); ++type) {
        if (bare == kTypeNames[type])
            return type;
    }
    // An absent or unknown type is treated as text.
    return TwxSchemaField::kString;
}

int32_t controlOf(const String& text) {
    if (text == "checkbox")
        return TwxSchemaField::kCheckBox;
    if (text == "radiobutton")
        return TwxSchemaField::kRadioButtons;
    if (text == "listbox")
        return TwxSchemaField::kListBox;
    if (text == "combobox")
        return TwxSchemaField::kComboBox;
    // An absent or unrecognised control name falls back to a plain entry.
    return TwxSchemaField::kEntry;
}

// The field a `SimpleField` element declares; null without a name.
std::unique_ptr<TwxSchemaField> readSimpleField(const TiXmlElement& element) {
    const String name = attributeOf(element, "name");
    if (name.isEmpty())
        return nullptr;
    const String displayName = attributeOf(element, "displayName");
    // Kept as a raw pointer because isTrueIgnoringCase needs a non-null text; the null test comes
    // before that call.
    const char* mandatory = element.Attribute("mandatory");
    // A field is read-only unless it says otherwise: the built-in fields
    // carry no readonly attribute and must not be editable.
    const bool readonly = attributeOf(element, "readonly") != "false";
    return std::make_unique<TwxSchemaField>(
        attributeOf(element, "values"), name, displayName.isEmpty() ? name : displayName,
        fieldTypeOf(attributeOf(element, "type")), controlOf(attributeOf(element, "control")),
        attributeOf(element, "multiple") == "true", readonly, mandatory && isTrueIgnoringCase(mandatory),
        decimalOf(attributeOf(element, "displayOrder")), attributeOf(element, "group"));
}

// The `SimpleField` children of element, then those of the elements below
// its `groups` children, depth first.
void collectFields(const TiXmlElement& element, FieldList& fields) {
    // Collection order matters for duplicates: addFieldsOfGroup offers fields in this order, so of
    // two with the same name and group, the one found first stays.
    for (const TiXmlElement* child = element.FirstChildElement("SimpleField"); child;
         child = child->NextSiblingElement("SimpleField")) {
        if (std::unique_ptr<TwxSchemaField> field = readSimpleField(*child))
            fields.push_back(std::move(field));
    }
    for (const TiXmlElement* groups = element.FirstChildElement("groups"); groups;
         groups = groups->NextSiblingElement("groups")) {
        // Nesting does not assign a field to the group around it. A field inside group "g" without
        // a group attribute still goes to the top schema; only group='g' puts it in "g".
        for (const TiXmlElement* group = groups->FirstChildElement(); group; group = group->NextSiblingElement())
            collectFields(*group, fields);
    }
}

// Gives schema a copy of every collected field of its group id; a field
// whose name the schema already has stays out.
void addFieldsOfGroup(TwxSchema& schema, const FieldList& fields, bool takeUngrouped) {
    for (const std::unique_ptr<TwxSchemaField>& field : fields) {
        // With a top schema "s" and a group "g", an empty group matches only the pass for "s", "g"
        // matches only the group, and "x" matches neither.
        if (field->group != schema.id && !(takeUngrouped && field->group.isEmpty()))
            continue;
        // Copied because the same list is scanned again for the other groups and keeps its
        // originals.
        auto copy = std::make_unique<TwxSchemaField>(*field);
        // The schema takes ownership only when addField succeeds; after a refusal the unique_ptr
        // still holds the copy and deletes it.
        if (schema.addField(copy.get()))
            copy.release();
    }
}

// Mirrors the walk of collectFields but builds the group tree; every level draws on the same
// complete field list, so a field may be declared far from its group.
void readGroups(const TiXmlElement& element, TwxSchema& parent, const FieldList& fields) {
    for (const TiXmlElement* groups = element.FirstChildElement("groups"); groups;
         groups = groups->NextSiblingElement("groups")) {
        for (const TiXmlElement* child = groups->FirstChildElement(); child; child = child->NextSiblingElement()) {
            auto group = std::make_unique<TwxSchema>(attributeOf(*child, "id"));
            group->name = group->id;
            if (const char* name = child->Attribute("name"))
                group->name = name;
            if (const char* order = child->Attribute("displayOrder"))
                group->displayOrder = decimalOf(order);
            // Read too, so that a group written with its base reads back
            // the same.
            group->base = attributeOf(*child, "base");
            // Ungrouped fields are refused here, as the top schema has already taken them.
            addFieldsOfGroup(*group, fields, false);
            // Nested groups are filled in before the parent takes this one, so an exception on the
            // way frees the unfinished branch.
            readGroups(*child, *group, fields);
            parent.setGroup(group.release());
        }
    }
}

} // namespace

TwxSchema* readSchemaElement(const TiXmlElement& element, TwxStore& store) {
    const String id = attributeOf(element, "id");
    if (store.hasSchema(id))
        return nullptr;
    TwxSchema* schema = store.createSchema(id, attributeOf(element, "base"), true);
    // Null already tells the caller that the id was present, so a failed creation has to be
    // reported by throwing.
    if (!schema)
        throw std::bad_alloc();
    if (const char* name = element.Attribute("name"))
        schema->name = name;
    if (const char* order = element.Attribute("displayOrder"))
        schema->displayOrder = decimalOf(order);
    FieldList fields;
    collectFields(element, fields);
    // The top schema alone accepts ungrouped fields, besides those naming its own id.
    addFieldsOfGroup(*schema, fields, true);
    readGroups(element, *schema, fields);
    return schema;
}

namespace {

// The selection path of a built-in schema inside the templates' Document.
String schemaPathOf(const char* id) {
    // The id is placed between single quotes, so it must not contain one.
    return String("./Schema[@id='") + id + "']";
}

struct BuiltinPaths {
    String twixie10 = schemaPathOf("twx/twixie/1.0");
    String twixie11 = schemaPathOf("twx/twixie/1.1");
    String twixie12 = schemaPathOf("twx/twixie/1.2");
    String author = schemaPathOf(schema_ids::kAuthor);
    String store10 = schemaPathOf("twx/store/1.0");
    String store11 = schemaPathOf("twx/store/1.1");
    String store12 = schemaPathOf("twx/store/1.2");
};

// Built on the first call and then shared, so installing schemas into many stores does not rebuild
// the paths.
const BuiltinPaths& builtinPaths() {
    static const BuiltinPaths paths;
    return paths;
}

// The Document element of a fixed template, parsed into document.
TiXmlNode* templateDocument(TiXmlDocument& document, const String& text) {
    // Clearing destroys the nodes of the previous text, so every schema wanted from it must be
    // read before the document is reused. The returned node belongs to the document.
    document.Clear();
    if (!toolkit::TiXmlLoad::fromBytes(document, std::string_view(text.c_str(), text.length())))
        return nullptr;
    return toolkit::TiXmlUtil::selectSingleNode(&document, "/*/Document");
}

// Reads the built-in schema of that id from the template's Document when
// the store lacks it; true when it was read.
bool installSchema(TiXmlNode* templateRoot, const char* id, const String& path, TwxStore& store) {
    // A text that failed to parse arrives as a null root and makes each install a quiet no-op.
    if (!templateRoot || store.hasSchema(id))
        return false;
    TiXmlNode* node = toolkit::TiXmlUtil::selectSingleNode(templateRoot, path);
    const TiXmlElement* element = node ? node->ToElement() : nullptr;
    // False also when nothing was created, which keeps callers from attaching schema data a second
    // time.
    return element && readSchemaElement(*element, store);
}

} // namespace

void installTwixieSchemas(TwxStore& store) {
    const BuiltinPaths& paths = builtinPaths();
    TiXmlDocument document;
    TiXmlNode* root = templateDocument(document, twixieSchemaTemplate());
    installSchema(root, "twx/twixie/1.0", paths.twixie10, store);
    installSchema(root, "twx/twixie/1.1", paths.twixie11, store);
    // Data is attached only when this call added the schema: on a second run hasSchema is true,
    // installSchema returns false and the store is left as it was.
    if (installSchema(root, schema_ids::kTwixie, paths.twixie12, store))
        store.addSchemaData(schema_ids::kTwixie);
    // From here the earlier root is invalid, since the same document now holds the author text.
    root = templateDocument(document, authorSchemaTemplate());
    if (installSchema(root, schema_ids::kAuthor, paths.author, store))
        store.addSchemaData(schema_ids::kAuthor);
}

// The 1.0 schema names "twx/twixie/1.0" as its base, which this text does not declare and this
// function does not add; installTwixieSchemas is what supplies it.
void installStoreSchemas(TwxStore& store) {
    const BuiltinPaths& paths = builtinPaths();
    TiXmlDocument document;
    TiXmlNode* root = templateDocument(document, storeSchemaTemplate());
    installSchema(root, "twx/store/1.0", paths.store10, store);
    installSchema(root, "twx/store/1.1", paths.store11, store);
    if (installSchema(root, schema_ids::kStore, paths.store12, store))
        store.addSchemaData(schema_ids::kStore);
}

} // namespace vantorel::twx
