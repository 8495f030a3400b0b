#!/usr/bin/env bash
# Configures (once) and builds one kind of build in build/<kind> with Ninja:
#   test     the test suite under AddressSanitizer and UBSan, with the fuzz
#            corpus replays (what ./test.sh runs)
#   thread   the concurrency tests under ThreadSanitizer
#   release  the optimised build that ./run.sh stages, without tests
#   fuzzer   clang's libFuzzer programs (see scripts/fuzz.sh)
# Usage: scripts/build.sh KIND [ninja targets...]
# VANTOREL_JOBS sets the number of parallel jobs (default: every core).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

kind=${1:?usage: scripts/build.sh test|thread|release|fuzzer [targets...]}
shift
# Sanitizer builds optimise a little and keep line tables: fast enough to run,
# quick to compile, readable stacks.
sanitizer_flags=(-DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1")
case "$kind" in
  test)    options=("${sanitizer_flags[@]}" -DVANTOREL_SANITIZE=address) ;;
  thread)  options=("${sanitizer_flags[@]}" -DVANTOREL_SANITIZE=thread) ;;
  release) options=(-DCMAKE_BUILD_TYPE=Release -DVANTOREL_BUILD_TESTS=OFF) ;;
  fuzzer)  options=("${sanitizer_flags[@]}" -DVANTOREL_SANITIZE=fuzzer
                    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++) ;;
  *) echo "unknown build kind: $kind" >&2; exit 2 ;;
esac

# Compiler results are shared between clones of the repository.
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1

dir=build/$kind
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S . -B "$dir" -G Ninja "${options[@]}"
fi
cmake --build "$dir" -j "${VANTOREL_JOBS:-$(nproc)}" ${1:+--target "$@"}
