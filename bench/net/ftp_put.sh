#!/usr/bin/env bash
# Upload throughput: "velmora-cli ftp put" of a 200 MB file to a local pyftpdlib server, beside
# "curl -T" of the same file, both in passive mode. Target: at least half of curl's throughput.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${VELMORA_BUILD:-$root/build-bench}"
cli="$build/src/cli/velmora-cli"
size_mb="${FTP_BENCH_MB:-200}"

work="$(mktemp -d)"
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/home"
/usr/bin/python3 "$root/tests/data/net/ftpserver.py" "$work/home" > "$work/port" &
server_pid=$!
for _ in $(seq 50); do [ -s "$work/port" ] && break; sleep 0.1; done
port="$(head -n1 "$work/port")"

head -c "$((size_mb * 1024 * 1024))" /dev/urandom > "$work/episode.bin"
bytes=$(stat -c %s "$work/episode.bin")

seconds() { # runs the command, prints the wall time in seconds
  local start end
  start=$(date +%s.%N)
  "$@" > /dev/null
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

export FTP_BENCH_PASSWORD=secret
t_velmora=$(seconds "$cli" ftp --passive --user user --password-env FTP_BENCH_PASSWORD --port "$port" \
  127.0.0.1 put "$work/episode.bin" velmora.bin)
cmp -s "$work/episode.bin" "$work/home/velmora.bin" || { echo "velmora upload differs" >&2; exit 1; }
t_curl=$(seconds curl -s --ftp-pasv -T "$work/episode.bin" "ftp://user:secret@127.0.0.1:$port/curl.bin")
cmp -s "$work/episode.bin" "$work/home/curl.bin" || { echo "curl upload differs" >&2; exit 1; }

mbps() { echo "scale=1; $bytes / 1048576 / $1" | bc -l; }
v=$(mbps "$t_velmora")
c=$(mbps "$t_curl")
ratio=$(echo "scale=2; $t_curl / $t_velmora" | bc -l)
printf 'ftp put %s MB, passive, local pyftpdlib\n' "$size_mb"
printf '  velmora-cli ftp put: %6.2f s  %8s MB/s\n' "$t_velmora" "$v"
printf '  curl -T:             %6.2f s  %8s MB/s\n' "$t_curl" "$c"
printf '  velmora / curl throughput: %s (target >= 0.5)\n' "$ratio"
