#pragma once
// Reading SMTP replies out of the bytes received so far. Pure functions;
// safe on any thread.

#include <string>

namespace vantorel::webkit {

// The code of the reply once its final line is there, -1 while more must be
// read. A final line ends with CRLF, holds at least 5 bytes with the CRLF,
// starts with three digits and is either just those digits or has a blank
// as its fourth character; lines with "-" there continue the reply.
int smtpReplyCode(const std::string& received);

// True when the reply holds the keyword (ASCII case ignored) after a blank,
// "-" or "=" and before a blank, "=" or CRLF; an occurrence at the very
// start does not count.
bool smtpReplyHasKeyword(const std::string& reply, const std::string& keyword);

} // namespace vantorel::webkit
