// SMTP server replies as the mail client collects them: the reply code of the
// final line and the keyword test on EHLO replies.
#include "fuzz/FuzzTarget.h"
#include "webkit/smtp/SmtpReply.h"

#include <cstdlib>

VANTOREL_FUZZ_TARGET(SmtpReply) {
    const std::string reply(reinterpret_cast<const char*>(data), size);
    const int code = vantorel::webkit::smtpReplyCode(reply);
    if (code < vantorel::webkit::kSmtpReplyMalformed || code > 999)
        std::abort();
    for (const char* keyword : {"AUTH", "STARTTLS", "LOGIN", "PLAIN", "CRAM-MD5", "DIGEST-MD5"})
        (void)vantorel::webkit::smtpReplyHasKeyword(reply, keyword);
    // A keyword from the bytes themselves reaches the end of the reply.
    if (size > 2)
        (void)vantorel::webkit::smtpReplyHasKeyword(reply, reply.substr(size / 2));
    return 0;
}
