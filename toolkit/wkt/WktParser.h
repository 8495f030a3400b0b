#pragma once
// Builds one WktCoordSys from the tokens of a WktLexer. A parse stops at the
// first element that fails; its messages, one a line, are in errorText().
// Nothing throws.

#include "toolkit/String.h"
#include "toolkit/wkt/WktCoordSys.h"
#include "toolkit/wkt/WktLexer.h"

#include <array>
#include <memory>

namespace vantorel::toolkit {

class WktParser {
public:
    // How deeply compound systems may nest; deeper text fails, so that
    // untrusted input cannot exhaust the stack.
    static constexpr unsigned kMaxNesting = 16;

    explicit WktParser(WktLexer& lexer) : lexer_(lexer) {}
    WktParser(const WktParser&) = delete;
    WktParser& operator=(const WktParser&) = delete;

    // Reads one coordinate system from the lexer's next token on. True when
    // it was read whole and nothing but white space follows it; an empty text
    // is true and builds nothing.
    bool parse();

    bool ok() const { return ok_; }
    const String& errorText() const { return errorText_; }
    // What the last parse built, as far as it got; null when it built
    // nothing. Owned by the parser until its next parse.
    const WktCoordSys* object() const { return object_.get(); }

private:
    enum class Child { Read, Failed, Unexpected };

    WktToken token() const { return lexer_.token(); }
    WktToken next() { return lexer_.next(); }

    // Coordinate systems.
    bool parseCoordSys(std::unique_ptr<WktCoordSys>& slot);
    bool parseProjected(ProjectedCoordSys& system);
    bool parseGeographic(GeographicCoordSys& system);
    bool parseCompound(CompoundCoordSys& system);
    bool parseLocal(LocalCoordSys& system);
    bool parseVertical(VerticalCoordSys& system);

    // List elements: children in any order up to the Close.
    template <class ReadChild, class CheckRequired>
    bool readList(WktToken element, const char* unexpectedIn, ReadChild readChild, CheckRequired checkRequired);
    bool parseDatum(WktDatum& datum);
    bool parseNumberedDatum(WktToken keyword, WktDatum& datum);

    // Fixed elements: parts in one order.
    bool parseAuthority(WktAuthority& authority);
    bool parseUnit(WktUnit& unit);
    bool parseSpheroid(WktSpheroid& spheroid);
    bool parsePrimeMeridian(WktPrimeMeridian& meridian);
    bool parseProjection(WktProjection& projection);
    bool parseParameter(WktParameter& parameter);
    bool parseAxis(WktAxis& axis);
    bool appendAxis(ManagedTypedVec<WktAxis>& axes);
    bool parseAxisPair(WktAxis& first, WktAxis& second);
    bool parseTowgs84(std::array<double, 7>& shift);
    bool parseExtension();

    // Steps shared by the element readers.
    bool beginElement(WktToken keyword);
    bool readText(String& text);
    bool readName(String& name);
    bool expectComma();
    bool readNumber(double& value);
    bool readAuthorityChild(WktAuthority& authority);
    bool finishWithOptionalAuthority(WktAuthority& authority);
    bool expectClose();

    // Messages; element names the element, or null for none.
    void addMessage(const String& message, const char* element);
    void expectedElement(const char* label, const char* element = nullptr);
    void expectedChar(char expected, const char* element = nullptr);
    void expectedToken(WktToken expected, const char* element = nullptr);
    void unexpectedToken(const char* element = nullptr);
    void replaceWithExpectedName();

    WktLexer& lexer_;
    std::unique_ptr<WktCoordSys> object_;
    String errorText_;
    bool ok_ = false;
    unsigned nesting_ = 0;
};

} // namespace vantorel::toolkit
