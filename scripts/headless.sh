# Helpers for running Quorvath on a private Xvfb; sourced by the scripts beside it.

# Starts Xvfb on a free display and exports DISPLAY; XVFB_PID is its PID. xtool, which the
# tests' harness shares, is built with the program in build/app.
start_xvfb() {
  local started
  started=$("$root/build/app/xtool" xvfb)
  export DISPLAY=${started% *}
  XVFB_PID=${started#* }
  unset WAYLAND_DISPLAY
}

# The server is no child of this shell, so its end is waited for by its PID.
stop_xvfb() {
  kill "$XVFB_PID" 2>/dev/null || true
  local tries=0
  while kill -0 "$XVFB_PID" 2>/dev/null && [ "$tries" -lt 100 ]; do
    tries=$((tries + 1))
    sleep 0.05
  done
}

# Asks the Quorvath window to close, as a window manager does.
close_window() {
  "$root/build/app/xtool" close Quorvath
}

# Waits until a window named Quorvath is viewable, then a moment for its one present.
wait_for_window() {
  local tries=0
  until xwininfo -name Quorvath 2>/dev/null | grep -q 'IsViewable'; do
    tries=$((tries + 1))
    [ "$tries" -lt 200 ] || { echo "no Quorvath window appeared" >&2; return 1; }
    sleep 0.05
  done
  sleep 0.5
}

# Saves what the Quorvath window shows as a PNG.
capture_window() {
  local id
  id=$(xwininfo -name Quorvath | awk '/Window id:/ {print $4}')
  xwd -silent -id "$id" | convert xwd:- -strip "$1"
}
