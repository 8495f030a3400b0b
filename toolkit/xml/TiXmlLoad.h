#pragma once
// Loads TinyXML documents from files and byte buffers. Every TinyXML read of
// a file or a text in this code base goes through here, never through
// TiXmlDocument::LoadFile or Parse directly.
//
// Why: TinyXML reading UTF-8 steps over as many bytes as a lead byte
// announces (up to 4), even over the terminating NUL, so a text whose last
// bytes begin an unfinished sequence ("<r>ab\xD0") makes it read past the end
// of its buffer, and a stray lead byte inside a text swallows the markup
// after it (in a="\xE2"/> the lead byte takes the quote and the tag end).
//
// Contract of both functions:
// - The document's content and error state are replaced (as LoadFile does).
//   The bytes are copied; nothing refers to them after the call.
// - Encoding: the given encoding goes to TinyXML unchanged, so a byte-order
//   mark and the XML declaration work as with TinyXML alone; except that
//   with TIXML_ENCODING_UNKNOWN a text that has neither the UTF-8 byte-order
//   mark nor a leading XML declaration is parsed as TIXML_ENCODING_UTF8
//   (TinyXML alone would read it byte by byte, and a character reference
//   such as "&#xE9;" would become one byte, not its UTF-8). The text is
//   checked as UTF-8 whenever TinyXML will read it as UTF-8 or the document
//   does not say otherwise: when encoding is TIXML_ENCODING_UTF8; or when it
//   is TIXML_ENCODING_UNKNOWN (the default) and the text starts with the
//   UTF-8 byte-order mark, or has no leading XML declaration (XML's default
//   is UTF-8), or its declaration names no encoding, "UTF-8" or "UTF8" (any
//   case). With TIXML_ENCODING_LEGACY, or a leading declaration naming
//   another encoding, TinyXML reads byte by byte and the bytes are kept as
//   they are.
// - Invalid UTF-8 is repaired, not refused: each ill-formed stretch (a stray
//   continuation byte, a lead byte without all its continuation bytes, also
//   at the very end, an overlong form, a surrogate, a code point above
//   U+10FFFF, the bytes C0, C1 and F5-FF) becomes one U+FFFD per maximal
//   ill-formed subpart, the way Python's and browsers' decoders replace, so
//   the rest of the user's text stays readable. Valid text is untouched.
// - Line ends: CR LF and a lone CR become LF, for buffers as TinyXML's
//   LoadFile does for files, so both read the same bytes alike.
// - NUL bytes: NULs at the very end are ignored (they end the text where
//   TinyXML would end it); a NUL with other bytes after it is refused,
//   because TinyXML would silently drop everything after it.
// - TinyXML parses a copy that ends in zero bytes (at least as many as its
//   longest UTF-8 step), so no lookahead leaves the copy.
// - Depth: a text in which TinyXML would read an element nested deeper than
//   kMaxXmlDepth levels (XmlDepth.h) is refused before TinyXML parses it,
//   because TinyXML parses, copies, prints, visits and deletes its trees
//   recursively. The nesting is counted without recursion, the way TinyXML
//   reads the text: what comments, CDATA sections and attribute values hold
//   counts no level.
// - White space: by default texts are condensed (runs of white space become
//   one space, leading and trailing ones go), TinyXML's default, which most
//   readers of this code base rely on. TiXmlWhiteSpace::Keep keeps texts as
//   written (line breaks of notes and descriptions survive). TinyXML keeps
//   the setting in one process-wide flag that its parser reads: these
//   functions are the only code that changes it, and a load that keeps
//   white space has the flag to itself (no condensing load runs meanwhile),
//   so loads of either kind may run on several threads at once.
//
// Failure: false, with the document's Error(), ErrorId(), ErrorDesc(),
// ErrorRow() and ErrorCol() set as by TinyXML:
// - TIXML_ERROR_OPENING_FILE ("Failed to open file") when the file cannot
//   be opened or read;
// - TIXML_ERROR_EMBEDDED_NULL ("Error null (0) or unexpected EOF found in
//   input stream.") for a NUL inside the text;
// - TIXML_ERROR ("Error", an id TinyXML's parser never sets) for a text
//   nested too deep; errorText() gives its message, xmlTooDeepMessage();
// - TinyXML's own parse errors otherwise ("Error document empty." for no
//   content).
// The first three carry no position (ErrorRow() and ErrorCol() give 0).
// Success is true with Error() false.
//
// Thread safety: different documents may load at the same time. Nothing
// else may call TiXmlBase::SetCondenseWhiteSpace.

#include "toolkit/String.h"

#include <tinyxml.h>

#include <string>
#include <string_view>

namespace vantorel::toolkit {

enum class TiXmlWhiteSpace { Condense, Keep };

// The value TinyXML's condensing read keeps of a text as it stands raw
// between two tags (a CR in it counts as having come from a reference, so
// not as raw white space): byte-order-mark-like sequences and white space
// at the start dropped, each later run of raw white space folded into one
// space, a trailing run dropped. Empty when TinyXML drops the text: only
// such white space, or blank.
std::string condensedTiXmlText(std::string_view text);

class TiXmlLoad {
public:
    TiXmlLoad() = delete;

    // Reads the whole file and parses it. The document's value becomes the
    // path, as with LoadFile, so SaveFile() without a name writes there.
    static bool fromFile(TiXmlDocument& document, const String& path,
                         TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING,
                         TiXmlWhiteSpace whiteSpace = TiXmlWhiteSpace::Condense);
    // Parses the bytes; they need no terminating NUL.
    static bool fromBytes(TiXmlDocument& document, std::string_view bytes,
                          TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING,
                          TiXmlWhiteSpace whiteSpace = TiXmlWhiteSpace::Condense);

    // Whether the document's last load refused a text nested too deep.
    static bool tooDeep(const TiXmlDocument& document);
    // Whether fromBytes would refuse the bytes for their depth (tooDeep
    // after it), told without parsing them: for a reader that refuses such
    // a text at once but parses it later, or never.
    static bool refusesForDepth(std::string_view bytes, TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING,
                                TiXmlWhiteSpace whiteSpace = TiXmlWhiteSpace::Condense);
    // The failure of the document's last load as a message:
    // xmlTooDeepMessage() for a document refused for its depth, else
    // ErrorDesc() (empty after a load that succeeded).
    static std::string errorText(const TiXmlDocument& document);
};

// The bytes as the loads above hand them to TinyXML, without the padding:
// NULs at the very end dropped, line ends as LF and, when the text reads as UTF-8 (the rules above, for an
// unknown encoding), each ill-formed stretch replaced by U+FFFD. For other
// XML readers that must see the same repaired text (the pull reader refuses
// ill-formed UTF-8 outright).
std::string repairXmlText(std::string_view bytes);
// The same repair without a copy where none is needed: the bytes (less
// their trailing NULs) when they need no repair, the usual case; else
// storage holds their repaired copy and the result shows it. The result
// lives as long as both bytes and storage.
std::string_view repairedXmlText(std::string_view bytes, std::string& storage);
// Whether repairXmlText would leave the file's bytes exactly as they are and
// they are no longer than an unsigned length: no NUL, no CR and, when the
// text reads as UTF-8, no ill-formed UTF-8. Such a file can go to a reader
// straight from disk. False too when the file cannot be read, or when its
// XML declaration does not end within the first 64 KiB. Reads the file in
// pieces of 64 KiB and holds no more than one.
bool xmlFileNeedsNoRepair(const String& path);

} // namespace vantorel::toolkit
