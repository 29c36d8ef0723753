#!/bin/bash
# HTTP streaming under load, side by side with icecast2. In a throw-away configuration it starts
# the program headless on the demo air playing Harbour FM (128 kbit/s MP2), records 20 s of that
# stream, and feeds the recording in real time (looped) to an icecast2 on 127.0.0.1. Then, in
# PAIRS interleaved A/B pairs (Tunora, then icecast2, started afresh for each load) of two loads:
#   - 500 listeners with "Icy-MetaData: 1" plus 200 idle connections that send nothing;
#   - 200 listeners;
# and, on Tunora alone, a robustness phase: 200 listeners plus one stalled listener that never
# reads and a reset storm (stream requests cut off with a TCP reset, 20 a second); its figure is
# the other listeners' slowest rate (its CPU is about the storm, so it is not compared).
# Each for 30 s, every listener's audio bytes and metadata blocks checked, the server process's
# CPU time and RSS sampled from /proc. Prints the medians and the Tunora/icecast2 ratios.
# Loopback only; fixed counts and times; everything it starts is stopped on exit.
#
#   bench/http-load.sh [BIN_DIR]      (BIN_DIR: the build's bin folder, default build/release/bin)
#   PAIRS=3 (default)
#
# Needs python3, ffmpeg and icecast2 (installed with apt-get when missing; needs root).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${1:-$root/build/release/bin}" && pwd)
client=$root/bench/http_load_client.py
listeners=500
idle=200
seconds=30
pairs=${PAIRS:-3}
# listeners idle stalled resets-a-second; the last is the robustness phase (Tunora only)
loads=("500 200 0 0" "200 0 0 0")
storm="200 0 1 20"
service_id='$C2A1'   # Harbour FM on the demo air
stream=/49825.mp2

