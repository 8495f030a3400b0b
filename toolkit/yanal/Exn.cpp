/*
 * Looks up the matrix error texts once and hands the same pointers to every Exn. Each accessor
 * keeps its text in a local static, and kTextsLookedUp calls all of them during static
 * initialisation, so an error raised later normally finds them ready.
 */
#include "toolkit/yanal/Exn.h"
#include "toolkit/Translate.h"

#include <utility>

namespace yanal {

const char* translate(const char* text) { return vantorel::toolkit::translate(text); }

// Looked up on first use and kept, so that every exception of the run carries
// the same texts whatever the language does later.
const char* outOfMemoryText() {
    static const char* const text = translate("Out of memory.");
    return text;
}

const char* singularMatrixText() {
    static const char* const text = translate("The Matrix is singular.");
    return text;
}

const char* notSquareText() {
    static const char* const text = translate("The Matrix is not square.");
    return text;
}

const char* vectorDimensionsText() {
    static const char* const text = translate("The Matrix and Vector have incompatible dimensions.");
    return text;
}

const char* matrixDimensionsText() {
    static const char* const text = translate("The Matrices have incompatible dimensions.");
    return text;
}

namespace {
// The comma operator runs the lookups from left to right and discards their results; the final
// true is just a value to initialise with.
const bool kTextsLookedUp = (outOfMemoryText(), singularMatrixText(), notSquareText(),
                             vectorDimensionsText(), matrixDimensionsText(), true);
}

// The yanal:: prefix is needed because the members of the same names hide the functions here.
Exn::Exn(std::string text)
    : message(std::move(text)),
      outOfMemoryText(yanal::outOfMemoryText()),
      singularMatrixText(yanal::singularMatrixText()),
      notSquareText(yanal::notSquareText()),
      vectorDimensionsText(yanal::vectorDimensionsText()),
      matrixDimensionsText(yanal::matrixDimensionsText()) {}

} // namespace yanal
