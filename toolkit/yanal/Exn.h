#pragma once
// The exception of the geometry kit. It is thrown by value and has no
// virtual operations: catch it as yanal::Exn and show or log its message.

#include <string>

namespace yanal {

class Exn {
public:
    explicit Exn(std::string text);

    const char* what() const noexcept { return message.c_str(); }

    // The translated message.
    std::string message;
    // The translated texts of the matrix errors, carried by every exception
    // so that catch sites can compare a message with them.
    const char* outOfMemoryText;
    const char* singularMatrixText;
    const char* notSquareText;
    const char* vectorDimensionsText;
    const char* matrixDimensionsText;
};

// The matrix error texts, each translated once through the system's text domain.
const char* outOfMemoryText();
const char* singularMatrixText();
const char* notSquareText();
const char* vectorDimensionsText();
const char* matrixDimensionsText();

// Translates a message of the geometry kit through the system's text domain.
const char* translate(const char* text);

} // namespace yanal
