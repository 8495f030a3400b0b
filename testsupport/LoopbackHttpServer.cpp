/*
 * Starts a Python server as a child process tied to the object by two pipes, and reserves ports on
 * which nothing listens. The constructor blocks until the child has printed its port line or
 * closed its output; url() builds addresses from that port. The write end of the child's standard
 * input stays open in input_, and closing it is the signal to stop.
 */
#include "testsupport/LoopbackHttpServer.h"

#include "testsupport/Command.h"

#include <cctype>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vantorel::testing {

namespace {

std::string loopbackUrl(int port, const std::string& path) {
    return "http://127.0.0.1:" + std::to_string(port) + path;
}

} // namespace

LoopbackHttpServer::LoopbackHttpServer() : LoopbackHttpServer({helperScript()}) {}

LoopbackHttpServer::LoopbackHttpServer(const std::vector<std::string>& arguments) {
    const std::string interpreter = systemPython();
    // In each pair index 0 is the read end and 1 the write end. O_CLOEXEC keeps the child from
    // inheriting these descriptors; the dup2 copies made for its standard input and output lack
    // the flag. A child holding toServer[1] itself would not see its input end.
    int toServer[2];
    int fromServer[2];
    if (pipe2(toServer, O_CLOEXEC) != 0)
        return;
    if (pipe2(fromServer, O_CLOEXEC) != 0) {
        close(toServer[0]);
        close(toServer[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toServer[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromServer[1], 1);
    // posix_spawn wants non-const pointers; they point into interpreter and arguments, which
    // outlive the call.
    std::vector<char*> argv{const_cast<char*>(interpreter.c_str())};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // posix_spawn returns an error number on failure. pid_ goes back to -1 so that the destructor
    // has no child to wait for.
    if (posix_spawn(&pid_, interpreter.c_str(), &actions, nullptr, argv.data(), environ) != 0)
        pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its copy of fromServer[1], or the read loop below would wait forever
    // when the server exits without printing a line.
    close(toServer[0]);
    close(fromServer[1]);
    input_ = toServer[1];
    // The first line the server prints is its port; an early exit gives 0.
    std::string line;
    char c;
    while (read(fromServer[0], &c, 1) == 1 && c != '\n')
        line += c;
    close(fromServer[0]);
    // atoi gives 0 for an empty line, which is how a failed start shows in port().
    port_ = std::atoi(line.c_str());
}

LoopbackHttpServer::~LoopbackHttpServer() {
    // The input is closed before the wait: in the other order the server would still be waiting
    // for its input to end, and waitpid would not return.
    if (input_ >= 0)
        close(input_);
    if (pid_ > 0)
        waitpid(pid_, nullptr, 0);
}

std::string LoopbackHttpServer::url(const std::string& path) const { return loopbackUrl(port_, path); }

std::string LoopbackHttpServer::helperScript() { return helper("http_test_server.py"); }

std::string LoopbackHttpServer::helper(const std::string& name) {
    return std::string(VANTOREL_TESTSUPPORT_DIR) + "/helpers/" + name;
}

RefusingLoopbackPort::RefusingLoopbackPort() : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Port 0 in the bind asks the system for a free port, which getsockname then reports. On
    // failure port_ stays 0.
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    port_ = ntohs(address.sin_port);
}

RefusingLoopbackPort::~RefusingLoopbackPort() {
    if (fd_ >= 0)
        close(fd_);
}

std::string RefusingLoopbackPort::url(const std::string& path) const { return loopbackUrl(port_, path); }

std::string percentEncoded(const std::string& text) {
    static const char* const hex = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : text) {
        // The 0x80 test keeps bytes that a locale counts as letters from passing unencoded.
        if (std::isalnum(c) && c < 0x80) {
            out += char(c);
        } else {
            out += '%';
            // The high four bits come first: a space, 0x20, gives 2 and 0, so "a b" becomes
            // "a%20b".
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

} // namespace vantorel::testing
