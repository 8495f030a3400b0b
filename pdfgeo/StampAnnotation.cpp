#include "pdfgeo/StampAnnotation.h"

#include "host/Atom.h"
#include "host/Cos.h"
#include "pdfgeo/FormXObjects.h"

namespace vantorel::pdflkit {

namespace {

host::CosObj nameObject(host::CosDoc doc, const char* text) {
    return host::cosNewName(doc, false, host::atomFromString(text));
}

// left, bottom, right, top: how annotations store a rectangle.
host::CosObj rectArray(host::CosDoc doc, const host::FixedRect& rect) {
    const host::CosObj array = host::cosNewArray(doc, false, 4);
    for (host::Fixed value : {rect.left, rect.bottom, rect.right, rect.top})
        host::cosArrayAppend(array, host::cosNewFixed(doc, false, value));
    return array;
}

} // namespace

host::PDAnnot createStampAnnotation(host::PDPage targetPage, const host::FixedRect& rect, host::PDPage stampPage) {
    const host::PDDoc targetDoc = host::pdPageDoc(targetPage);
    const host::CosDoc cosDoc = host::pdDocCosDoc(targetDoc);
    const host::CosObj dict = host::cosNewDict(cosDoc, true, 8);
    host::cosDictPut(dict, "Type", nameObject(cosDoc, "Annot"));
    host::cosDictPut(dict, "Subtype", nameObject(cosDoc, "Stamp"));
    host::cosDictPut(dict, "Rect", rectArray(cosDoc, rect));
    host::cosDictPut(dict, "P", host::pdPageCosObj(targetPage));
    // The appearance is in place before the page lists the annotation, so
    // that whoever hears of the new annotation can already draw it.
    setAppearanceFromPage(rect, stampPage, targetDoc, 0, dict);
    const host::PDAnnot annot = host::pdAnnotFromCosObj(dict);
    host::pdPageAddAnnot(targetPage, host::AnnotsEnd, annot);
    return annot;
}

} // namespace vantorel::pdflkit
