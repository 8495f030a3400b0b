// Runtime defaults of the ThreadSanitizer build, compiled into every
// executable so that tests behave the same under ctest and by hand.
// Suppressions name only races inside dependencies, never our own code.

#define VANTOREL_SANITIZER_HOOK extern "C" __attribute__((visibility("default"), used))

VANTOREL_SANITIZER_HOOK const char* __tsan_default_options() {
    return "halt_on_error=1:second_deadlock_stack=1";
}

VANTOREL_SANITIZER_HOOK const char* __tsan_default_suppressions() {
    return
        // GDAL takes its own internal mutexes (the option and finder locks
        // while importing a spatial reference) in both orders; both
        // acquisitions lie inside libgdal, which is not built with TSan.
        "deadlock:libgdal.so\n"
        // CivetWeb formats its own answers' Date header with gmtime, whose
        // result lives in one static buffer of glibc's: two workers
        // answering at once (refusals under load) write it together. Our
        // own code uses gmtime_r only.
        "race:gmtime\n";
}
