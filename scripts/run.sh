#!/usr/bin/env bash
# Starts Hanarei on a generated sample day in the folder given (default run/).
set -euo pipefail
build=${1:-build-bench}
home=${2:-run}
mkdir -p "$home"
if [ ! -x "$build/desk/Hanarei" ]; then
  echo "Hanarei's main window is not built yet; nothing to start."
  exit 0
fi
export HANAREI_HOME=$(cd "$home" && pwd)
export HANAREI_JVLINK_DIR="$HANAREI_HOME/components/jvlink"
export HANAREI_NVLINK_DIR="$HANAREI_HOME/components/nvlink"
today=$(date +%Y%m%d)
if [ -x "$build/tools/hanarei-sample/hanarei-sample" ] && [ ! -f "$HANAREI_HOME/components/sample-$today" ]; then
  "$build/tools/hanarei-sample/hanarei-sample" --date "$today" --jvlink "$HANAREI_JVLINK_DIR" --nvlink "$HANAREI_NVLINK_DIR"
  touch "$HANAREI_HOME/components/sample-$today"
fi
exec "$build/desk/Hanarei"
