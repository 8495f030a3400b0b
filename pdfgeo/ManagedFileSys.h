#pragma once
// "HYX:ManagedUniFileSys": this plug-in's own host file system. It forwards
// to another file system (the host's default one for the process-wide
// instance) and changes three operations:
// - remove forwards, then deletes the file through the operating system as
//   well, so that no file of that name survives a remove;
// - temporary path names are "aaa_0", "aaa_1", ... in one private folder
//   (mode 0700), made on first use and removed with its contents at exit;
// - flushing a volume does nothing.

#include "host/FileSys.h"
#include "toolkit/String.h"

namespace vantorel::pdflkit {

class ManagedFileSys : public host::ForwardingFileSys {
public:
    // Usable over any file system whose paths are the default file system's
    // (tests wrap one to watch or change what reaches it). Not registered.
    explicit ManagedFileSys(host::IFileSys& target);

    // The module's instance over the default file system, registered with
    // the host on first use unless another module's instance holds the
    // name already. Host user-interface thread only.
    static ManagedFileSys& instance();

    host::Atom name() override;
    // Raises what the forwarded remove raised, after deleting the file.
    void remove(host::Path path) override;
    host::Path tempPathName() override;
    void flushVolume(host::Path) override {}
};

// The managed file system's registered name.
const char* managedFileSysName();

// The next temporary path text: the private folder joined with "aaa_" and
// the process-wide counter's value (incremented atomically). Empty when no
// folder could be made.
toolkit::String nextTempPathText();

} // namespace vantorel::pdflkit
