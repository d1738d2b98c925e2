#!/usr/bin/env bash
# The end-to-end runs' X server (tests/support/xserver.sh) keeps a connection whose handshake is
# still to come while another client comes and goes, as the program's first connection is while
# the run's xdotool calls come and go. A server that resets when its last client has gone drops
# it, and the program finds no display.
#
# usage: xserver_handshake.sh
set -euo pipefail
# shellcheck source=SCRIPTDIR/../support/xserver.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/xserver.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/sandrel-xserver-XXXXXX")
trap 'stop_xserver; rm -rf "$work"' EXIT
fail() {
    echo "xserver_handshake: $*" >&2
    exit 1
}

start_xserver "$work" 320 240
python3 - "/tmp/.X11-unix/X${DISPLAY#:}" <<'EOF' || fail "the server dropped a connection before its handshake"
import socket, struct, subprocess, sys, time

connection = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
connection.connect(sys.argv[1])
time.sleep(0.3)  # the server has taken the connection and waits for its handshake
subprocess.run(["xdotool", "getdisplaygeometry"], check=True, stdout=subprocess.DEVNULL)
time.sleep(0.3)  # time for the server to see that client go
try:
    # The handshake: little-endian, protocol 11.0, no authorisation.
    connection.sendall(struct.pack("<cxHHHHxx", b"l", 11, 0, 0, 0))
    reply = connection.recv(8)
except OSError as error:
    sys.exit(f"handshake: {error}")
if not reply or reply[0] != 1:
    sys.exit(f"handshake: reply {reply!r}, expected success")
EOF
echo "xserver_handshake: passed"
