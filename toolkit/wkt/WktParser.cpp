/*
 * Reads a coordinate system from WKT by recursive descent, with one token of lookahead held by the
 * lexer. parse() picks the system by its keyword; systems and datums take their children in free
 * order through readList, which gets one callback to read a child and one to check the required
 * ones, while the smaller elements are read in a fixed order. An element reader starts with its
 * keyword, or the comma before it, as the current token and ends on the token after its Close;
 * parseAuthority alone stops on the Close. The first failure returns false through all callers,
 * and the message collects in errorText_.
 */
#include "toolkit/wkt/WktParser.h"

namespace vantorel::toolkit {

namespace {

const char* nameOf(WktToken token) {
    return WktLexer::tokenName(token);
}

} // namespace

// Succeeds only when the system is followed by the end of the text. Anything after the last
// bracket makes ok_ false, yet object_ keeps the system that was read.
bool WktParser::parse() {
    errorText_ = String();
    // Loads the first token, since parseCoordSys looks at the current token and doesn't fetch one
    // itself.
    next();
    object_.reset();
    nesting_ = 0;
    const bool read = parseCoordSys(object_);
    ok_ = read && token() == WktToken::End;
    return ok_;
}

// ------------------------------------------------------------ systems

bool WktParser::parseCoordSys(std::unique_ptr<WktCoordSys>& slot) {
    // Each record goes into its slot before it is read, so that a failed
    // parse still shows how far it got.
    switch (token()) {
    // Text that is empty or only white space counts as read: parse() returns true and object_
    // stays empty, so a caller must test the pointer as well as the result.
    case WktToken::End:
        return true;
    case WktToken::CompdCs: {
        // The typed pointer is kept for the reader, because the slot only knows the base class;
        // the slot owns the record from the next line on.
        auto* system = new CompoundCoordSys;
        slot.reset(system);
        return parseCompound(*system);
    }
    case WktToken::Projcs: {
        auto* system = new ProjectedCoordSys;
        slot.reset(system);
        return parseProjected(*system);
    }
    case WktToken::Geogcs: {
        auto* system = new GeographicCoordSys;
        slot.reset(system);
        return parseGeographic(*system);
    }
    case WktToken::VertCs: {
        auto* system = new VerticalCoordSys;
        slot.reset(system);
        return parseVertical(*system);
    }
    case WktToken::LocalCs: {
        auto* system = new LocalCoordSys;
        slot.reset(system);
        return parseLocal(*system);
    }
    // GEOCCS and FITTED_CS also land here: the lexer knows these keywords, but there is no case
    // for them, neither at the top nor as a part of COMPD_CS.
    default:
        unexpectedToken();
        return false;
    }
}

bool WktParser::parseProjected(ProjectedCoordSys& system) {
    if (!beginElement(WktToken::Projcs))
        return false;
    // Each flag records that a required child was read. They are locals shared by the two lambdas
    // below, so they last for just one element.
    bool hasName = false, hasGeographic = false, hasProjection = false, hasUnit = false;
    auto readChild = [&](WktToken child) {
        bool read;
        switch (child) {
        case WktToken::String:
            // The flag takes the result of the read. A failed read ends the list at once, so by
            // the time checkRequired runs a false flag means that the child was absent.
            read = hasName = readName(system.name);
            break;
        case WktToken::Geogcs:
            read = hasGeographic = parseGeographic(system.geographic);
            break;
        case WktToken::Projection:
            read = hasProjection = parseProjection(system.projection);
            break;
        case WktToken::Unit:
            read = hasUnit = parseUnit(system.unit);
            break;
        case WktToken::Axis:
            // Two axes are read in one step, so the loop in readList sees an AXIS pair as a single
            // child.
            read = parseAxisPair(system.firstAxis, system.secondAxis);
            break;
        case WktToken::Parameter:
            read = parseParameter(system.parameter);
            break;
        case WktToken::Authority:
            read = readAuthorityChild(system.authority);
            break;
        case WktToken::Extension:
            read = parseExtension();
            break;
        default:
            return Child::Unexpected;
        }
        return read ? Child::Read : Child::Failed;
    };
    // Reports just the first missing child in this order, whatever the order in the text.
    // PROJCS["a"] lacks three children and gives "expected token: GEOGCS in element [PROJCS]".
    auto checkRequired = [&] {
        const char* in = nameOf(WktToken::Projcs);
        if (!hasName)
            expectedElement("name", in);
        else if (!hasGeographic)
            expectedToken(WktToken::Geogcs, in);
        else if (!hasProjection)
            expectedToken(WktToken::Projection, in);
        else if (!hasUnit)
            expectedToken(WktToken::Unit, in);
        else
            return true;
        return false;
    };
    return readList(WktToken::Projcs, nameOf(WktToken::Projcs), readChild, checkRequired);
}

// Serves both a GEOGCS that stands alone and the one inside a PROJCS; the caller supplies the
// record to fill, and the token after the Close is left for it.
bool WktParser::parseGeographic(GeographicCoordSys& system) {
    if (!beginElement(WktToken::Geogcs))
        return false;
    bool hasName = false, hasDatum = false, hasMeridian = false, hasUnit = false;
    auto readChild = [&](WktToken child) {
        bool read;
        switch (child) {
        case WktToken::String:
            read = hasName = readName(system.name);
            break;
        case WktToken::Datum:
            read = hasDatum = parseDatum(system.datum);
            break;
        case WktToken::Primem:
            read = hasMeridian = parsePrimeMeridian(system.primeMeridian);
            break;
        case WktToken::Unit:
            read = hasUnit = parseUnit(system.unit);
            break;
        case WktToken::Axis:
            read = parseAxisPair(system.firstAxis, system.secondAxis);
            break;
        case WktToken::Authority:
            read = readAuthorityChild(system.authority);
            break;
        case WktToken::Extension:
            read = parseExtension();
            break;
        default:
            return Child::Unexpected;
        }
        return read ? Child::Read : Child::Failed;
    };
    auto checkRequired = [&] {
        const char* in = nameOf(WktToken::Geogcs);
        // PRIMEM is tested before DATUM, so when both are absent the message names PRIMEM.
        if (!hasName)
            expectedElement("name", in);
        else if (!hasMeridian)
            expectedToken(WktToken::Primem, in);
        else if (!hasDatum)
            expectedToken(WktToken::Datum, in);
        else if (!hasUnit)
            expectedToken(WktToken::Unit, in);
        else
            return true;
        return false;
    };
    return readList(WktToken::Geogcs, nameOf(WktToken::Geogcs), readChild, checkRequired);
}

bool WktParser::parseCompound(CompoundCoordSys& system) {
    // COMPD_CS is the one element that can contain itself, through parseCoordSys, so this test
    // bounds the recursion and with it the stack. With a limit of N, the N+1st level is refused
    // before any of it is read.
    if (nesting_ >= kMaxNesting) {
        String message;
        message.appendFormat("coordinate systems nested too deeply at line[%d] pos[%d]", int(lexer_.line()),
                             int(lexer_.column()));
        addMessage(message, nullptr);
        return false;
    }
    ++nesting_;
    // Each way out after the increment must take the level back, or later compound systems side by
    // side would count as nested.
    if (!beginElement(WktToken::CompdCs)) {
        --nesting_;
        return false;
    }
    bool hasName = false;
    auto readChild = [&](WktToken child) {
        switch (child) {
        case WktToken::String:
            hasName = readName(system.name);
            return hasName ? Child::Read : Child::Failed;
        case WktToken::CompdCs:
        case WktToken::Projcs:
        case WktToken::Geoccs:
        case WktToken::Geogcs:
        case WktToken::VertCs:
        case WktToken::FittedCs:
        case WktToken::LocalCs:
            // Position decides the role: the first system becomes the head and the second the
            // tail, whatever their kinds. A third one finds both slots filled and is refused.
            if (!system.head)
                return parseCoordSys(system.head) ? Child::Read : Child::Failed;
            if (!system.tail)
                return parseCoordSys(system.tail) ? Child::Read : Child::Failed;
            unexpectedToken(nameOf(child));
            return Child::Failed;
        case WktToken::Authority:
            return readAuthorityChild(system.authority) ? Child::Read : Child::Failed;
        case WktToken::Extension:
            return parseExtension() ? Child::Read : Child::Failed;
        default:
            return Child::Unexpected;
        }
    };
    auto checkRequired = [&] {
        const char* in = nameOf(WktToken::CompdCs);
        if (!hasName)
            expectedElement("name", in);
        else if (!system.head)
            expectedElement("head coord sys", in);
        else if (!system.tail)
            expectedElement("tail coord sys", in);
        else
            return true;
        return false;
    };
    const bool read = readList(WktToken::CompdCs, nameOf(WktToken::CompdCs), readChild, checkRequired);
    --nesting_;
    return read;
}

// Unlike the projected and geographic systems, which take axes as a pair, this one takes any
// number of AXIS children, none included, each added to the list on its own.
bool WktParser::parseLocal(LocalCoordSys& system) {
    if (!beginElement(WktToken::LocalCs))
        return false;
    bool hasName = false, hasDatum = false, hasUnit = false;
    auto readChild = [&](WktToken child) {
        bool read;
        switch (child) {
        case WktToken::String:
            read = hasName = readName(system.name);
            break;
        case WktToken::LocalDatum:
            read = hasDatum = parseNumberedDatum(WktToken::LocalDatum, system.datum);
            break;
        case WktToken::Unit:
            read = hasUnit = parseUnit(system.unit);
            break;
        case WktToken::Axis:
            read = appendAxis(system.axes);
            break;
        case WktToken::Authority:
            read = readAuthorityChild(system.authority);
            break;
        case WktToken::Extension:
            read = parseExtension();
            break;
        default:
            return Child::Unexpected;
        }
        return read ? Child::Read : Child::Failed;
    };
    auto checkRequired = [&] {
        const char* in = nameOf(WktToken::LocalCs);
        if (!hasName)
            expectedElement("name", in);
        else if (!hasDatum)
            expectedToken(WktToken::LocalDatum, in);
        else if (!hasUnit)
            expectedToken(WktToken::Unit, in);
        else
            return true;
        return false;
    };
    return readList(WktToken::LocalCs, nameOf(WktToken::LocalCs), readChild, checkRequired);
}

// Follows the same scheme as the local system, but asks for VERT_DATUM in place of LOCAL_DATUM;
// both go through parseNumberedDatum.
bool WktParser::parseVertical(VerticalCoordSys& system) {
    if (!beginElement(WktToken::VertCs))
        return false;
    bool hasName = false, hasDatum = false, hasUnit = false;
    auto readChild = [&](WktToken child) {
        bool read;
        switch (child) {
        case WktToken::String:
            read = hasName = readName(system.name);
            break;
        case WktToken::VertDatum:
            read = hasDatum = parseNumberedDatum(WktToken::VertDatum, system.datum);
            break;
        case WktToken::Unit:
            read = hasUnit = parseUnit(system.unit);
            break;
        case WktToken::Axis:
            read = appendAxis(system.axes);
            break;
        case WktToken::Authority:
            read = readAuthorityChild(system.authority);
            break;
        case WktToken::Extension:
            read = parseExtension();
            break;
        default:
            return Child::Unexpected;
        }
        return read ? Child::Read : Child::Failed;
    };
    auto checkRequired = [&] {
        const char* in = nameOf(WktToken::VertCs);
        if (!hasName)
            expectedElement("name", in);
        else if (!hasDatum)
            expectedToken(WktToken::VertDatum, in);
        else if (!hasUnit)
            expectedToken(WktToken::Unit, in);
        else
            return true;
        return false;
    };
    return readList(WktToken::VertCs, nameOf(WktToken::VertCs), readChild, checkRequired);
}

// ------------------------------------------------------------ list elements

// Called with the element's Open current. A child reader leaves the token
// after the child current; that token, normally the separating comma, is
// passed over unless it is the Close.
template <class ReadChild, class CheckRequired>
bool WktParser::readList(WktToken element, const char* unexpectedIn, ReadChild readChild,
                         CheckRequired checkRequired) {
    // Only the systems and the vertical and local datums name themselves in
    // every message; DATUM does only for an unexpected token.
    const char* in = element == WktToken::Datum ? nullptr : nameOf(element);
    // Steps from the Open to the first child, or to the Close of an empty list, which is reported
    // as a missing name.
    next();
    if (token() == WktToken::Close) {
        expectedElement("name", in);
        return false;
    }
    // Tells "a",2005] from "a",2005,]. In the first the Close follows the number directly and the
    // flag ends false; in the second the last token passed over was a comma, the flag stays true
    // and the list is refused below.
    bool commaBeforeClose = false;
    // Testing for End keeps the loop finite when the closing bracket is missing, since next() goes
    // on returning End there.
    while (token() != WktToken::Close && token() != WktToken::End) {
        const Child result = readChild(token());
        if (result == Child::Failed)
            return false;
        if (result == Child::Unexpected) {
            // The child reader only says that the token doesn't belong here; the message is made
            // in this one place. After Failed no message is added, as the reader that failed has
            // dealt with it.
            unexpectedToken(unexpectedIn);
            return false;
        }
        commaBeforeClose = false;
        if (token() != WktToken::Close) {
            commaBeforeClose = token() == WktToken::Comma;
            next();
        }
    }
    // Comes before the bracket test, so text that breaks off early is reported by its first
    // missing child; the missing bracket is named only when all required children are there.
    if (!checkRequired())
        return false;
    if (token() == WktToken::End || commaBeforeClose) {
        expectedChar(']', in);
        return false;
    }
    next();
    return true;
}

// Name and spheroid are required, TOWGS84 and AUTHORITY are optional. The missing-child messages
// leave out the element name, in line with readList.
bool WktParser::parseDatum(WktDatum& datum) {
    if (!beginElement(WktToken::Datum))
        return false;
    bool hasName = false, hasSpheroid = false;
    auto readChild = [&](WktToken child) {
        bool read;
        switch (child) {
        case WktToken::String:
            read = hasName = readName(datum.name);
            break;
        case WktToken::Spheroid:
            read = hasSpheroid = parseSpheroid(datum.spheroid);
            break;
        case WktToken::Towgs84: {
            // Read into a local array first, because parseTowgs84 fills its argument number by
            // number; datum.towgs84 is assigned only once all seven values and the Close have been
            // read.
            std::array<double, 7> shift{};
            read = parseTowgs84(shift);
            if (read)
                datum.towgs84 = shift;
            break;
        }
        case WktToken::Authority:
            read = readAuthorityChild(datum.authority);
            break;
        case WktToken::Extension:
            read = parseExtension();
            break;
        default:
            return Child::Unexpected;
        }
        return read ? Child::Read : Child::Failed;
    };
    auto checkRequired = [&] {
        if (!hasName)
            expectedElement("name");
        else if (!hasSpheroid)
            expectedToken(WktToken::Spheroid);
        else
            return true;
        return false;
    };
    return readList(WktToken::Datum, nameOf(WktToken::Datum), readChild, checkRequired);
}

// Shared by LOCAL_DATUM and VERT_DATUM, which hold a name and a type number, as in
// VERT_DATUM["a",2005]. The keyword given here is both the one expected and the one named in
// messages.
bool WktParser::parseNumberedDatum(WktToken keyword, WktDatum& datum) {
    if (!beginElement(keyword))
        return false;
    bool hasName = false, hasNumber = false;
    auto readChild = [&](WktToken child) {
        bool read;
        switch (child) {
        case WktToken::String:
            read = hasName = readName(datum.name);
            break;
        case WktToken::Number:
            // Goes to the lexer directly, as the case label has already established a Number
            // token. The next() after it is needed all the same, since readList expects the token
            // after the child.
            datum.datumType = lexer_.readNumber();
            next();
            read = hasNumber = true;
            break;
        case WktToken::Authority:
            read = readAuthorityChild(datum.authority);
            break;
        case WktToken::Extension:
            read = parseExtension();
            break;
        default:
            return Child::Unexpected;
        }
        return read ? Child::Read : Child::Failed;
    };
    auto checkRequired = [&] {
        const char* in = nameOf(keyword);
        if (!hasName)
            expectedElement("name", in);
        else if (!hasNumber)
            expectedElement("NUMBER", in);
        else
            return true;
        return false;
    };
    return readList(keyword, nameOf(keyword), readChild, checkRequired);
}

// ------------------------------------------------------------ fixed elements

// Ends with its own Close current; the caller takes the next token.
bool WktParser::parseAuthority(WktAuthority& authority) {
    if (!beginElement(WktToken::Authority))
        return false;
    next();
    if (token() != WktToken::String) {
        expectedElement("name");
        return false;
    }
    if (!readText(authority.name))
        return false;
    next();
    if (!expectComma())
        return false;
    next();
    // The code has to be text: AUTHORITY["a","7030"] is accepted, while a bare 7030 scans as a
    // Number and is refused.
    if (token() != WktToken::String) {
        expectedElement("STRING");
        return false;
    }
    if (!readText(authority.code))
        return false;
    next();
    if (token() != WktToken::Close) {
        expectedChar(']');
        return false;
    }
    return true;
}

// Trace of UNIT["metre",1]: readName leaves the comma current, next() brings the Number,
// readNumber stores 1 and leaves the Close, and finishWithOptionalAuthority steps past it.
bool WktParser::parseUnit(WktUnit& unit) {
    if (!beginElement(WktToken::Unit))
        return false;
    next();
    // The && matters: expectComma looks at the token that readName fetched, so it may run only
    // after the name was read.
    if (!readName(unit.name) || !expectComma())
        return false;
    next();
    if (!readNumber(unit.factor))
        return false;
    return finishWithOptionalAuthority(unit.authority);
}

// The order of the two numbers is fixed: SPHEROID["a",6378137,298.25] puts 6378137 into
// semiMajorAxis and 298.25 into inverseFlattening.
bool WktParser::parseSpheroid(WktSpheroid& spheroid) {
    if (!beginElement(WktToken::Spheroid))
        return false;
    next();
    if (!readName(spheroid.name) || !expectComma())
        return false;
    next();
    if (!readNumber(spheroid.semiMajorAxis) || !expectComma())
        return false;
    next();
    if (!readNumber(spheroid.inverseFlattening))
        return false;
    return finishWithOptionalAuthority(spheroid.authority);
}

// Has the same shape as UNIT, a name, one number and an optional AUTHORITY; the longitude is
// stored as written, with no unit applied.
bool WktParser::parsePrimeMeridian(WktPrimeMeridian& meridian) {
    if (!beginElement(WktToken::Primem))
        return false;
    next();
    if (!readName(meridian.name) || !expectComma())
        return false;
    next();
    if (!readNumber(meridian.longitude))
        return false;
    return finishWithOptionalAuthority(meridian.authority);
}

bool WktParser::parseProjection(WktProjection& projection) {
    if (!beginElement(WktToken::Projection))
        return false;
    next();
    if (token() != WktToken::String) {
        // Drops the messages gathered so far and leaves one fixed text without a position, unlike
        // the missing names reported through readName.
        replaceWithExpectedName();
        return false;
    }
    if (!readText(projection.name))
        return false;
    next();
    // No comma is asked for here, as the name may be the last entry; a comma before AUTHORITY is
    // passed over by beginElement.
    return finishWithOptionalAuthority(projection.authority);
}

bool WktParser::parseParameter(WktParameter& parameter) {
    if (!beginElement(WktToken::Parameter))
        return false;
    next();
    if (token() != WktToken::String) {
        replaceWithExpectedName();
        return false;
    }
    if (!readText(parameter.name))
        return false;
    next();
    if (!expectComma())
        return false;
    next();
    // The Close must come straight after the value, so an AUTHORITY inside PARAMETER is refused.
    return readNumber(parameter.value) && expectClose();
}

bool WktParser::parseAxis(WktAxis& axis) {
    if (!beginElement(WktToken::Axis))
        return false;
    next();
    if (!readName(axis.name) || !expectComma())
        return false;
    next();
    // The direction must be a bare keyword: AXIS["x",EAST] is accepted, but a quoted "EAST" scans
    // as a String and is refused.
    if (token() != WktToken::Direction) {
        expectedElement("DIRECTION");
        return false;
    }
    // Fetched before next(), because scanning another direction word would replace the one the
    // lexer holds.
    axis.direction = lexer_.lastDirection();
    next();
    return expectClose();
}

// One AXIS of a local or vertical system, added to its list.
bool WktParser::appendAxis(ManagedTypedVec<WktAxis>& axes) {
    auto axis = std::make_unique<WktAxis>();
    // The record is read in full before it is offered to the list, so the list never holds a
    // half-read axis.
    if (!parseAxis(*axis) || !axes.append(axis.get()))
        return false;
    // Ownership is given up only after append has succeeded; on either failure above, the
    // unique_ptr still frees the record.
    axis.release();
    return true;
}

// Both axes must be there. With a single AXIS the token after it is the Close, and the message
// asks for a comma.
bool WktParser::parseAxisPair(WktAxis& first, WktAxis& second) {
    if (!parseAxis(first))
        return false;
    if (!expectComma())
        return false;
    // The comma is still current here, since expectComma doesn't move on; beginElement passes over
    // it.
    return parseAxis(second);
}

// Takes exactly seven numbers. With six, the Close stands where a comma is due; with eight, a
// comma stands where the Close is due. On failure the array may be partly filled.
bool WktParser::parseTowgs84(std::array<double, 7>& shift) {
    if (!beginElement(WktToken::Towgs84))
        return false;
    next();
    for (size_t i = 0; i < shift.size(); ++i) {
        // Commas stand between the numbers only, so none is expected before the first, which the
        // next() above has already fetched.
        if (i > 0) {
            if (!expectComma())
                return false;
            next();
        }
        if (!readNumber(shift[i]))
            return false;
    }
    return expectClose();
}

// EXTENSION["name","value"], which the geodetic engine adds to some
// definitions; read and dropped, as nothing here depends on it.
bool WktParser::parseExtension() {
    if (!beginElement(WktToken::Extension))
        return false;
    next();
    // Both strings must be read even though they are dropped: a String token consumes nothing by
    // itself, and the scan would stay in front of it.
    String name, value;
    if (!readName(name) || !expectComma())
        return false;
    next();
    if (token() != WktToken::String) {
        expectedElement("STRING");
        return false;
    }
    if (!readText(value))
        return false;
    next();
    return expectClose();
}

// ------------------------------------------------------------ shared steps

bool WktParser::beginElement(WktToken keyword) {
    // Lets an element follow a comma that its caller has only looked at, as in parseAxisPair and
    // before an optional AUTHORITY. Just one comma is passed over.
    if (token() == WktToken::Comma)
        next();
    if (token() != keyword) {
        expectedToken(keyword);
        return false;
    }
    // Success leaves the Open current, not the first entry, so each reader begins its content with
    // its own next().
    next();
    if (token() != WktToken::Open) {
        expectedChar('[');
        return false;
    }
    return true;
}

bool WktParser::readText(String& text) {
    // The position is now behind the text but the current token is still the String, so the caller
    // has to call next() before it looks at the token again.
    if (lexer_.readText(text))
        return true;
    addMessage(lexer_.lastMessage(), nullptr);
    return false;
}

// The current String token as a name; the token after it becomes current.
bool WktParser::readName(String& name) {
    if (token() != WktToken::String) {
        expectedElement("name");
        return false;
    }
    if (!readText(name))
        return false;
    next();
    return true;
}

// Only checks, and leaves the comma current; expectClose, by contrast, moves on. After this the
// caller calls next() or starts an element whose beginElement passes over the comma.
bool WktParser::expectComma() {
    if (token() == WktToken::Comma)
        return true;
    expectedChar(',');
    return false;
}

// The current Number token's value; the token after it becomes current.
bool WktParser::readNumber(double& value) {
    if (token() != WktToken::Number) {
        expectedElement("NUMBER");
        return false;
    }
    value = lexer_.readNumber();
    next();
    return true;
}

// An AUTHORITY child of a list element; the token after its Close becomes
// current.
bool WktParser::readAuthorityChild(WktAuthority& authority) {
    if (!parseAuthority(authority))
        return false;
    // Steps off the Close of AUTHORITY. Without it, expectClose or the loop in readList would take
    // that bracket for the end of the enclosing element.
    next();
    return true;
}

// The end of UNIT, SPHEROID, PRIMEM and PROJECTION: the Close, or an
// AUTHORITY and the Close.
bool WktParser::finishWithOptionalAuthority(WktAuthority& authority) {
    // Anything but the Close has to lead to an AUTHORITY. In UNIT["a",1,] the comma is passed
    // over, the Close is found in place of the keyword, and the message is "expected token:
    // AUTHORITY".
    if (token() != WktToken::Close && !readAuthorityChild(authority))
        return false;
    return expectClose();
}

// The current token must be the Close; the token after it becomes current.
bool WktParser::expectClose() {
    if (token() != WktToken::Close) {
        expectedChar(']');
        return false;
    }
    next();
    return true;
}

// ------------------------------------------------------------ messages

void WktParser::addMessage(const String& message, const char* element) {
    // Messages are separated by line feeds, with none before the first or after the last.
    if (!errorText_.isEmpty())
        errorText_ += "\n";
    errorText_ += message;
    if (element)
        errorText_.appendFormat(" in element [%s]", element);
}

// Line and column are those of the lexer now. A String or Number is still unread, so its start is
// given; a bracket, comma or keyword is already consumed, so the place just after it is given.
void WktParser::expectedElement(const char* label, const char* element) {
    String message;
    message.appendFormat("expected element <'%s'> at line[%d] pos[%d]", label, int(lexer_.line()),
                         int(lexer_.column()));
    addMessage(message, element);
}

// Gives the character index in the whole text, not a column. In VERT_CS"a" the missing bracket is
// reported at pos[7]; in VERT_CS,"a" the comma has been consumed and the result is pos[8].
void WktParser::expectedChar(char expected, const char* element) {
    String message;
    message.appendFormat("expected char: %c at pos[%d]", expected, int(lexer_.position()));
    addMessage(message, element);
}

void WktParser::expectedToken(WktToken expected, const char* element) {
    String message;
    message.appendFormat("expected token: %s", nameOf(expected));
    addMessage(message, element);
}

void WktParser::unexpectedToken(const char* element) {
    // Must come before the position is read for the message. In VERT_CS["a",PRIMEM the scan of
    // PRIMEM began at character 12, so the message says line[0] pos[12], not the end of the word.
    // The lexer stays there, so the callers end the parse after this.
    lexer_.moveToTokenStart();
    String message;
    message.appendFormat("unexpected token: %s at line[%d] pos[%d]", nameOf(lexer_.token()), int(lexer_.line()),
                         int(lexer_.column()));
    addMessage(message, element);
}

// Assigns where the other message helpers append, so whatever errorText_ held is lost.
void WktParser::replaceWithExpectedName() {
    errorText_ = "expected <'name'>";
}

} // namespace vantorel::toolkit
