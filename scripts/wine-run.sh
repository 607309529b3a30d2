#!/bin/sh
# Runs a Windows program under Wine with the project's private prefix and no debug chatter.
here=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX="${WINEPREFIX:-$here/build/windows/wineprefix}"
export WINEDEBUG=-all
exec wine "$@"
