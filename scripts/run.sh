#!/usr/bin/env bash
# Starts Hanarei on a generated sample day in the folder given (default run/).
# The day is that of $HANAREI_NOW ("yyyy-MM-dd HH:mm:ss") when set, else today; races
# posted before its time carry results. The sample is written once per day.
set -euo pipefail
build=${1:-build-run}
home=${2:-run}
mkdir -p "$home"
export HANAREI_HOME=$(cd "$home" && pwd)
export HANAREI_JVLINK_DIR="$HANAREI_HOME/components/jvlink"
export HANAREI_NVLINK_DIR="$HANAREI_HOME/components/nvlink"
if [ -n "${HANAREI_NOW:-}" ]; then
  today=$(date -d "$HANAREI_NOW" +%Y%m%d)
  now=$(date -d "$HANAREI_NOW" +%H:%M)
else
  today=$(date +%Y%m%d)
  now=$(date +%H:%M)
fi
sample="$build/tools/hanarei-sample/hanarei-sample"
if [ -x "$sample" ] && [ ! -f "$HANAREI_HOME/components/sample-$today" ]; then
  "$sample" --date "$today" --time "$now" --jvlink "$HANAREI_JVLINK_DIR" --nvlink "$HANAREI_NVLINK_DIR"
  touch "$HANAREI_HOME/components/sample-$today"
  echo "Sample racing day $today (results before $now) written to $HANAREI_HOME/components."
fi
if [ ! -x "$build/desk/Hanarei" ]; then
  echo "Hanarei's main window is not built yet; nothing to start."
  exit 0
fi
# The support entry of the help menu opens the README of the application folder.
cp -f "$(dirname "$0")/../README.md" "$HANAREI_HOME/README.md"
# The stand-in IPAT site on a loopback port, with the bridge's tolva.ini pointing at it,
# so that the JRA vote can be tried on the sample day.
site="$build/tools/ipat-site/ipat-site"
if [ -x "$site" ]; then
  "$site" --ca "$HANAREI_HOME/ipat-site-ca.pem" --ini "$HANAREI_HOME/tolva.ini" --jvlink "$HANAREI_JVLINK_DIR" &
  site_pid=$!
  trap 'kill "$site_pid" 2>/dev/null || true' EXIT
  sleep 0.5
fi
"$build/desk/Hanarei"
