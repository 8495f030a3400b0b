# Sanitizer builds. VANTOREL_SANITIZE selects one:
#   ""        an ordinary build;
#   address   AddressSanitizer with UndefinedBehaviorSanitizer over everything;
#             small blocks come from malloc so that LeakSanitizer sees them,
#             and the fuzz corpora are replayed as tests;
#   thread    ThreadSanitizer over the libraries, with only the concurrency
#             tests built (label "concurrency"); scripts/build.sh compiles
#             it with clang, so that a source clang refuses (the fuzzer
#             build's compiler) fails every test run;
#   fuzzer    clang's libFuzzer with AddressSanitizer and UBSan: the fuzz
#             targets only, no tests (see scripts/fuzz.sh).
set(VANTOREL_SANITIZE "" CACHE STRING "Sanitizer build: address, thread, fuzzer or empty")
set_property(CACHE VANTOREL_SANITIZE PROPERTY STRINGS "" address thread fuzzer)

# Runtime defaults (options and suppressions) compiled into every executable
# of a sanitizer build, so that ctest, test discovery and a run by hand all
# behave alike without environment variables.
set(VANTOREL_SANITIZER_DEFAULTS "")

if(VANTOREL_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # Programs are linked at a fixed address. The sanitizers' records of every
  # global, type and source location make a test program's data tens of
  # megabytes holding more than a million pointers; linked position-independent,
  # the loader rewrote each of them (and copied each page it wrote) in every
  # process, about a third of a second of the start-up of each of the suite's
  # several hundred runs. Shared libraries and modules stay position-independent.
  add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>)
  # The plug-ins and shared libraries keep about a million such relocations
  # each (geo.api); packed, the loader reads a bitmap of them instead of a
  # table of 23 MB, and a hostrun session loading both plug-ins starts about
  # a sixth faster (the window tests start several hundred).
  add_link_options($<$<OR:$<STREQUAL:$<TARGET_PROPERTY:TYPE>,SHARED_LIBRARY>,$<STREQUAL:$<TARGET_PROPERTY:TYPE>,MODULE_LIBRARY>>:LINKER:-z,pack-relative-relocs>)
  set(VANTOREL_PLAIN_MALLOC ON CACHE BOOL "Small blocks from malloc" FORCE)
  set(VANTOREL_SANITIZER_DEFAULTS ${PROJECT_SOURCE_DIR}/cmake/sanitizer/AddressDefaults.cpp)
elseif(VANTOREL_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
  set(VANTOREL_SANITIZER_DEFAULTS ${PROJECT_SOURCE_DIR}/cmake/sanitizer/ThreadDefaults.cpp)
elseif(VANTOREL_SANITIZE STREQUAL "fuzzer")
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VANTOREL_SANITIZE=fuzzer needs clang (CXX=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # Small blocks come back through the sized delete, which clang leaves off
  # unless asked.
  add_compile_options(-fsized-deallocation)
  set(VANTOREL_PLAIN_MALLOC ON CACHE BOOL "Small blocks from malloc" FORCE)
  set(VANTOREL_BUILD_TESTS OFF CACHE BOOL "Build the unit tests" FORCE)
  set(VANTOREL_SANITIZER_DEFAULTS ${PROJECT_SOURCE_DIR}/cmake/sanitizer/AddressDefaults.cpp)
elseif(NOT VANTOREL_SANITIZE STREQUAL "")
  message(FATAL_ERROR "VANTOREL_SANITIZE must be empty, address, thread or fuzzer, not '${VANTOREL_SANITIZE}'")
endif()

# vantorel_sanitizer_defaults(<target>): adds the runtime defaults to an executable.
function(vantorel_sanitizer_defaults target)
  if(VANTOREL_SANITIZER_DEFAULTS)
    target_sources(${target} PRIVATE ${VANTOREL_SANITIZER_DEFAULTS})
  endif()
endfunction()
