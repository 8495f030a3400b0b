#pragma once
// The server library keeps a connection's socket to itself. When a request
// is answered without reading its declared body, the library would wait for
// that body before closing; ending the sending side of the socket tells the
// client at once that the reply is complete.

struct mg_connection;

namespace vantorel::webkit {

// Shuts the sending side of the connection's socket (found among the
// process's descriptors by its two addresses); false when none matches.
bool endConnectionOutput(const mg_connection* connection);

} // namespace vantorel::webkit
