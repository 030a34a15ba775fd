# Helpers for running Quorvath on a private Xvfb; sourced by the scripts beside it.

# Starts Xvfb on a free display and exports DISPLAY; XVFB_PID is its PID.
start_xvfb() {
  local fifo
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" 2>/dev/null &
  XVFB_PID=$!
  local number
  read -r number <"$fifo"
  rm -f "$fifo"
  export DISPLAY=":$number"
  unset WAYLAND_DISPLAY
}

stop_xvfb() {
  kill "$XVFB_PID" 2>/dev/null || true
  wait "$XVFB_PID" 2>/dev/null || true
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
