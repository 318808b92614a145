#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a command with a private X server (Xvfb) and a private PulseAudio daemon whose only
# sink is a null sink ("quivel_sink", monitor "quivel_sink.monitor"), on private sockets
# and a free display number; stops both afterwards. Touches no user configuration.
#   --no-sound  starts no sound server (the command sees an unreachable one)
#   --pipewire  PipeWire's PulseAudio server (pipewire, wireplumber, pipewire-pulse, on a
#               private D-Bus) instead of PulseAudio, with the same null sink
#   --no-x      starts no X server (XVFB_SCREEN sets its screen, 1024x768x24 if unset)
#   --a11y      a private session D-Bus on which the accessibility bus starts, with Qt's
#               accessibility on, so that a test reads what a screen reader reads
set -euo pipefail
sound=1 x=1 pipewire=0 a11y=0
while [[ ${1:-} == --* ]]; do
  case $1 in
    --no-sound) sound=0 ;;
    --pipewire) pipewire=1 ;;
    --no-x) x=0 ;;
    --a11y) a11y=1 ;;
  esac
  shift
done

work=$(mktemp -d /tmp/quivel-servers.XXXXXX)
pids=()
cleanup() {
  local status=$?
  # A failing test shows what the servers said: a crash of the sound server is otherwise
  # lost with the work directory.
  if ((status != 0)); then
    for log in "$work"/*.log; do
      [[ -s $log ]] && { echo "--- $(basename "$log")"; tail -n 40 "$log"; }
    done
  fi
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

export HOME=$work/home XDG_RUNTIME_DIR=$work/run PULSE_RUNTIME_PATH=$work/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export PULSE_SERVER=unix:$work/pulse.socket
unset DBUS_SESSION_BUS_ADDRESS

wait_for_server() {
  for _ in $(seq 100); do pactl info >/dev/null 2>&1 && return; sleep 0.05; done
  echo "private sound server did not start:"
  cat "$work"/*.log
  exit 1
}

# A null sink with no client asking for a short latency renders seconds of silence in one
# block and takes no data from its streams until they have passed (PipeWire's graph, too,
# needs a moment on a new sink); a real device starts at once. A listener on the monitor
# holds the sink to short blocks from then on; the first block passes before the tests.
hold_sink_to_short_blocks() {
  parec --device=quivel_sink.monitor --latency-msec="${QUIVEL_TEST_MONITOR_MSEC:-5}" --raw \
    >/dev/null 2>&1 &
  pids+=($!)
  export QUIVEL_MONITOR_LISTENER_PID=$! # a test that needs the sink idle stops it by this
  sleep "$1"
}

start_session_bus() {
  dbus-daemon --session --fork --nopidfile --address="unix:path=$work/bus" --print-pid=3 \
    3>"$work/dbus.pid"
  pids+=("$(cat "$work/dbus.pid")")
  export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/bus
}

if ((a11y)); then
  start_session_bus
  export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
fi

if ((sound && pipewire)); then
  [[ -n ${DBUS_SESSION_BUS_ADDRESS:-} ]] || start_session_bus
  export PULSE_SERVER=unix:$PULSE_RUNTIME_PATH/native
  pipewire >"$work/pipewire.log" 2>&1 &
  pids+=($!)
  export QUIVEL_PIPEWIRE_PID=$! # with the two below, for tests that restart the servers
  for _ in $(seq 100); do [[ -S $XDG_RUNTIME_DIR/pipewire-0 ]] && break; sleep 0.05; done
  wireplumber >"$work/wireplumber.log" 2>&1 &
  pids+=($!)
  export QUIVEL_WIREPLUMBER_PID=$!
  pipewire-pulse >"$work/pipewire-pulse.log" 2>&1 &
  pids+=($!)
  export QUIVEL_SOUND_SERVER_PID=$! # the server the programs speak to, for tests that stall it
  wait_for_server
  # The server has been seen to refuse the sink ("Not supported") just after it first
  # answered; ask again for a few seconds before giving up.
  for try in $(seq 20); do
    pactl load-module module-null-sink sink_name=quivel_sink rate=96000 channels=2 \
      >/dev/null 2>>"$work/null-sink.log" && break
    ((try < 20)) || { echo "the null sink could not be made:"; cat "$work"/*.log; exit 1; }
    sleep 0.25
  done
  pactl set-default-sink quivel_sink
  hold_sink_to_short_blocks 1.5
elif ((sound)); then
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --system=false --use-pid-file=no \
    -L "module-null-sink sink_name=quivel_sink rate=96000 channels=2" \
    -L "module-native-protocol-unix auth-anonymous=1 socket=$work/pulse.socket" \
    >"$work/pulse.log" 2>&1 &
  pids+=($!)
  export QUIVEL_SOUND_SERVER_PID=$!
  wait_for_server
  hold_sink_to_short_blocks 2.2 # its first block is two seconds long
fi

if ((x)); then
  display=""
  for n in $(seq 90 190); do
    [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]] && continue
    display=$n
    break
  done
  Xvfb ":$display" -screen 0 "${XVFB_SCREEN:-1024x768x24}" -nolisten tcp >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  export DISPLAY=":$display"
  for _ in $(seq 100); do [[ -e /tmp/.X11-unix/X$display ]] && break; sleep 0.05; done
fi

"$@"
