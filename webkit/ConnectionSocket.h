#pragma once
// The server library keeps a connection's socket to itself. When a request
// is answered without reading its declared body, the library would wait for
// that body before closing; ending the sending side of the socket tells the
// client at once that the reply is complete. A request past its deadline
// has the receiving side ended instead, which wakes a read the library is
// blocked in.
//
// The library's listener also waits for connections in turns of two
// seconds and looks for a stop only between them; ending its listening
// socket's input wakes it at once, so that a stop takes no such turn.
//
// A socket is found among the process's descriptors by its addresses. The
// server's connections are listed the same way, so that they are seen from
// the moment they were accepted, before the library reports them.

#include <string>
#include <vector>

struct mg_connection;

namespace vantorel::webkit {

// The two ends of a connection, as the library reports them.
struct ConnectionAddress {
    std::string remoteAddress;
    int remotePort = 0;
    int serverPort = 0;
};

// An open connection of the process's server and its socket's inode, which
// tells it apart from a later connection of the same addresses.
struct OpenConnection {
    ConnectionAddress address;
    unsigned long long inode = 0;
    // A whole request head (up to its empty line) waits in the socket,
    // unread: no worker has taken the connection yet. Only filled when asked.
    bool headWaiting = false;
};

// The connection's addresses; empty ones for a null connection.
ConnectionAddress connectionAddressOf(const mg_connection* connection);

// Shuts the sending side of the connection's socket; false when none matches.
bool endConnectionOutput(const mg_connection* connection);

// Shuts the receiving side of the socket with those addresses, so that a
// blocked read returns; false when none matches. Safe on any thread while
// the connection's worker has not yet closed it.
bool endConnectionInput(const ConnectionAddress& address);

// Every connected TCP socket of the process whose local port is serverPort
// (the server's accepted connections, whichever thread holds them); none for
// a port of 0 or less. A socket that several descriptors hold is listed once.
// With peekHeads, each one's waiting bytes are looked at (not taken) to
// fill headWaiting.
std::vector<OpenConnection> connectionsOnPort(int serverPort, bool peekHeads = false);

// Sends the answer on the socket with those addresses without waiting (what
// does not fit its buffer at once is dropped), then shuts both its sides, so
// that the library's reads end; false when none matches.
bool refuseConnection(const ConnectionAddress& address, const std::string& answer);

// Shuts the receiving side of every listening TCP socket of the process on
// that port (whatever its address): a wait for its next connection returns
// at once, and keeps returning, and new connections are refused, while
// connections accepted before are untouched. Returns how many were shut; 0
// for a port of 0 or less. Safe on any thread while the listeners are open.
int endListening(int port);

} // namespace vantorel::webkit
