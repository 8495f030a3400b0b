#pragma once
// The markup layer's exception: a message and a code (-1 for every failure
// the layer raises). Thrown by value; catch it by reference.

#include "toolkit/Exception.h"
#include "toolkit/String.h"

#include <cstdint>

namespace vantorel::twx {

class TwxException : public common::Exception {
public:
    static constexpr int32_t kLayerCode = -1;

    explicit TwxException(const toolkit::String& message, int32_t code = kLayerCode)
        : message_(message), code_(code) {}

    const toolkit::String& message() const { return message_; }
    int32_t code() const { return code_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    toolkit::String message_;
    int32_t code_;
};

// A source in its format that is refused whole, past what one import may
// expand to (TwxImportBound.h): its message says why on its own.
class TwxRefusal : public TwxException {
public:
    using TwxException::TwxException;
};

} // namespace vantorel::twx
