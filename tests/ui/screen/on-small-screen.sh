#!/usr/bin/env bash
# Runs a program on a virtual X server of 1024x768 pixels under a real window
# manager (Openbox), as on the small screens of the lab computers, and takes
# both down again afterwards. The program's exit status is the script's; 77
# (skipped) when Xvfb or Openbox is not installed.
#
#   on-small-screen.sh [--locale NAME] PROGRAM [ARG...]
#
# --locale runs the program under that locale (LANG and LC_ALL), made for the
# run with localedef when the system has not got it.
set -uo pipefail

locale=""
if [ "${1:-}" = "--locale" ]; then
  locale=$2
  shift 2
fi

for tool in Xvfb openbox; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "on-small-screen: $tool is not installed (scripts/setup.sh installs it)" >&2
    exit 77
  fi
done

work=$(mktemp -d)
xvfb=""
wm=""
finish() {
  [ -n "$wm" ] && kill "$wm" 2>/dev/null && wait "$wm" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT

# The server writes its display number once it accepts clients; the window
# manager runs its start-up command once it manages the screen. Each is
# waited for through a pipe, not for a time.
mkfifo "$work/display" "$work/wm-ready"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
read -r number <"$work/display" || true
if [ -z "${number:-}" ]; then
  echo "on-small-screen: Xvfb did not start" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$number"

# Its own home, so that no configuration of the user's is read or written.
HOME="$work" XDG_CONFIG_HOME="$work" XDG_CACHE_HOME="$work" \
  openbox --sm-disable --startup "sh -c 'echo ready >\"$work/wm-ready\"'" 2>"$work/wm.log" &
wm=$!
read -r ready <"$work/wm-ready" || true
if [ "${ready:-}" != "ready" ]; then
  echo "on-small-screen: the window manager did not start" >&2
  cat "$work/wm.log" >&2
  exit 1
fi

if [ -n "$locale" ]; then
  if ! locale -a 2>/dev/null | grep -qix "$(echo "$locale" | sed 's/UTF-8/utf8/I')"; then
    mkdir -p "$work/locales"
    if ! localedef -i "${locale%%.*}" -f UTF-8 "$work/locales/$locale" >/dev/null 2>&1; then
      echo "on-small-screen: no locale $locale and localedef cannot make one" >&2
      exit 77
    fi
    export LOCPATH="$work/locales"
  fi
  # Set for the program only: this shell has no use for it.
  env LANG="$locale" LC_ALL="$locale" QT_QPA_PLATFORM=xcb "$@"
else
  QT_QPA_PLATFORM=xcb "$@"
fi
