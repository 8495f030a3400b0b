#pragma once
// Raw HTTP exchanges with a server on 127.0.0.1 through Python's socket
// module (helpers/raw_http.py): the bytes go out exactly as given, and the
// reply comes back exactly as sent, status line and all.

#include "testsupport/Command.h"

#include <string>

namespace vantorel::testing {

enum class RawHttpMode {
    Whole,          // send, read until the server closes
    HalfClose,      // send, close the sending side, read
    ExpectContinue, // send the head, wait for "100 Continue", send the body, read
    HoldThree,      // three connections stall inside their request heads first
};

// The reply in output; status 0 on success, 2 when the server made no
// progress for 20 seconds, 3 when an ExpectContinue exchange got another
// first answer (in output).
CommandResult rawHttpExchange(int port, const std::string& request, RawHttpMode mode = RawHttpMode::Whole);

// A Whole exchange made while heldCount other connections are inside their
// bodies: each sends heldRequest (a head with "Expect: 100-continue") and
// waits for "100 Continue" before the exchange begins; they are closed
// once it ends. Status 3 when a held connection got another first answer
// (in output), else as rawHttpExchange.
CommandResult rawHttpExchangeWhileHolding(int port, const std::string& heldRequest, int heldCount,
                                          const std::string& request);

} // namespace vantorel::testing
