#pragma once
// Reading SMTP replies out of the bytes received so far. Pure functions;
// safe on any thread.

#include <string>

namespace vantorel::webkit {

// smtpReplyCode's answer while more bytes must be read.
constexpr int kSmtpReplyIncomplete = -1;
// smtpReplyCode's answer for bytes that no more reading can make a reply.
constexpr int kSmtpReplyMalformed = -2;

// The code of the reply once its final line is there. Every line starts
// with three digits followed by a blank, a "-" (the reply goes on) or its
// CRLF; a line with a blank or CRLF there is the final one. Answers
// kSmtpReplyIncomplete while the final line's CRLF has not arrived, and
// kSmtpReplyMalformed as soon as a line, complete or not, breaks that form
// (a server that sends "2200 ok" or "22" is not waited for).
int smtpReplyCode(const std::string& received);

// True when the reply holds the keyword (ASCII case ignored) after a blank,
// "-" or "=" and before a blank, "=" or CRLF; an occurrence at the very
// start does not count.
bool smtpReplyHasKeyword(const std::string& reply, const std::string& keyword);

} // namespace vantorel::webkit
