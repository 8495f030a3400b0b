#pragma once
// Host errors: a C++ exception carrying a 32-bit code, a text for every code,
// and the guarded call that turns a raised error into a failure value.
//
// A code is 0x20000000 | (area << 16) | number. The areas group the errors by
// the service that raises them; the texts are looked up by the whole code.

#include <cstdint>
#include <exception>
#include <string>
#include <utility>

namespace host {

enum ErrorArea : std::int32_t {
    AreaGeneral = 1,
    AreaMemory = 2,
    AreaFile = 3,
    AreaObjects = 4,
    AreaDocument = 5,
    AreaText = 6,
    AreaDrawing = 7,
};

constexpr std::int32_t makeErrorCode(std::int32_t area, std::int32_t number) {
    return 0x20000000 | (area << 16) | number;
}

namespace errors {
// General
constexpr std::int32_t BadParameter = makeErrorCode(AreaGeneral, 0x03);
constexpr std::int32_t NotSupported = makeErrorCode(AreaGeneral, 0x05);
constexpr std::int32_t BadObject = makeErrorCode(AreaGeneral, 0x14);
constexpr std::int32_t WrongObjectKind = makeErrorCode(AreaGeneral, 0x17);
constexpr std::int32_t Internal = makeErrorCode(AreaGeneral, 0x20);
// Memory
constexpr std::int32_t OutOfMemory = makeErrorCode(AreaMemory, 0x01);
// Files and paths
constexpr std::int32_t FileNotFound = makeErrorCode(AreaFile, 0x01);
constexpr std::int32_t FileOpen = makeErrorCode(AreaFile, 0x02);
constexpr std::int32_t FileRead = makeErrorCode(AreaFile, 0x03);
constexpr std::int32_t FileWrite = makeErrorCode(AreaFile, 0x04);
constexpr std::int32_t FileClosed = makeErrorCode(AreaFile, 0x05);
constexpr std::int32_t BadPath = makeErrorCode(AreaFile, 0x06);
constexpr std::int32_t UnknownPathType = makeErrorCode(AreaFile, 0x07);
constexpr std::int32_t FileRemove = makeErrorCode(AreaFile, 0x08);
constexpr std::int32_t FileSystemUnknown = makeErrorCode(AreaFile, 0x09);
constexpr std::int32_t FileExists = makeErrorCode(AreaFile, 0x0a);
constexpr std::int32_t DiskFull = makeErrorCode(AreaFile, 0x0b);  // no space left, or the quota used up
// PDF objects
constexpr std::int32_t ObjectKind = makeErrorCode(AreaObjects, 0x01);
constexpr std::int32_t ObjectRange = makeErrorCode(AreaObjects, 0x02);
constexpr std::int32_t ObjectDocument = makeErrorCode(AreaObjects, 0x03);
constexpr std::int32_t StreamData = makeErrorCode(AreaObjects, 0x04);
constexpr std::int32_t ObjectDirect = makeErrorCode(AreaObjects, 0x05);
// Documents
constexpr std::int32_t DocumentOpen = makeErrorCode(AreaDocument, 0x01);
constexpr std::int32_t DocumentDamaged = makeErrorCode(AreaDocument, 0x02);
constexpr std::int32_t DocumentNoRoot = makeErrorCode(AreaDocument, 0x03);
constexpr std::int32_t DocumentPages = makeErrorCode(AreaDocument, 0x04);
constexpr std::int32_t PageRange = makeErrorCode(AreaDocument, 0x05);
constexpr std::int32_t DocumentSave = makeErrorCode(AreaDocument, 0x06);
constexpr std::int32_t DocumentClosed = makeErrorCode(AreaDocument, 0x07);
constexpr std::int32_t NoEmbeddedFile = makeErrorCode(AreaDocument, 0x08);
constexpr std::int32_t BadDestination = makeErrorCode(AreaDocument, 0x09);
constexpr std::int32_t NoOptionalContent = makeErrorCode(AreaDocument, 0x0a);
constexpr std::int32_t ViewClosed = makeErrorCode(AreaDocument, 0x0b);
// Text
constexpr std::int32_t BadEncoding = makeErrorCode(AreaText, 0x01);
// Drawing
constexpr std::int32_t DrawFailed = makeErrorCode(AreaDrawing, 0x01);
constexpr std::int32_t DrawRetry = makeErrorCode(AreaDrawing, 0x0f);
} // namespace errors

// The exception every host service raises. The code selects the text.
class Error : public std::exception {
public:
    explicit Error(std::int32_t code);
    Error(std::int32_t code, std::string detail);

    std::int32_t code() const { return code_; }
    // The text of the code, followed by the detail when there is one.
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::int32_t code_;
    std::string message_;
};

// Raises the host error of a code.
[[noreturn]] void raiseError(std::int32_t code);
[[noreturn]] void raiseError(std::int32_t code, const std::string& detail);

// The text of a code; a generic text naming the code when it is unknown.
std::string errorText(std::int32_t code);
// The text copied into a buffer of that size (always terminated, cut at the
// last whole UTF-8 character that fits); returns the buffer.
char* errorText(std::int32_t code, char* buffer, std::size_t size);

// The outcome of a guarded call: the code is 0 when nothing was raised.
struct CallFailure {
    std::int32_t code = 0;
    std::string text;
    explicit operator bool() const { return code != 0; }
};

// Runs one call; a raised host error yields the failure value and, when
// asked, the code and text of the error. Other exceptions pass through.
template <typename T, typename Call>
T guardedCall(Call&& call, T failureValue, CallFailure* failure = nullptr) {
    try {
        T result = std::forward<Call>(call)();
        if (failure)
            *failure = CallFailure{};
        return result;
    } catch (const Error& e) {
        if (failure)
            *failure = CallFailure{e.code(), e.what()};
        return failureValue;
    }
}

// For calls without a result: true when the call returned normally.
template <typename Call>
bool guardedRun(Call&& call, CallFailure* failure = nullptr) {
    return guardedCall<bool>([&] { std::forward<Call>(call)(); return true; }, false, failure);
}

} // namespace host
