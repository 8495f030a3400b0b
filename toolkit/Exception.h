#pragma once
// The foundation library's exceptions. Catch sites catch
// vantorel::common::Exception by reference and show or log what().

namespace vantorel::common {

class Exception {
public:
    Exception() = default;
    Exception(const Exception&) = default;
    Exception& operator=(const Exception&) = default;
    virtual ~Exception();

    // For this class: the translated default text
    // "There was a Vantorel Library Exception.".
    virtual const char* what() const noexcept;
};

// An exception carrying a message made at the throw site; owns its copy.
class AdHocException : public Exception {
public:
    explicit AdHocException(const char* message) noexcept;
    AdHocException(const AdHocException& other) noexcept;
    AdHocException& operator=(const AdHocException& other) noexcept;
    ~AdHocException() override;

    // The message; when copying it failed, the default exception text.
    const char* what() const noexcept override;

private:
    char* message_ = nullptr;
};

// Process-wide texts, translated once through the system's text domain.
const char* defaultExceptionText();
const char* divideByZeroText();

} // namespace vantorel::common
