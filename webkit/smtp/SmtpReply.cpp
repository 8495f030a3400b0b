/*
 * Judges reply bytes that may still be arriving, and searches a reply for a keyword. smtpReplyCode
 * keeps no state and rescans from the start, so the caller appends new bytes to the same string
 * and asks again. Each line is sorted by smtpReplyLineForm, and only a continued one leads on to
 * the next. The keyword search looks at no reply codes.
 */
#include "webkit/smtp/SmtpReply.h"

#include <cctype>

namespace vantorel::webkit {

namespace {

bool smtpReplyIsDigit(char c) { return c >= '0' && c <= '9'; }

enum class SmtpLineForm { Continued, Final, Pending, Malformed };

// The form of the line at [start, end): complete when its CRLF follows at
// end, else the bytes received of a line still arriving.
SmtpLineForm smtpReplyLineForm(const std::string& text, std::size_t start, std::size_t end, bool complete) {
    const std::size_t length = end - start;
    // Runs before the length checks, so "2x" is malformed at once even while its line is arriving,
    // whereas "25" stays pending.
    for (std::size_t i = 0; i < 3 && i < length; ++i)
        if (!smtpReplyIsDigit(text[start + i]))
            return SmtpLineForm::Malformed;
    if (length < 3)
        return complete ? SmtpLineForm::Malformed : SmtpLineForm::Pending;
    if (length == 3)
        return complete ? SmtpLineForm::Final : SmtpLineForm::Pending;
    const char separator = text[start + 3];
    if (separator == ' ')
        return complete ? SmtpLineForm::Final : SmtpLineForm::Pending;
    if (separator == '-')
        return complete ? SmtpLineForm::Continued : SmtpLineForm::Pending;
    // The CR of a CRLF whose LF is still on its way.
    if (!complete && separator == '\r' && length == 4)
        return SmtpLineForm::Pending;
    return SmtpLineForm::Malformed;
}

// The caller must ensure that at + keyword.size() stays within text. The casts are needed because
// toupper is undefined for most negative values.
bool smtpReplySameLetters(const std::string& text, std::size_t at, const std::string& keyword) {
    for (std::size_t i = 0; i < keyword.size(); ++i) {
        const unsigned char a = static_cast<unsigned char>(text[at + i]);
        const unsigned char b = static_cast<unsigned char>(keyword[i]);
        if (std::toupper(a) != std::toupper(b))
            return false;
    }
    return true;
}

} // namespace

int smtpReplyCode(const std::string& received) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = received.find("\r\n", start);
        const bool complete = end != std::string::npos;
        switch (smtpReplyLineForm(received, start, complete ? end : received.size(), complete)) {
        case SmtpLineForm::Final:
            return (received[start] - '0') * 100 + (received[start + 1] - '0') * 10 + (received[start + 2] - '0');
        case SmtpLineForm::Malformed:
            return kSmtpReplyMalformed;
        case SmtpLineForm::Pending:
            return kSmtpReplyIncomplete;
        case SmtpLineForm::Continued:
            break;
        }
        // Only a complete line can be Continued, so end is a real position here. A first line
        // "250-a" with its CRLF moves start from 0 to 7.
        start = end + 2;
    }
}

bool smtpReplyHasKeyword(const std::string& reply, const std::string& keyword) {
    if (keyword.empty() || reply.size() <= keyword.size())
        return false;
    for (std::size_t at = 1; at + keyword.size() <= reply.size(); ++at) {
        const char before = reply[at - 1];
        if (before != ' ' && before != '-' && before != '=')
            continue;
        if (!smtpReplySameLetters(reply, at, keyword))
            continue;
        const std::size_t after = at + keyword.size();
        if (after < reply.size() && (reply[after] == ' ' || reply[after] == '='))
            return true;
        // Here after is at most reply.size(), so compare cannot throw; a keyword ending the text
        // without CRLF does not match.
        if (reply.compare(after, 2, "\r\n") == 0)
            return true;
    }
    return false;
}

} // namespace vantorel::webkit