ulimit -n 4096
work=$(mktemp -d /tmp/tunora-http-load.XXXXXX)
pids=()
cleanup() {
    local p
    for p in "${pids[@]}"; do
        kill "$p" 2>/dev/null || true
    done
    for p in "${pids[@]}"; do
        # Give each a few seconds to end cleanly, then force it.
        for _ in 1 2 3 4 5 6 7 8 9 10; do kill -0 "$p" 2>/dev/null || break; sleep 0.5; done
        kill -9 "$p" 2>/dev/null || true
        wait "$p" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

free_port() {
    python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
wait_port() {  # port, seconds
    local i
    for ((i = 0; i < $2 * 10; i++)); do
        python3 -c "import socket,sys; socket.create_connection(('127.0.0.1', $1), 1).close()" \
            2>/dev/null && return 0
        sleep 0.1
    done
    echo "nothing listens on port $1 after $2 s" >&2
    return 1
}
stop() {  # pid: ends one process cleanly (SIGTERM, then SIGKILL after 10 s)
    local p rest=()
    kill "$1" 2>/dev/null || true
    timeout 10 tail --pid="$1" -f /dev/null || kill -9 "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
    for p in "${pids[@]}"; do [[ $p == "$1" ]] || rest+=("$p"); done
    pids=("${rest[@]}")
}

if ! command -v icecast2 >/dev/null; then
    echo "== installing icecast2"
    DEBIAN_FRONTEND=noninteractive timeout 600 apt-get install -y icecast2 >"$work/apt.log" 2>&1 \
        || { tail -20 "$work/apt.log"; exit 1; }
fi
for tool in python3 ffmpeg icecast2; do
    command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 1; }
done

echo "== Tunora: throw-away configuration in $work"
mkdir -p "$work"/{config,etc,program,runtime}
chmod 700 "$work/runtime"
export TUNORA_USER_HIVE=$work/config/T.conf TUNORA_MACHINE_HIVE=$work/etc/T.conf
export TUNORA_CLASSES_HIVE=$work/etc/classes.conf TUNORA_PROGRAM_DIR=$work/program
export TUNORA_RUNTIME_DIR=$work/runtime XDG_RUNTIME_DIR=$work/runtime QT_QPA_PLATFORM=offscreen
tport=$(free_port)
printf '[Software\\Tunora\\Tunora]\n"ServerPort"=dword:%08x\n' "$tport" >"$work/etc/T.conf"
timeout 30 "$bin/tunora-register-receiver" "$bin/libviadab_sim.so" >"$work/register.log" 2>&1
timeout 120 "$bin/tunora-scan" --first-run >"$work/scan.log" 2>&1 \
    || { tail "$work/scan.log"; exit 1; }
tail -1 "$work/scan.log"

run_load() {  # label port path pid pair load
    local listeners idle stalled resets
    read -r listeners idle stalled resets <<<"$6"
    echo "== $1 pair $5: $listeners listeners + $idle idle + $stalled stalled, $resets resets/s"
    timeout 200 python3 "$client" load --port "$2" --path "$3" --pid "$4" --label "$1" \
        --listeners "$listeners" --idle "$idle" --stalled "$stalled" --resets "$resets" \
        --seconds "$seconds" --pair "$5" \
        --out "$work/$1-$5-$listeners-$idle-$stalled-$resets.json"
}

# Each load runs on a freshly started server, so that one load's memory does not count in the
# next one's baseline.
tunora_round() {  # pair load
    "$bin/tunora" PLAY "$service_id" >"$work/tunora.log" 2>&1 &
    tunora=$!
    pids+=("$tunora")
    wait_port "$tport" 20
    echo "tunora pid $tunora on port $tport"
    if [[ ! -s $work/stream.mp2 ]]; then
        echo "== recording 20 s of http://127.0.0.1:$tport$stream"
        timeout 40 python3 "$client" record --port "$tport" --path "$stream" --seconds 20 \
            --out "$work/stream.mp2"
    fi
    run_load tunora "$tport" "$stream" "$tunora" "$1" "$2"
    stop "$tunora"
}

pass=$(python3 -c 'import secrets; print(secrets.token_hex(8))')
mkdir -p "$work/icecast"
# icecast2 will not run as root; it switches to the package's user, which must reach its logs.
chmod 755 "$work"
chown icecast2 "$work/icecast"
cat >"$work/icecast.xml.in" <<EOF
<icecast>
    <location>loopback</location>
    <admin>root@localhost</admin>
    <hostname>127.0.0.1</hostname>
    <limits>
        <clients>1000</clients>
        <sources>2</sources>
        <queue-size>524288</queue-size>
        <client-timeout>30</client-timeout>
        <header-timeout>15</header-timeout>
        <source-timeout>10</source-timeout>
        <burst-on-connect>1</burst-on-connect>
        <burst-size>65535</burst-size>
    </limits>
    <authentication>
        <source-password>$pass</source-password>
        <relay-password>$pass</relay-password>
        <admin-user>admin</admin-user>
        <admin-password>$pass</admin-password>
    </authentication>
    <listen-socket>
        <port>0</port>
        <bind-address>127.0.0.1</bind-address>
    </listen-socket>
    <fileserve>1</fileserve>
    <paths>
        <basedir>/usr/share/icecast2</basedir>
        <logdir>$work/icecast</logdir>
        <webroot>/usr/share/icecast2/web</webroot>
        <adminroot>/usr/share/icecast2/admin</adminroot>
    </paths>
    <logging>
        <accesslog>access.log</accesslog>
        <errorlog>error.log</errorlog>
        <loglevel>2</loglevel>
    </logging>
    <security>
        <chroot>0</chroot>
        <changeowner>
            <user>icecast2</user>
            <group>$(id -gn icecast2)</group>
        </changeowner>
    </security>
</icecast>
EOF
icecast_round() {  # pair load
    iport=$(free_port)
    sed "s|<port>0</port>|<port>$iport</port>|" "$work/icecast.xml.in" >"$work/icecast.xml"
    icecast2 -c "$work/icecast.xml" >"$work/icecast/stdout.log" 2>&1 &
    icecast=$!
    pids+=("$icecast")
    wait_port "$iport" 20
    echo "icecast2 pid $icecast on port $iport"
    # The same MP2 bytes, paced in real time and looped so the source outlasts the measurement.
    ffmpeg -nostdin -hide_banner -loglevel error -re -stream_loop -1 -i "$work/stream.mp2" \
        -c copy -content_type audio/mpeg -f mp2 "icecast://source:$pass@127.0.0.1:$iport/h.mp2" \
        >"$work/ffmpeg.log" 2>&1 &
    feeder=$!
    pids+=("$feeder")
    for ((i = 0; i < 100; i++)); do
        grep -q 'h.mp2' "$work/icecast/error.log" 2>/dev/null && break
        sleep 0.1
    done
    sleep 2
    kill -0 "$feeder" 2>/dev/null || { cat "$work/ffmpeg.log"; exit 1; }
    run_load icecast2 "$iport" /h.mp2 "$icecast" "$1" "$2"
    stop "$feeder"
    stop "$icecast"
    : >"$work/icecast/error.log"
}

echo "== load: $(uptime)"
for ((pair = 1; pair <= pairs; pair++)); do
    for load in "${loads[@]}"; do
        tunora_round "$pair" "$load"
        icecast_round "$pair" "$load"
    done
    tunora_round "$pair" "$storm"
done
echo "== load: $(uptime)"

python3 "$client" report "$work"/tunora-*.json "$work"/icecast2-*.json
