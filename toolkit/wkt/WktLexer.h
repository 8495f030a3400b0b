#pragma once
// Splits coordinate-system WKT into tokens. Brackets, commas and keywords are
// consumed when scanned; a String or Number token consumes nothing, and the
// parser reads its value with readText or readNumber.

#include "toolkit/String.h"

#include <string>

namespace vantorel::toolkit {

enum class WktToken {
    End,
    String,
    Number,
    Open,  // '(' or '['
    Close, // ')' or ']'
    Comma,
    Direction, // NORTH, SOUTH, EAST, WEST, UP, DOWN, OTHER
    Axis,
    Unit,
    Datum,
    Geogcs,
    Geoccs,
    Primem,
    Projcs,
    Towgs84,
    VertCs,
    CompdCs,
    Spheroid,
    ParamMt,
    LocalCs,
    Authority,
    Parameter,
    ConcatMt,
    FittedCs,
    InverseMt,
    VertDatum,
    Projection,
    LocalDatum,
    PassthroughMt,
    Extension,
    Unknown,
};

class WktLexer {
public:
    explicit WktLexer(const String& text);

    // Scans the next token, makes it current and returns it; the current
    // token becomes the previous one.
    WktToken next();
    WktToken token() const { return token_; }
    WktToken previousToken() const { return previous_; }

    // The text at the current position, quoted or unquoted. An unquoted text
    // runs up to the end or the next '(' or '['; a backslash takes the next
    // character literally. False, with an empty text and lastMessage set,
    // when an unquoted text meets a double quote.
    bool readText(String& text);
    // The number at the current position: digits, '+', '-', '.' and a
    // lower-case 'e'.
    double readNumber();

    // Moves back to where the scan of the current token began (before the
    // white space that preceded it), for the position of an error.
    void moveToTokenStart();

    // Line feeds passed, from 0; column in characters, from 0; index of the
    // current character in the text.
    unsigned line() const { return here_.line; }
    unsigned column() const { return here_.column; }
    unsigned position() const { return here_.charIndex; }

    // The keyword of the last Direction token.
    const String& lastDirection() const { return lastDirection_; }
    const String& lastMessage() const { return lastMessage_; }

    // "STRING", "NUMBER", "[", "]", ","; a keyword token its keyword (the
    // Direction token "UP"); End and Unknown "---UNKNOWN---".
    static const char* tokenName(WktToken token);

private:
    struct Place {
        size_t byte = 0;
        unsigned charIndex = 0;
        unsigned line = 0;
        unsigned column = 0;
    };

    WktToken scan();
    WktToken scanKeyword();
    // Moves past n bytes, counting characters, lines and columns.
    void advance(size_t n);
    bool atEnd() const { return here_.byte >= text_.size(); }
    char current() const { return atEnd() ? '\0' : text_[here_.byte]; }

    std::string text_;
    Place here_;
    Place tokenStart_;
    WktToken token_ = WktToken::End;
    WktToken previous_ = WktToken::End;
    String lastDirection_;
    String lastMessage_;
};

} // namespace vantorel::toolkit
