// URLs and file paths as the downloader and the collaboration links receive them.
#include "fuzz/FuzzTarget.h"
#include "toolkit/web/Url.h"

VANTOREL_FUZZ_TARGET(Url) {
    using vantorel::webkit::Url;
    Url url(vantorel::toolkit::String(reinterpret_cast<const char*>(data), unsigned(size)));
    (void)url.scheme().length();
    (void)url.host().length();
    (void)url.path().length();
    (void)url.fileName().length();
    (void)url.port();
    (void)url.query().count();
    if (!url.error()) {
        (void)url.isFile();
        (void)url.isRemoteFile();
        (void)url.toLocalPath().length();
    }
    return 0;
}
