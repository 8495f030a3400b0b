#!/usr/bin/env bash
# Sums up a hostrun transcript of a tour (standard output and error in one
# file) for the terminal: the commands run and the expectations met out of
# the script's, each failure hostrun reported, the readout of the coordinate
# displays at each tour point (the labels of the untitled windows, which are
# the displays, in the window listing that follows a move, expectations
# between them only;
# "(frozen)" after it while the GeoTool holds the displays on a pinned point,
# which its frozen cursor "1080" shows, up to its tracking cursor "1072"),
# and a last line saying whether the tour passed. Exits 0 when it passed,
# 1 when it did not.
# Usage: scripts/tour-summary.sh TRANSCRIPT SCRIPT STATUS
#   STATUS is hostrun's exit status; the tour passed when it is 0, no
#   failure was reported and every expectation of the script was met.
set -euo pipefail

if (($# != 3)); then
  echo "usage: $0 TRANSCRIPT SCRIPT STATUS" >&2
  exit 2
fi
transcript=$1 script=$2 status=$3

# The script's commands and expectations: its lines without blanks and comments.
read -r total_commands total_expects < <(awk '
  { sub(/^[ \t]+/, "") }
  $0 == "" || /^#/ { next }
  { commands++ }
  /^expect([ \t]|$)/ { expects++ }
  END { print commands + 0, expects + 0 }' "$script")

awk -v total_commands="$total_commands" -v total_expects="$total_expects" \
    -v status="$status" -v transcript="$transcript" '
  function flush() {
    if (readout != "")
      points[++npoints] = sprintf("  %-24s %s%s", point, readout, frozen ? "   (frozen)" : "")
    pending = 0; listing = 0; readout = ""
  }
  /^> / {
    if (listing) flush()
    command = substr($0, 3)
    commands++
    if (command ~ /^expect /) expects++
    if (command ~ /^move /) { pending = 1; point = command; next }
    if (pending && command ~ /^show( .*)? windows|^show$/) { listing = 1; display = 1; next }
    # Only expectations may come between a move and its listing: a listing
    # after any other command (a 3-D move, a click) reads another point.
    if (command !~ /^expect /) pending = 0
    next
  }
  # The coordinate displays are the untitled windows of the listing; the
  # labels of the windows of the tools (locate, measure, Identify) are no
  # readout.
  listing && /^ +window "/ { display = ($0 ~ /^ +window "" /); next }
  /^  cursor 1080$/ { frozen = 1 }
  /^  cursor 1072$/ { frozen = 0 }
  # The page point the move reports, when it reports one.
  pending && !listing && /^  / && match($0, /page [^:,]+/) && point ~ /^move / {
    point = substr($0, RSTART, RLENGTH)
    next
  }
  listing && display && /^ +label "/ {
    text = $0
    sub(/^ +label "/, "", text); sub(/"$/, "", text)
    if (text ~ /:$/) readout = readout (readout == "" ? "" : "   ") text
    else readout = readout " " text
    next
  }
  /^line [0-9]+: |^hostrun: / {
    failures[++nfailures] = $0
    if ($0 ~ /expected output not found/) unmet++
  }
  END {
    if (listing) flush()
    met = expects - unmet
    printf "Tour: %d of %d commands run, %d of %d expectations met\n", commands, total_commands, met, total_expects
    for (i = 1; i <= nfailures && i <= 5; i++) print "  " failures[i]
    if (nfailures > 5) printf "  ... %d more failures\n", nfailures - 5
    if (npoints) print "Readout of the displays at each tour point:"
    for (i = 1; i <= npoints; i++) print points[i]
    passed = status == 0 && nfailures == 0 && met == total_expects && commands >= total_commands
    if (passed) {
      print "tour passed (transcript: " transcript ")"
    } else {
      print "tour FAILED (exit status " status "; see " transcript ")"
      exit 1
    }
  }' "$transcript"
