#pragma once
// The server library keeps a connection's socket to itself. When a request
// is answered without reading its declared body, the library would wait for
// that body before closing; ending the sending side of the socket tells the
// client at once that the reply is complete. A request past its deadline
// has the receiving side ended instead, which wakes a read the library is
// blocked in.
//
// The socket is found among the process's descriptors by its two addresses.

#include <string>

struct mg_connection;

namespace vantorel::webkit {

// The two ends of a connection, as the library reports them.
struct ConnectionAddress {
    std::string remoteAddress;
    int remotePort = 0;
    int serverPort = 0;
};

// The connection's addresses; empty ones for a null connection.
ConnectionAddress connectionAddressOf(const mg_connection* connection);

// Shuts the sending side of the connection's socket; false when none matches.
bool endConnectionOutput(const mg_connection* connection);

// Shuts the receiving side of the socket with those addresses, so that a
// blocked read returns; false when none matches. Safe on any thread while
// the connection's worker has not yet closed it.
bool endConnectionInput(const ConnectionAddress& address);

} // namespace vantorel::webkit
