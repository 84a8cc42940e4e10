# Helpers of the whole-program benchmarks: a private Xvfb display and private XDG folders, and one
# quillbox at a time on them. Sourced by run-all.

# A builtin clock: spawning `date` would compete for the CPU with what is being measured.
now_ns() { echo $(( ${EPOCHREALTIME/./} * 1000 )); }

session_start() {
    session=$(mktemp -d)
    mkdir -p "$session"/{home,data/Quillbox,config,cache,runtime}
    chmod 700 "$session/runtime" "$session/data/Quillbox"
    # Keep the whole generated history: with the default limit of 1,000 the first copy would
    # trim it, and every figure after that would be of a small history.
    mkdir -p "$session/config/Quillbox"
    echo '{"NumberUnstarredItemsToKeep": 2000000}' >"$session/config/Quillbox/Quillbox.json"
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$session/display" >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 1 200); do
        [[ -s "$session/display" ]] && break
        sleep 0.05
    done
    display=":$(head -1 "$session/display")"
    export DISPLAY=$display
    echo "display $display, folders in $session"
}

session_stop() {
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    rm -rf "$session"
}

store_path() { echo "$session/data/Quillbox/Quillbox.storedata"; }

install_store() {
    rm -f "$(store_path)"*
    cp "$1" "$(store_path)"
}

# The program's output comes through a pipe that this shell reads with a builtin, so that waiting
# for it to be ready spawns nothing that would compete with its start.
program_start() {
    rm -f "$session/out"
    mkfifo "$session/out"
    env HOME="$session/home" XDG_DATA_HOME="$session/data" XDG_CONFIG_HOME="$session/config" \
        XDG_CACHE_HOME="$session/cache" XDG_RUNTIME_DIR="$session/runtime" \
        DBUS_SESSION_BUS_ADDRESS=disabled: "$program" >"$session/out" 2>"$session/err" &
    quillbox_pid=$!
    exec {quillbox_out}<"$session/out"
    local line
    until IFS= read -r -u "$quillbox_out" line && [[ $line == *"recording the clipboard"* ]]; do
        if ! kill -0 "$quillbox_pid" 2>/dev/null; then
            echo "quillbox ended early:"; cat "$session/err"; exit 1
        fi
    done
    ready_ns=$(now_ns)
}

program_stop() {
    kill -TERM "$quillbox_pid"
    wait "$quillbox_pid" || true
    exec {quillbox_out}<&-
}

wait_for_clippings() {
    until [[ $(sqlite3 "file:$(store_path)?mode=ro" "SELECT count(*) FROM PasteboardContents" \
                2>/dev/null || echo 0) -ge $1 ]]; do
        sleep 0.002
    done
}

# utime + stime of every thread, in clock ticks.
process_cpu_ticks() {
    awk '{ print $14 + $15 }' "/proc/$quillbox_pid/stat"
}

# Voluntary and involuntary context switches of every thread: each is a wake-up.
process_context_switches() {
    cat /proc/"$quillbox_pid"/task/*/status |
        awk '/ctxt_switches/ { total += $2 } END { print total }'
}
