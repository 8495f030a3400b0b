#pragma once
// Inside the host: pictures for the notes ("Text" annotations) that carry no
// appearance of their own and whose icon the page renderer does not draw
// (it draws only some of the icon names a viewer knows: a note imported from
// a markup file is an "UpLeftArrow"). While an object of this class lives,
// each such note of the document has an appearance: an up-left arrow for
// "UpLeftArrow", a square for any other name, filled with the note's colour.
// Made around writing the copy of the document that pages are drawn from;
// the destructor takes the appearances off again, so that the document
// itself (and what is saved) stays as it was. The pictures are kept in the
// document, unreferenced, one per icon and colour, for the next copy.
// Raises as translated does (host/DocImpl.h).

#include <qpdf/QPDFObjectHandle.hh>

#include <vector>

namespace host {

struct DocImpl;

class NoteAppearances {
public:
    explicit NoteAppearances(DocImpl& doc);
    ~NoteAppearances();
    NoteAppearances(const NoteAppearances&) = delete;
    NoteAppearances& operator=(const NoteAppearances&) = delete;

private:
    std::vector<QPDFObjectHandle> lent_;  // the notes given an appearance
};

} // namespace host
