#!/usr/bin/env bash
# Configures (once) and builds one kind of build in build/<kind> with Ninja:
#   test     the test suite under AddressSanitizer and UBSan, with the fuzz
#            corpus replays (what ./test.sh runs)
#   thread   the concurrency tests under ThreadSanitizer, compiled with clang
#            so that every run also shows what clang refuses (the libFuzzer
#            build's compiler) in the libraries those tests link
#   release  the optimised build that ./run.sh stages, without tests; its
#            warnings do not stop it unless asked for (./test.sh asks)
#   fuzzer   clang's libFuzzer programs (see scripts/fuzz.sh)
# Usage: scripts/build.sh KIND [ninja targets...]
# VANTOREL_JOBS sets the number of parallel jobs (default: two more than
# the cores this may run on, as Ninja's own default).
# VANTOREL_WERROR=ON|OFF decides whether a warning in our own code stops the
# build (CMake option VANTOREL_WERROR; GCC builds). Unset, a folder configured
# now gets ON, but for release (OFF: a user's build must not stop on what a
# newer compiler warns about), and a configured folder keeps what it has.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

kind=${1:?usage: scripts/build.sh test|thread|release|fuzzer [targets...]}
shift
# Sanitizer builds optimise a little and keep line tables: fast enough to run,
# quick to compile, readable stacks.
sanitizer_flags=(-DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1")
# The two test builds compile without precompiled headers: their sources
# are compiled in unity batches, which parse the common headers once a batch
# anyway, and making the precompiled sets cost more than they saved (about
# 600 CPU-seconds of a cold two-core build of the test kind, December 2026).
case "$kind" in
  test)    options=("${sanitizer_flags[@]}" -DVANTOREL_SANITIZE=address -DVANTOREL_PCH=OFF) ;;
  thread)  options=("${sanitizer_flags[@]}" -DVANTOREL_SANITIZE=thread -DVANTOREL_PCH=OFF
                    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++) ;;
  release) options=(-DCMAKE_BUILD_TYPE=Release -DVANTOREL_BUILD_TESTS=OFF) ;;
  fuzzer)  options=("${sanitizer_flags[@]}" -DVANTOREL_SANITIZE=fuzzer
                    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++) ;;
  *) echo "unknown build kind: $kind" >&2; exit 2 ;;
esac
werror_default=ON
[ "$kind" = release ] && werror_default=OFF
werror=${VANTOREL_WERROR:-}
case "$werror" in
  ""|ON|OFF) ;;
  *) echo "VANTOREL_WERROR must be ON or OFF, not: $werror" >&2; exit 2 ;;
esac
options+=(-DVANTOREL_WERROR="${werror:-$werror_default}")

# Compiler results are shared between clones of the repository. ccache
# caches sources compiled with a precompiled header only when told that
# the header's macros and time stamps may be taken as they are.
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}

dir=build/$kind
# CMake cannot switch a configured folder to another compiler: a folder
# made with another one than this kind now names is made afresh.
compiler=c++
for option in "${options[@]}"; do
  [[ "$option" == -DCMAKE_CXX_COMPILER=* ]] && compiler=${option#*=}
done
if [ -f "$dir/CMakeCache.txt" ] &&
   ! grep -q "^CMAKE_CXX_COMPILER:[A-Z]*=\(.*/\)\?$compiler\$" "$dir/CMakeCache.txt"; then
  echo "build/$kind was configured with another compiler: configuring it afresh with $compiler"
  rm -rf "$dir"
fi
if [ ! -f "$dir/build.ninja" ]; then
  # CMake's findings go to a log; only a failed configuration prints them.
  mkdir -p "$dir"
  echo "Configuring build/$kind with CMake (about a minute; log: build/$kind/configure.log)"
  if ! cmake -S . -B "$dir" -G Ninja "${options[@]}" > "$dir/configure.log" 2>&1; then
    cat "$dir/configure.log" >&2
    rm -f "$dir/build.ninja"
    exit 1
  fi
else
  # A configured folder takes a warnings setting asked for now, and the
  # precompiled-header setting of its kind (a folder configured before the
  # kind changed it).
  changes=()
  if [ -n "$werror" ] && ! grep -q "^VANTOREL_WERROR:BOOL=$werror\$" "$dir/CMakeCache.txt"; then
    changes+=(-DVANTOREL_WERROR="$werror")
  fi
  for option in "${options[@]}"; do
    if [[ "$option" == -DVANTOREL_PCH=* ]] &&
       ! grep -q "^VANTOREL_PCH:BOOL=${option#*=}\$" "$dir/CMakeCache.txt"; then
      changes+=("$option")
    fi
  done
  if ((${#changes[@]})); then
    echo "Configuring build/$kind again with ${changes[*]#-D}"
    if ! cmake "${changes[@]}" "$dir" > "$dir/configure.log" 2>&1; then
      cat "$dir/configure.log" >&2
      exit 1
    fi
  fi
fi
# Ninja's progress line with the time spent so far.
export NINJA_STATUS=${NINJA_STATUS:-"[%f/%t %es] "}
# Two jobs more than cores: a job waiting on the disk leaves its core to
# another, and on a machine shared with other work each runnable process
# gets about an equal part of a core, so that the build's part grows with
# its jobs (two jobs beside two busy loops on two cores had half of them,
# four jobs two thirds). A unity compile of the sanitizer build peaks at
# about 0.6 GB.
jobs=${VANTOREL_JOBS:-$(($(nproc) + 2))}
echo "Building build/$kind with $jobs parallel jobs"
cmake --build "$dir" -j "$jobs" ${1:+--target "$@"}
