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

// GLib keeps its quark strings in one array, made by its own constructor
// with room for 2048 quarks; when a program makes more, GLib copies the
// array and drops the old one on purpose, so that readers never take a
// lock. A window program that makes many widgets crosses that count, and
// LeakSanitizer then reports the dropped array. GLib keeps no frame
// pointers, so the block's stack shows only malloc and g_malloc, and a
// suppression of that stack would hide every leak that reaches GLib's
// allocator. Instead, the first array itself is found and told apart:
// the pointer to it is a word in GLib's writable data whose value is the
// start of a heap block of 2048 pointers holding, at a quark made here
// from a static string, that very string.
#include <dlfcn.h>
#include <link.h>
#include <sanitizer/lsan_interface.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

// The sanitizer runtime's allocator queries; GCC installs no header for them.
extern "C" int __sanitizer_get_ownership(const volatile void* p);
extern "C" std::size_t __sanitizer_get_allocated_size(const volatile void* p);

namespace {

constexpr std::size_t glibFirstQuarkArrayBytes = 2048 * sizeof(char*);
constexpr char quarkProbe[] = "vantorel-sanitizer-quark-probe";

struct QuarkArraySearch {
    std::uint32_t probe;
    bool found;
};

bool isQuarkArray(std::uintptr_t word, std::uint32_t probe) {
    const void* block = reinterpret_cast<const void*>(word);
    if (word == 0 || !__sanitizer_get_ownership(block) ||
        __sanitizer_get_allocated_size(block) != glibFirstQuarkArrayBytes || probe >= 2048)
        return false;
    return static_cast<const char* const*>(block)[probe] == quarkProbe;
}

int searchGlibData(dl_phdr_info* info, size_t, void* data) {
    auto* search = static_cast<QuarkArraySearch*>(data);
    if (search->found || !info->dlpi_name || !std::strstr(info->dlpi_name, "libglib-2.0.so"))
        return 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD || !(segment.p_flags & PF_W))
            continue;
        auto* words = reinterpret_cast<const std::uintptr_t*>(info->dlpi_addr + segment.p_vaddr);
        for (std::size_t w = 0; w < segment.p_memsz / sizeof(std::uintptr_t); ++w) {
            if (isQuarkArray(words[w], search->probe)) {
                __lsan_ignore_object(reinterpret_cast<const void*>(words[w]));
                search->found = true;
                return 1;
            }
        }
    }
    return 0;
}

// Runs after the constructors of the libraries the program is linked with,
// GLib's among them; a program without GLib finds no g_quark_* and stops.
__attribute__((constructor)) void keepGlibFirstQuarkArrayReachable() {
    using QuarkFromStatic = std::uint32_t (*)(const char*);
    auto quarkFromStatic = reinterpret_cast<QuarkFromStatic>(dlsym(RTLD_DEFAULT, "g_quark_from_static_string"));
    if (!quarkFromStatic)
        return;
    QuarkArraySearch search{quarkFromStatic(quarkProbe), false};
    dl_iterate_phdr(searchGlibData, &search);
}

} // namespace
