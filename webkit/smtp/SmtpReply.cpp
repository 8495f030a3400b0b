#include "webkit/smtp/SmtpReply.h"

#include <cctype>

namespace vantorel::webkit {

namespace {

bool smtpReplyIsDigit(char c) { return c >= '0' && c <= '9'; }

bool smtpReplyIsFinalLine(const std::string& text, std::size_t start, std::size_t end) {
    // [start, end) is the line without its CRLF.
    const std::size_t length = end - start;
    if (length < 3 || !smtpReplyIsDigit(text[start]) || !smtpReplyIsDigit(text[start + 1]) ||
        !smtpReplyIsDigit(text[start + 2]))
        return false;
    return length == 3 || text[start + 3] == ' ';
}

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
        if (end == std::string::npos)
            return -1;
        if (smtpReplyIsFinalLine(received, start, end))
            return (received[start] - '0') * 100 + (received[start + 1] - '0') * 10 +
                   (received[start + 2] - '0');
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
        if (reply.compare(after, 2, "\r\n") == 0)
            return true;
    }
    return false;
}

} // namespace vantorel::webkit
