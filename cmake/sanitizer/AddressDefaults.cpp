// Runtime defaults of the AddressSanitizer/UBSan builds, compiled into every
// executable so that tests behave the same under ctest and by hand.
// Suppressions name only leaks inside dependencies, never our own code.

#define VANTOREL_SANITIZER_HOOK extern "C" __attribute__((visibility("default"), used))

VANTOREL_SANITIZER_HOOK const char* __asan_default_options() {
    return "detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:"
           "strict_init_order=1:detect_odr_violation=1";
}

VANTOREL_SANITIZER_HOOK const char* __ubsan_default_options() {
    return "print_stacktrace=1:halt_on_error=1";
}

// Programs whose standard error the tests compare must not end with the
// count of suppressed leaks.
VANTOREL_SANITIZER_HOOK const char* __lsan_default_options() {
    return "print_suppressions=0";
}

VANTOREL_SANITIZER_HOOK const char* __lsan_default_suppressions() {
    return
        // glibc's newlocale keeps the search path it builds from LOCPATH and
        // never frees it (the comma-decimal test locale is loaded that way).
        "leak:__argz_add_sep\n"
        // fontconfig's process-wide configuration and pattern cache, made
        // the first time text is laid out (a stamp page drawn by the host's
        // renderer, a GTK label), are never released.
        "leak:libfontconfig.so\n"
        // GDK loses a region it copied for a mapped window when another
        // program destroys the window (xdotool windowclose in the window
        // tests): its foreign-destruction path never frees it.
        "leak:cairo_region_copy\n";
}
