#!/usr/bin/env bash
# Starts Hanarei on a generated sample day in the folder given (default run/).
# The program's clock is $HANAREI_NOW ("yyyy-MM-dd HH:mm:ss", fixed for the whole run) when
# set, else the system's. From 22:00 on Hanarei leaves local racing out, so a start after
# 22:00 without HANAREI_NOW sets the clock to 21:00:00 of the day and says so.
# The sample day is laid out around the clock's hour (races posted before it carry
# results) and written anew when there is none for the day or its last race of either
# service has posted.
set -euo pipefail
build=${1:-build-run}
home=${2:-run}
mkdir -p "$home"
export HANAREI_HOME=$(cd "$home" && pwd)
export HANAREI_JVLINK_DIR="$HANAREI_HOME/components/jvlink"
export HANAREI_NVLINK_DIR="$HANAREI_HOME/components/nvlink"
if [ -z "${HANAREI_NOW:-}" ] && [ "$(date +%H)" -ge 22 ]; then
  export HANAREI_NOW="$(date +%Y-%m-%d) 21:00:00"
  echo "After 22:00 Hanarei leaves local racing out: its clock is set to $HANAREI_NOW for this run (HANAREI_NOW)."
fi
if [ -n "${HANAREI_NOW:-}" ]; then
  today=$(date -d "$HANAREI_NOW" +%Y%m%d)
  now=$(date -d "$HANAREI_NOW" +%H:%M)
else
  today=$(date +%Y%m%d)
  now=$(date +%H:%M)
fi
sample="$build/tools/hanarei-sample/hanarei-sample"
# The marker holds the post time of the day's last race that both services still have.
marker="$HANAREI_HOME/components/sample-$today"
on_sale_until=$(cat "$marker" 2>/dev/null || true)
if [ -x "$sample" ] && { [ -z "$on_sale_until" ] || [[ ! "$now" < "$on_sale_until" ]]; }; then
  mkdir -p "$HANAREI_HOME/components"
  "$sample" --date "$today" --time "$now" --jvlink "$HANAREI_JVLINK_DIR" --nvlink "$HANAREI_NVLINK_DIR" \
    --print-last-post > "$marker"
  echo "Sample racing day $today (results before $now, races on sale until $(cat "$marker")) written to $HANAREI_HOME/components."
fi
if [ ! -x "$build/desk/Hanarei" ]; then
  echo "Hanarei's main window is not built yet; nothing to start."
  exit 0
fi
# Hanarei's windows need a display: without one Qt would stop at once (make: Error 134).
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "Hanarei needs a display, and this session has none (DISPLAY and WAYLAND_DISPLAY are not set)." >&2
  echo "On a machine without a screen, run it in the virtual X display the set-up installs: xvfb-run -a make run" >&2
  exit 1
fi
# Qt keeps the program's single-instance socket in $XDG_RUNTIME_DIR. Where the session has none
# (a console login, su, a server under xvfb-run) Qt warns of it in English at every start and
# falls back to runtime-<user> in the temporary folder: the script gives it that folder, the
# user's alone, so that two starts still find each other. A folder of that name that is not
# the user's own (or not a folder) is never used: this run then gets a fresh one, removed at
# its end.
own_runtime=
site_pid=
finish() {
  if [ -n "$site_pid" ]; then kill "$site_pid" 2>/dev/null || true; fi
  if [ -n "$own_runtime" ]; then rm -rf "$own_runtime"; fi
}
trap finish EXIT
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  runtime="${TMPDIR:-/tmp}/runtime-$(id -un 2>/dev/null || id -u)"
  mkdir -m 700 "$runtime" 2>/dev/null || true
  if [ -d "$runtime" ] && [ ! -L "$runtime" ] && [ -O "$runtime" ] && chmod 700 "$runtime" 2>/dev/null; then
    export XDG_RUNTIME_DIR="$runtime"
  else
    own_runtime=$(mktemp -d 2>/dev/null) || own_runtime=
    # No temporary folder at all: Qt warns and finds its own way, as before.
    if [ -n "$own_runtime" ]; then export XDG_RUNTIME_DIR="$own_runtime"; fi
  fi
fi
# The support entry of the help menu opens the README of the application folder.
cp -f "$(dirname "$0")/../README.md" "$HANAREI_HOME/README.md"
# The stand-in IPAT site on a loopback port, with the bridge's tolva.ini pointing at it,
# so that the JRA vote can be tried on the sample day.
site="$build/tools/ipat-site/ipat-site"
if [ -x "$site" ]; then
  "$site" --ca "$HANAREI_HOME/ipat-site-ca.pem" --ini "$HANAREI_HOME/tolva.ini" --jvlink "$HANAREI_JVLINK_DIR" &
  site_pid=$!
  sleep 0.5
fi
"$build/desk/Hanarei"
