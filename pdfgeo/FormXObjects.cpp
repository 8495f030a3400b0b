/*
 * Turns a PDF page into an annotation appearance by nesting two streams. The inner one is a form
 * XObject with the page's content and a copy of its resources; the outer one is a short stream
 * that sets a matrix and paints the inner one by name. setAppearanceFromPage runs the whole path:
 * it reads the page, has both streams made, and then completes the outer stream's dictionary. The
 * resources dictionary ties the two together, as the name written in the outer stream must be the
 * one entered there.
 */
#include "pdfgeo/FormXObjects.h"

#include "host/Error.h"
#include "host/Memory.h"
#include "pdfgeo/PageContents.h"
#include "pdfgeo/PdfAtoms.h"
#include "pdfgeo/PdfTransforms.h"
#include "toolkit/NumberText.h"

#include <memory>
#include <string>

namespace vantorel::pdflkit {

namespace {

// Releases a host buffer however the scope is left.
struct HostBufferDeleter {
    // The page content read in setAppearanceFromPage is a host block, so it goes back through the
    // host's own free call, even when a later host error leaves the function early.
    void operator()(char* block) const { host::hostFree(block); }
};
using HostBuffer = std::unique_ptr<char, HostBufferDeleter>;

host::Atom nameAtom(const toolkit::String& name) { return host::atomFromString(name.c_str()); }

host::CosObj directName(host::CosDoc doc, host::Atom value) {
    return host::cosNewName(doc, false, value);
}

// An array of four direct fixed numbers.
host::CosObj fixedArray(host::CosDoc doc, bool indirect, host::Fixed a, host::Fixed b,
                        host::Fixed c, host::Fixed d) {
    host::CosObj array = host::cosNewArray(doc, indirect, 4);
    for (host::Fixed value : {a, b, c, d})
        host::cosArrayAppend(array, host::cosNewFixed(doc, false, value));
    return array;
}

// A new indirect stream of the bytes, handed over as decoded data; the
// attributes give its dictionary. Raises BadObject when the host gives none.
host::CosObj newDecodedStream(host::CosDoc doc, const char* content, std::size_t length,
                              host::CosObj attributes) {
    host::ReadStream source = host::streamOpenMemory(content, length);
    host::CosObj stream;
    try {
        stream = host::cosNewStream(doc, source, static_cast<std::int64_t>(length),
                                    host::StreamData::Decoded, attributes);
    } catch (...) {
        // The reader must be closed on the error path too, and the error then goes on to the
        // caller. On both paths it is closed before the function is left, so it does not outlive
        // the caller's buffer.
        host::streamClose(source);
        throw;
    }
    host::streamClose(source);
    if (host::cosIsNull(stream))
        host::raiseError(host::errors::BadObject);
    return stream;
}

host::Fixed rotationToFixed(std::int16_t rotation) {
    // Whole degrees become 16.16 fixed values: 90 gives 90 * 65536 = 5898240. The lowest input is
    // answered separately with the lowest fixed value.
    if (rotation == -32768)
        return host::FixedMin;
    return static_cast<host::Fixed>(rotation) * 65536;
}

} // namespace

void setAppearanceFromPage(const host::FixedRect& annotRect, host::PDPage sourcePage,
                           host::PDDoc targetDoc, std::int16_t rotation, host::CosObj annotDict) {
    const PdfAtoms& atoms = pdfAtoms();
    const host::Fixed width = annotRect.right - annotRect.left;
    const host::Fixed height = annotRect.top - annotRect.bottom;

    std::size_t length = 0;
    // The page is read before anything in the annotation changes, so an error here leaves the old
    // appearance in place.
    const HostBuffer content(readPageContents(sourcePage, length));

    const host::CosDoc cos = host::pdDocCosDoc(targetDoc);
    host::CosObj appearance = host::cosDictGet(annotDict, atoms.ap);
    // An existing dictionary is emptied of its three appearance states and used again. Anything
    // else, a missing entry included, is replaced by a new indirect dictionary.
    if (host::cosType(appearance) == host::CosType::Dict) {
        host::cosDictRemove(appearance, atoms.n);
        host::cosDictRemove(appearance, atoms.r);
        host::cosDictRemove(appearance, atoms.d);
    } else {
        appearance = host::cosNewDict(cos, true, 1);
        host::cosDictPut(annotDict, atoms.ap, appearance);
    }

    // A new dictionary has no names in use, so the page's XObject is called F0 here.
    const host::CosObj resources = host::cosNewDict(cos, true, 2);
    toolkit::String name;
    const host::CosObj stream = placePageAsFormXObject(name, targetDoc, sourcePage, content.get(),
                                                       length, 0, 0, rotation, resources);
    host::cosDictPut(appearance, atoms.n, stream);
    const host::CosObj streamDict = host::cosStreamDict(stream);
    // The stream comes back with little more than its length. Without these entries the name it
    // paints could not be resolved, and it would not be a form with a bounding box.
    host::cosDictPut(streamDict, atoms.resources, resources);
    host::cosDictPut(streamDict, atoms.subtype, directName(cos, atoms.form));
    // The box starts at the origin whatever the annotation's position: a rectangle from x 100 to
    // 300 and y 50 to 150 gives [0 0 200 100].
    host::cosDictPut(streamDict, atoms.bbox, fixedArray(cos, true, 0, 0, width, height));
}

host::CosObj placePageAsFormXObject(toolkit::String& name, host::PDDoc targetDoc,
                                    host::PDPage sourcePage, const char* content,
                                    std::size_t length, host::Fixed tx, host::Fixed ty,
                                    std::int16_t rotation, host::CosObj resources) {
    // Counts up to the first free name, so F0 and F1 in use give F2. The name is settled first
    // because the XObject's dictionary, the resources and the text below all carry it.
    for (unsigned n = 0;; ++n) {
        name = toolkit::String("F") + toolkit::intToString(n);
        if (!isXObjectNameUsed(name, resources))
            break;
    }
    const host::CosObj xobject = createPageFormXObject(targetDoc, sourcePage, content, length, name);
    addXObjectResource(name, resources, xobject);

    // Move the page box's lower-left corner to the origin unless a
    // translation was asked for.
    const host::FixedRect box = host::pdPageMediaBox(sourcePage);
    // Zero stands for no translation asked for, so a caller cannot request an offset of exactly
    // zero for a box that starts elsewhere. A left edge at 36 gives tx = -36; each axis is decided
    // by itself.
    if (tx == 0 && box.left != 0)
        tx = -box.left;
    if (ty == 0 && box.bottom != 0)
        ty = -box.bottom;

    const CPDFRotateTransform rotate(rotationToFixed(rotation));
    const CPDFTranslateTransform translate(tx, ty);
    // A scale of one in both directions leaves the size unchanged: the page is not fitted to the
    // annotation's rectangle.
    const CPDFScaleTransform scale(host::FixedOne, host::FixedOne);
    CPDFTransform placement;
    placement.concatMatrix(rotate.getMatrix());
    placement.concatMatrix(scale.getMatrix());
    placement.concatMatrix(translate.getMatrix());

    const host::FixedMatrix m = placement.getMatrix();
    const std::string nameText = name.c_str();
    // The fixed part allows for the operators and six numbers, and the name adds its own length.
    // For a box at (36, 0) without rotation the text is "q 1.000 0.000 0.000 1.000 -36.000 0.000
    // cm /F0 Do Q". The q and Q keep the matrix from affecting anything outside.
    std::string text(128 + nameText.size(), '\0');
    const int written = toolkit::sprintfC(
        &text[0], text.size(), "q %.3f %.3f %.3f %.3f %.3f %.3f cm /%s Do Q\n",
        host::fixedToDouble(m.a), host::fixedToDouble(m.b), host::fixedToDouble(m.c),
        host::fixedToDouble(m.d), host::fixedToDouble(m.h), host::fixedToDouble(m.v),
        nameText.c_str());
    // Cuts the buffer to the characters written, so that no zero bytes enter the stream; a failed
    // format gives an empty stream.
    text.resize(written < 0 ? 0 : static_cast<std::size_t>(written));

    const host::CosDoc cos = host::pdDocCosDoc(targetDoc);
    const host::CosObj attributes = host::cosNewDict(cos, false, 5);
    host::cosDictPut(attributes, pdfAtoms().length,
                     host::cosNewInteger(cos, false, static_cast<std::int64_t>(text.size())));
    return newDecodedStream(cos, text.data(), text.size(), attributes);
}

host::CosObj createPageFormXObject(host::PDDoc targetDoc, host::PDPage sourcePage,
                                   const char* content, std::size_t length,
                                   const toolkit::String& name) {
    const PdfAtoms& atoms = pdfAtoms();
    const host::FixedRect box = host::pdPageMediaBox(sourcePage);
    const host::CosDoc cos = host::pdDocCosDoc(targetDoc);

    const host::CosObj attributes = host::cosNewDict(cos, false, 5);
    host::cosDictPut(attributes, atoms.type, directName(cos, atoms.xobject));
    host::cosDictPut(attributes, atoms.subtype, directName(cos, atoms.form));
    host::cosDictPut(attributes, atoms.bbox,
                     fixedArray(cos, false, box.left, box.bottom, box.right, box.top));
    // Names the filter for the stored form, while newDecodedStream hands the bytes over as plain
    // data. The content must therefore not be compressed beforehand.
    host::cosDictPut(attributes, atoms.filter, directName(cos, atoms.flateDecode));
    const host::CosObj pageResources =
        host::cosDictGet(host::pdPageCosObj(sourcePage), atoms.resources);
    // The copy is made in the target document, because the form cannot refer to objects of the
    // source document. A page without the entry gives a form without it.
    if (!host::cosIsNull(pageResources))
        host::cosDictPut(attributes, atoms.resources, host::cosCopy(pageResources, cos));
    host::cosDictPut(attributes, atoms.name, directName(cos, nameAtom(name)));
    return newDecodedStream(cos, content, length, attributes);
}

bool isXObjectNameUsed(const toolkit::String& name, host::CosObj resources) {
    // A missing dictionary at either level means that no name is taken yet, so the search for a
    // free name can start on empty resources.
    if (host::cosType(resources) != host::CosType::Dict)
        return false;
    const host::CosObj xobjects = host::cosDictGet(resources, pdfAtoms().xobject);
    if (host::cosIsNull(xobjects))
        return false;
    return !host::cosIsNull(host::cosDictGet(xobjects, nameAtom(name)));
}

void addXObjectResource(const toolkit::String& name, host::CosObj resources,
                        host::CosObj xobject) {
    // Tested before anything is changed, so a wrong object leaves the resources untouched.
    if (!host::cosIsIndirect(xobject) || host::cosType(xobject) != host::CosType::Stream)
        host::raiseError(host::errors::BadObject);
    host::CosObj xobjects = host::cosDictGet(resources, pdfAtoms().xobject);
    if (!host::cosDictKnown(resources, pdfAtoms().xobject)) {
        // The new dictionary is made in the document that owns the resources, so callers need not
        // pass the document.
        xobjects = host::cosNewDict(host::cosDocOf(resources), true, 1);
        host::cosDictPut(resources, pdfAtoms().xobject, xobjects);
    }
    if (!host::cosDictKnown(xobjects, nameAtom(name)))
        host::cosDictPut(xobjects, nameAtom(name), xobject);
}

void putCosNameKey(host::Atom key, host::Atom value, host::CosObj dict) {
    host::cosDictPut(dict, key, directName(host::cosDocOf(dict), value));
}

} // namespace vantorel::pdflkit
