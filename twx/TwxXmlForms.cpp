// Forms of the TWX reader: form data documents and XDP forms read into the
// store's schemas.

#include "toolkit/Translate.h"
#include "toolkit/logging/Logger.h"
#include "toolkit/xml/TiXmlUtil.h"
#include "twx/TwxException.h"
#include "twx/TwxResource.h"
#include "twx/TwxSchema.h"
#include "twx/TwxStore.h"
#include "twx/TwxXmlConverter.h"

#include <tinyxml.h>

#include <memory>
#include <string_view>

namespace vantorel::twx {

using toolkit::String;
using toolkit::TiXmlUtil;

namespace {

// Form documents may name another resource as the form; a chain longer than
// this (or one that loops back) is not followed.
constexpr int kMaxFormReferences = 8;

bool isNamedFormElement(const TiXmlElement& element, const char* name) {
    return std::string_view(element.Value()) == name;
}

void addField(TwxSchema& schema, std::unique_ptr<TwxSchemaField> field) {
    if (schema.addField(field.get()))
        field.release();
}

// A form-data document: its first child element (after an `editable`
// marker) names the form, and each of that element's children is a text
// field of it.
TwxSchema* readFormData(TwxStore& store, const TiXmlElement& root) {
    const TiXmlElement* form = root.FirstChildElement();
    if (form && isNamedFormElement(*form, "editable"))
        form = form->NextSiblingElement();
    if (!form)
        return nullptr;
    const String id(form->Value());
    if (store.hasSchema(id))
        return store.getSchema(id);
    TwxSchema* schema = store.createSchema(id, String(), true);
    for (const TiXmlElement* child = form->FirstChildElement(); child; child = child->NextSiblingElement())
        addField(*schema, std::make_unique<TwxSchemaField>(TwxSchemaField::kString, String(child->Value())));
    return schema;
}

std::unique_ptr<TwxSchemaField> xdpField(TiXmlElement& field) {
    const String name = attributeText(field, "name");
    if (name.isEmpty())
        return nullptr;
    const int32_t type =
        TiXmlUtil::selectSingleNode(&field, "./ui/checkButton") ? TwxSchemaField::kBool : TwxSchemaField::kString;
    TiXmlNode* label = TiXmlUtil::selectSingleNode(&field, "./caption/value/text");
    const TiXmlElement* labelElement = label ? label->ToElement() : nullptr;
    if (labelElement)
        return std::make_unique<TwxSchemaField>(name, type, elementText(*labelElement));
    return std::make_unique<TwxSchemaField>(type, name);
}

// An XDP form: the top subform of its template names the schema, and the
// `field` children of the subforms inside it are the fields.
TwxSchema* readXdpForm(TwxStore& store, TiXmlElement& root) {
    TiXmlNode* top = TiXmlUtil::selectSingleNode(&root, "/xdp:xdp/template/subform");
    const TiXmlElement* topElement = top ? top->ToElement() : nullptr;
    const String id = topElement ? attributeText(*topElement, "name") : String();
    if (id.isEmpty())
        return nullptr;
    if (store.hasSchema(id))
        return store.getSchema(id);
    TwxSchema* schema = store.createSchema(id, String(), true);
    std::unique_ptr<toolkit::TiXmlNodeList> subforms(
        TiXmlUtil::selectNodes(&root, "/xdp:xdp/template/subform/subform"));
    for (TiXmlNode* subform : *subforms) {
        for (TiXmlElement* field = subform->FirstChildElement("field"); field;
             field = field->NextSiblingElement("field")) {
            if (std::unique_ptr<TwxSchemaField> schemaField = xdpField(*field))
                addField(*schema, std::move(schemaField));
        }
    }
    return schema;
}

TwxSchema* readFormElement(TwxStore& store, const TiXmlElement& element, int references);

// The form held in the resource a `url` names.
TwxSchema* readReferencedForm(TwxStore& store, const String& url, int references) {
    const TwxRef ref(url);
    if (!store.hasResource(ref))
        throw TwxException(String(toolkit::translate("Resource Not Found: ")) + ref.toText());
    if (references >= kMaxFormReferences) {
        toolkit::Logger::root()->warning(String::format("Form references nest too deeply: %s", url.c_str()),
                                         "vantorel::twx::TwxXmlConverter::readForm", __LINE__);
        return nullptr;
    }
    const TwxResource* resource = store.getResource(ref);
    const char* bytes = reinterpret_cast<const char*>(resource->data());
    TiXmlDocument document;
    if (!bytes || !parseXmlKeepingSpace(document, std::string_view(bytes, resource->size())) ||
        !document.RootElement())
        return nullptr;
    return readFormElement(store, *document.RootElement(), references + 1);
}

TwxSchema* readFormElement(TwxStore& store, const TiXmlElement& element, int references) {
    if (const char* url = element.Attribute("url"))
        return readReferencedForm(store, String(url), references);
    if (isNamedFormElement(element, "xfa:data"))
        return readFormData(store, element);
    // A `Form` element that names no resource carries no form.
    if (isNamedFormElement(element, "Form"))
        return nullptr;
    // Selection takes a mutable node but changes nothing.
    return readXdpForm(store, const_cast<TiXmlElement&>(element));
}

} // namespace

TwxSchema* TwxXmlConverter::readForm(TwxStore& store, const TiXmlElement& element) {
    return readFormElement(store, element, 0);
}

} // namespace vantorel::twx
