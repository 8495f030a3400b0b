// Coordinate-system texts as documents, .prj files and users hand them over:
// OGC and ESRI WKT, PROJ definitions, "EPSG:" codes and whatever else GDAL's
// user-input reader takes. The whole input is one text; a system that parses
// is written out again, in both WKT forms, and its own WKT read back.
//
// Texts must never make the process read a file or fetch a URL. Inputs name
// one of each through placeholders: "%SENTINEL%" becomes the path of a file
// in a private temporary folder (a valid PROJ init file holding "<wgs>"),
// "%URL%" the address "http://127.0.0.1:PORT" of a socket listening there.
// Opening the file or connecting to the socket is a fault.
#include "fuzz/FuzzTarget.h"
#include "geokit/CoordSys.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using vantorel::geokit::CoordSys;
using vantorel::toolkit::String;

// The sentinel file and its folder, removed at exit and before a fault
// report: a crash would leave them behind.
std::string scratchFile, scratchFolder;

void removeScratch() {
    if (!scratchFile.empty())
        ::unlink(scratchFile.c_str());
    if (!scratchFolder.empty())
        ::rmdir(scratchFolder.c_str());
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "CoordSysText: %s\n", what);
    removeScratch();
    std::abort();
}

// The file and the socket a text must leave alone, made once and removed
// when the process exits.
class Bait {
public:
    static Bait& instance() {
        static Bait* bait = new Bait;
        return *bait;
    }

    // The text with the placeholders replaced.
    std::string resolve(std::string text) const {
        replaceAll(text, "%SENTINEL%", file_);
        replaceAll(text, "%URL%", "http://127.0.0.1:" + std::to_string(port_));
        return text;
    }

    // Whether anything opened the file or connected since the last call.
    bool touched() {
        bool any = false;
        char events[4096];
        while (::read(watch_, events, sizeof events) > 0)
            any = true;
        pollfd pending{listener_, POLLIN, 0};
        while (::poll(&pending, 1, 0) > 0 && (pending.revents & POLLIN)) {
            const int connection = ::accept(listener_, nullptr, nullptr);
            if (connection < 0)
                break;
            ::close(connection);
            any = true;
        }
        return any;
    }

private:
    Bait() {
        const char* tmp = std::getenv("TMPDIR");
        folder_ = std::string(tmp && *tmp ? tmp : "/tmp") + "/vantorel-coordsys-XXXXXX";
        if (!::mkdtemp(folder_.data()))
            fail("cannot make a temporary folder");
        file_ = folder_ + "/sentinel";
        scratchFolder = folder_;
        scratchFile = file_;
        std::atexit(removeScratch);
        FILE* out = std::fopen(file_.c_str(), "w");
        if (!out)
            fail("cannot write the sentinel file");
        std::fputs("<wgs> +proj=longlat +datum=WGS84 +no_defs <>\n", out);
        std::fclose(out);
        watch_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (watch_ < 0 || ::inotify_add_watch(watch_, file_.c_str(), IN_OPEN | IN_ACCESS) < 0)
            fail("cannot watch the sentinel file");

        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 16) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            fail("cannot listen on 127.0.0.1");
        port_ = ntohs(address.sin_port);
    }

    static void replaceAll(std::string& text, const std::string& from, const std::string& to) {
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    }

    std::string folder_, file_;
    int watch_ = -1;
    int listener_ = -1;
    int port_ = 0;
};

void exercise(const CoordSys& system) {
    (void)system.name();
    (void)system.isGeographic();
    (void)system.isLocal();
    (void)system.isProjected();
    (void)system.hasWgs84Shift();
    (void)system.isSame(CoordSys::wgs84());
    (void)system.toEsriWkt(false);
    (void)system.toEsriWkt(true);
    (void)system.toWkt(true);
    const CoordSys geographic = system.geographic();
    (void)geographic.toWkt(false);
    const CoordSys again(system.toWkt(false));
    (void)again.isSame(system);
}

} // namespace

VANTOREL_FUZZ_TARGET(CoordSysText) {
    Bait& bait = Bait::instance();
    (void)bait.touched();
    const String text(bait.resolve(vantorel::fuzz::asText(data, size)));

    const CoordSys system(text);
    if (!system.error())
        exercise(system);
    const CoordSys copy = system;
    (void)copy.text();

    // set() takes the same path as the constructor; its own outcome is
    // enough (each parse costs milliseconds).
    CoordSys replaced("EPSG:4326");
    (void)replaced.set(text);

    (void)CoordSys::displayName(text);
    (void)CoordSys::isValidCoordSysText(text);

    if (bait.touched())
        fail("a coordinate-system text made the process open the file or URL it names");
    return 0;
}
