#include "testsupport/PermissionBits.h"

#include <cerrno>
#include <cstring>
#include <linux/capability.h>
#include <stdexcept>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

namespace vantorel::testing {

namespace {

// The capabilities that let a thread pass over mode bits.
constexpr int kBypassCapabilities[] = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER};

// capget/capset on the calling thread (pid 0), in the two-word layout.
void threadCapabilities(__user_cap_data_struct (&data)[2], bool set) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    if (::syscall(set ? SYS_capset : SYS_capget, &header, data) != 0)
        throw std::runtime_error(std::string(set ? "capset" : "capget") + " failed: " + std::strerror(errno));
}

} // namespace

PermissionBitsApply::PermissionBitsApply() {
    __user_cap_data_struct data[2] = {};
    threadCapabilities(data, false);
    effective_[0] = data[0].effective;
    effective_[1] = data[1].effective;
    for (const int capability : kBypassCapabilities)
        data[CAP_TO_INDEX(capability)].effective &= ~CAP_TO_MASK(capability);
    threadCapabilities(data, true);
}

PermissionBitsApply::~PermissionBitsApply() {
    __user_cap_data_struct data[2] = {};
    try {
        threadCapabilities(data, false);
        data[0].effective = effective_[0];
        data[1].effective = effective_[1];
        threadCapabilities(data, true);
    } catch (const std::exception&) {
        // Raising them again within the permitted set does not fail.
    }
}

} // namespace vantorel::testing
