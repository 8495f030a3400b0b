#pragma once
// Shows one page of a PDF as the normal appearance of an annotation in
// another document: the page's content becomes a form XObject of the target
// document, drawn by a small appearance stream through a placement matrix.
// Also small helpers for the XObject resources of a dictionary and for name
// values.
//
// Everything works on host Cos objects of open documents and changes them
// in memory only; the host saves the document. Failures are host errors
// (host::errors::BadObject for a stream the host would not create or an
// XObject that is not an indirect stream, host::errors::WrongObjectKind for
// page content of the wrong kind); what was already put into the documents
// stays. Host user-interface thread only.

#include "host/Cos.h"
#include "host/Fixed.h"
#include "host/PDDoc.h"
#include "toolkit/String.h"

#include <cstddef>
#include <cstdint>

namespace vantorel::pdflkit {

// Makes the source page the normal appearance ("/AP /N") of the annotation.
// annotRect is the annotation's rectangle in the target page's space; the
// appearance's BBox is [0 0 width height]. An existing appearance
// dictionary loses its "N", "R" and "D" entries and keeps the others.
// rotation is in whole degrees, counter-clockwise.
void setAppearanceFromPage(const host::FixedRect& annotRect, host::PDPage sourcePage,
                           host::PDDoc targetDoc, std::int16_t rotation, host::CosObj annotDict);

// Copies the page into a form XObject named "F<n>" (the first n not yet used
// in resources), enters it in the resources and returns a new appearance
// stream that paints it through the placement matrix: translation first
// (tx and ty, or minus the media box's lower-left corner where they are 0),
// then rotation. name receives the XObject name.
host::CosObj placePageAsFormXObject(toolkit::String& name, host::PDDoc targetDoc,
                                    host::PDPage sourcePage, const char* content,
                                    std::size_t length, host::Fixed tx, host::Fixed ty,
                                    std::int16_t rotation, host::CosObj resources);

// A new form XObject of the target document holding the content (compressed
// with FlateDecode when the document is written), with the source page's
// media box as BBox and a copy of its resources.
host::CosObj createPageFormXObject(host::PDDoc targetDoc, host::PDPage sourcePage,
                                   const char* content, std::size_t length,
                                   const toolkit::String& name);

// True when resources is a dictionary whose "XObject" entry has a value
// under the name.
bool isXObjectNameUsed(const toolkit::String& name, host::CosObj resources);

// Puts the XObject under the name in the resources' "XObject" dictionary
// (made indirect when absent); a name already there keeps its value.
// Raises host::errors::BadObject unless xobject is an indirect stream.
void addXObjectResource(const toolkit::String& name, host::CosObj resources,
                        host::CosObj xobject);

// Puts a direct name object of value under key, made in the dictionary's
// own document.
void putCosNameKey(host::Atom key, host::Atom value, host::CosObj dict);

} // namespace vantorel::pdflkit
