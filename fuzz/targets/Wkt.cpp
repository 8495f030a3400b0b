// Coordinate-system WKT as it comes with data sets (.prj files) and from
// servers: the lexer on its own, then the parser and the records it builds.
#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTarget.h"
#include "toolkit/wkt/WktCoordSys.h"
#include "toolkit/wkt/WktLexer.h"
#include "toolkit/wkt/WktParser.h"

using namespace vantorel::toolkit;
using vantorel::fuzz::require;

namespace {

// Scans every token, reading the value of each String and Number token as
// the parser would. Every token takes at least one byte, so more tokens than
// bytes means the lexer stopped moving.
void scanAll(const String& text) {
    WktLexer lexer(text);
    const size_t limit = size_t(text.byteLength());
    size_t tokens = 0;
    for (WktToken token = lexer.next(); token != WktToken::End; token = lexer.next()) {
        require(++tokens <= limit, "every token moves the lexer on");
        (void)WktLexer::tokenName(token);
        if (token == WktToken::String) {
            String value;
            if (!lexer.readText(value))
                return;  // an unquoted text met a double quote: the parser stops here too
        } else if (token == WktToken::Number) {
            (void)lexer.readNumber();
        }
        (void)lexer.line();
        (void)lexer.column();
    }
}

void compare(const WktCoordSys& a, const WktCoordSys& b) {
    (void)a.equals(b);
    (void)b.equals(a);
    (void)a.differs(b);
}

} // namespace

VANTOREL_FUZZ_TARGET(Wkt) {
    const String text(reinterpret_cast<const char*>(data), unsigned(size));
    scanAll(text);

    WktLexer lexer(text);
    WktParser parser(lexer);
    const bool ok = parser.parse();
    require(ok == parser.ok(), "parse() returns ok()");
    require(ok || !parser.errorText().isEmpty() || lexer.token() != WktToken::End,
            "a failed parse says why or stops before the end");
    if (const WktCoordSys* object = parser.object()) {
        const auto copy = object->clone();
        compare(*object, *copy);
    }

    if (const auto built = WktCoordSys::fromWkt(text)) {
        const auto copy = built->clone();
        compare(*built, *copy);
    }
    return 0;
}
