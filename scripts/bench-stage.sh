# Sourced by the benchmarks that run the staged viewer (bench-hostrun.sh,
# bench-import.sh), from the source tree's top, with the calling script's
# arguments: builds the optimised build and installs it afresh in
# build/bench-stage (its path in $stage), then runs the calling script
# again on a virtual display when there is no display (the run again finds
# the stage made: VANTOREL_BENCH_STAGED). Then makes the folder $work,
# removed at exit, with $work/config as the user's configuration folder, so
# that each run starts from a user registry of its own and the plug-ins see
# their default preferences whatever this account has set.
# Usage: source scripts/bench-stage.sh NAME "$@"   (NAME names the folder)
bench_name=$1
shift
stage=$PWD/build/bench-stage
if [ -z "${VANTOREL_BENCH_STAGED:-}" ]; then
  scripts/build.sh release >/dev/null
  rm -rf "$stage"
  cmake --install build/release --prefix "$stage" >/dev/null
  export VANTOREL_BENCH_STAGED=1
  if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec scripts/virtual-display.sh "$0" "$@"
  fi
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/$bench_name.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/config"
unset VANTOREL_PREFIX VANTOREL_COMMON_DIR VANTOREL_REGISTRY_DIR VANTOREL_HKLM_DIR
export XDG_CONFIG_HOME=$work/config
