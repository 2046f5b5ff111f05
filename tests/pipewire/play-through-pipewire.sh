#!/usr/bin/env bash
# Starts a private PipeWire daemon with the configuration in FOLDER/config (pipewire.conf and the drop-in files in
# pipewire.conf.d), plays INPUT into the filter-chain capture streams named CAPTURE, records each source named SOURCE
# into FOLDER/SOURCE.wav, leaves the daemon's final graph in FOLDER/graph.json, and fails unless the daemon is still
# running afterwards. Streams run at RATE (48000 unless given). With QUANTA, the graph is forced to each quantum in
# turn, in equal parts of the playing time, and FOLDER/quanta.txt lists the quanta the graph ran at, one run of
# cycles a line: "QUANTUM CYCLES".
#
#   play-through-pipewire.sh [--rate RATE] [--quanta Q,Q,...] FOLDER INPUT CAPTURE:SOURCE...
#
# Without a session manager nothing links streams or sets up their ports: this script does both, as one would.
set -euo pipefail

rate=48000
quanta=()
while [[ $1 == --* ]]; do
    case $1 in
        --rate) rate=$2 ;;
        --quanta) IFS=, read -r -a quanta <<< "$2" ;;
        *) echo "play-through-pipewire: unknown option $1" >&2; exit 2 ;;
    esac
    shift 2
done

folder=$1
input=$2
shift 2

export XDG_RUNTIME_DIR="$folder/run"
mkdir -p "$XDG_RUNTIME_DIR"

pids=()
daemon=
stop_all() {
    for pid in "${pids[@]}"; do kill -INT "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    [ -n "$daemon" ] && kill "$daemon" 2>/dev/null && wait "$daemon" 2>/dev/null || true
}
trap stop_all EXIT

# Only the daemon reads this configuration: the clients need their own, which stays where it is. Every program
# started here ends by itself within two minutes, even if this script is killed before it can stop them.
PIPEWIRE_CONFIG_DIR="$folder/config" timeout 110 pipewire > "$folder/daemon.log" 2>&1 &
daemon=$!

for _ in $(seq 100); do
    timeout 2 pw-dump > "$folder/graph.json" 2>/dev/null && break
    sleep 0.1
done

node_id() {
    timeout 5 pw-dump | jq -r --arg name "$1" '.[] | select(.type == "PipeWire:Interface:Node" and .info.props["node.name"] == $name) | .id'
}

wait_for_node() {
    for _ in $(seq 100); do
        id=$(node_id "$1")
        [ -n "$id" ] && { echo "$id"; return; }
        sleep 0.1
    done
    echo "play-through-pipewire: no node $1; daemon log:" >&2
    cat "$folder/daemon.log" >&2
    exit 1
}

# A stream shows its ports once told their layout: what a session manager does for every new stream.
configure_ports() {
    timeout 5 pw-cli set-param "$(wait_for_node "$1")" PortConfig \
        "{ \"direction\": \"$2\", \"mode\": \"dsp\", \"format\": { \"mediaType\": \"audio\", \"mediaSubtype\": \"raw\", \"format\": \"F32P\", \"rate\": $rate, \"channels\": 1, \"position\": [ \"MONO\" ] } }" \
        > /dev/null
}

link() {
    for _ in $(seq 50); do
        timeout 5 pw-link "$1" "$2" 2>/dev/null && return
        sleep 0.1
    done
    echo "play-through-pipewire: cannot link $1 to $2" >&2
    exit 1
}

for pair in "$@"; do
    capture=${pair%%:*}
    source=${pair#*:}
    configure_ports "$capture" Input
    configure_ports "$source" Output

    timeout --signal=INT 100 pw-record --rate "$rate" --channels 1 --format f32 -P "{ node.name = record.$source }" "$folder/$source.wav" \
        > "$folder/record.$source.log" 2>&1 &
    pids+=($!)
    configure_ports "record.$source" Input
    link "$source:capture_MONO" "record.$source:input_MONO"
done

force_quantum() {
    timeout 5 pw-metadata -n settings 0 clock.force-quantum "$1" > /dev/null
}

# The daemon's profiler reports every cycle's length, from which the quanta it ran at are read.
if [ ${#quanta[@]} -gt 0 ]; then
    force_quantum "${quanta[0]}"
    mkdir -p "$folder/profiler"
    (cd "$folder/profiler" && exec timeout --signal=INT 100 pw-profiler > profiler.out 2>&1) &
    profiler=$!
    pids+=($profiler)
fi

timeout 90 pw-cat --playback --rate "$rate" --channels 1 --format f32 -P "{ node.name = player }" "$input" > "$folder/player.log" 2>&1 &
player=$!
configure_ports player Output

for pair in "$@"; do
    link "player:output_MONO" "${pair%%:*}:input_MONO"
done

if [ ${#quanta[@]} -gt 0 ]; then
    part=$(soxi -D "$input" | awk -v parts=${#quanta[@]} '{ print $1 / parts }')
    for quantum in "${quanta[@]:1}"; do
        sleep "$part"
        force_quantum "$quantum"
    done
fi

wait "$player"
# What is still inside the filter-chain comes out within a quarter of a second.
sleep 0.5

timeout 5 pw-dump > "$folder/graph.json"

if [ ${#quanta[@]} -gt 0 ]; then
    kill -INT "$profiler"
    wait "$profiler" || true
    # A cycle's line holds its period in microseconds in the fourth column.
    awk -F '\t' -v rate="$rate" '{ quantum = int ($4 * rate / 1000000 + 0.5) }
        quantum != last { if (cycles) print last, cycles; last = quantum; cycles = 0 }
        { ++cycles }
        END { if (cycles) print last, cycles }' "$folder/profiler/profiler.log" > "$folder/quanta.txt"
fi
kill -0 "$daemon" || { echo "play-through-pipewire: the daemon died; its log:" >&2; cat "$folder/daemon.log" >&2; exit 1; }
