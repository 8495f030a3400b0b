#!/usr/bin/env bash
# Runs a command on a virtual display of its own and exits with its status.
# Usage: scripts/virtual-display.sh COMMAND [ARGS...]
#
# Xvfb chooses a free display number itself (-displayfd) and reports it once
# it accepts connections, so any number of these can start at the same time:
# the window tests run in parallel. (xvfb-run -a looks for a free number and
# then starts the server, and two runs started together can pick the same
# one.) The screen is the one xvfb-run gives: 1280x1024, 24 bits.
#
# -noreset: by default the server starts afresh whenever its last client
# leaves, and drops every connection still being set up then. A test's
# short-lived helper (an xdotool search) leaving while the program under
# test connects would cost that program its display: it would start without
# windows. Without the reset, a connection is served whenever it comes.
set -uo pipefail

if (($# == 0)); then
  echo "usage: $0 COMMAND [ARGS...]" >&2
  exit 2
fi

server_log=$(mktemp "${TMPDIR:-/tmp}/virtual-display.XXXXXX")
coproc XVFB { exec Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp -noreset 2>"$server_log"; }
server_pid=$XVFB_PID

command_pid=
stop_all() {
  [[ -n "$command_pid" ]] && kill "$command_pid" 2>/dev/null
  kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -f "$server_log"
}
trap stop_all EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

if ! read -r display <&"${XVFB[0]}" || [[ ! "$display" =~ ^[0-9]+$ ]]; then
  echo "virtual-display: Xvfb did not start:" >&2
  cat "$server_log" >&2
  exit 1
fi

# A private display is a session of its own: settings GTK saves (a file
# chooser's last folder) stay in memory rather than reaching the desktop's
# settings store, which would need a session bus the display does not have
# (dconf would try to start one, warn, and leak what it had prepared).
export GSETTINGS_BACKEND=memory

# In the background, so that a TERM or INT sent to this script ends the
# command and the server at once rather than once the command has finished.
DISPLAY=:$display "$@" <&0 &
command_pid=$!
wait "$command_pid"
status=$?
command_pid=
exit "$status"
