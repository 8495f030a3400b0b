#pragma once
// File permission bits that hold for a test even when it runs as root.

namespace vantorel::testing {

// While it lives, the calling thread is refused what a folder's or file's
// mode bits refuse: CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH and CAP_FOWNER
// leave the thread's effective capabilities and come back when it ends.
// Other threads keep theirs. A process without those capabilities (an
// ordinary user) is refused by the bits anyway and sees no change.
// Throws std::runtime_error, with the system's reason, when the
// capabilities cannot be read or set.
class PermissionBitsApply {
public:
    PermissionBitsApply();
    ~PermissionBitsApply();
    PermissionBitsApply(const PermissionBitsApply&) = delete;
    PermissionBitsApply& operator=(const PermissionBitsApply&) = delete;

private:
    unsigned effective_[2] = {0, 0};
};

} // namespace vantorel::testing
