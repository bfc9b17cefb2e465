#!/usr/bin/env bash
# Upload throughput over FTPS and SFTP: "velmora-cli ftp put" of one file (200 MB by default) to a
# local vsftpd (explicit TLS, TLS session reuse required) beside "curl --ssl-reqd -T", and to a
# local sshd beside OpenSSH's "sftp", in the same run. Targets: at least half of the reference
# tool's throughput. Needs root (the servers log in a local user; see tests/data/net/secure_server.py).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${VELMORA_BUILD:-$root/build-bench}"
cli="$build/src/cli/velmora-cli"
size_mb="${FTP_BENCH_MB:-200}"

work="$(mktemp -d)"
chmod 755 "$work" # the servers' user must reach its home inside
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# start KIND NAME: runs the fixture with its input held open; its JSON line lands in $work/NAME.json.
start() {
  mkfifo "$work/$2.in"
  /usr/bin/python3 "$root/tests/data/net/secure_server.py" "$1" "$work/$2" < "$work/$2.in" > "$work/$2.json" &
  pids+=($!)
  exec {fd}> "$work/$2.in"
  for _ in $(seq 300); do [ -s "$work/$2.json" ] && return 0; sleep 0.1; done
  echo "$1 did not start" >&2
  exit 1
}
field() { /usr/bin/python3 -c "import json,sys; print(json.load(open(sys.argv[1]))[sys.argv[2]])" "$work/$1.json" "$2"; }

seconds() { # runs the command, prints the wall time in seconds
  local start end
  start=$(date +%s.%N)
  "$@" > /dev/null
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}
report() { # TITLE VELMORA-SECONDS REFERENCE-NAME REFERENCE-SECONDS
  local v c ratio
  v=$(echo "scale=1; $bytes / 1048576 / $2" | bc -l)
  c=$(echo "scale=1; $bytes / 1048576 / $4" | bc -l)
  ratio=$(echo "scale=2; $4 / $2" | bc -l)
  printf '%s, %s MB\n' "$1" "$size_mb"
  printf '  velmora-cli ftp put: %6.2f s  %8s MB/s\n' "$2" "$v"
  printf '  %-19s %6.2f s  %8s MB/s\n' "$3:" "$4" "$c"
  printf '  velmora / %s throughput: %s (target >= 0.5)\n' "$3" "$ratio"
}

head -c "$((size_mb * 1024 * 1024))" /dev/urandom > "$work/episode.bin"
bytes=$(stat -c %s "$work/episode.bin")
export BENCH_PASSWORD=secret

start vsftpd ftps
port=$(field ftps port); home=$(field ftps home)
t_velmora=$(seconds "$cli" ftp --passive --user podcaster --password-env BENCH_PASSWORD \
  --trust "$(field ftps fingerprint)" "ftpes://127.0.0.1:$port" put "$work/episode.bin" velmora.bin)
cmp -s "$work/episode.bin" "$home/velmora.bin" || { echo "velmora FTPS upload differs" >&2; exit 1; }
t_curl=$(seconds curl -s --ssl-reqd --ftp-pasv --cacert "$(field ftps certificate)" -T "$work/episode.bin" \
  "ftp://podcaster:secret@127.0.0.1:$port/curl.bin")
cmp -s "$work/episode.bin" "$home/curl.bin" || { echo "curl FTPS upload differs" >&2; exit 1; }
rm -f "$home/velmora.bin" "$home/curl.bin"
report "FTPS put (explicit TLS, passive, local vsftpd)" "$t_velmora" "curl --ssl-reqd" "$t_curl"

if ! "$cli" ftp --help | grep -q 'sftp://'; then
  echo "SFTP put: skipped (velmora-cli ftp does not take sftp:// yet)"
  exit 0
fi
start sshd sftp
port=$(field sftp port); home=$(field sftp home)
known="$work/known_hosts"
echo "[127.0.0.1]:$port $(cut -d' ' -f1,2 "$(field sftp hostkey)")" > "$known"
t_velmora=$(seconds "$cli" ftp --user podcaster --password-env BENCH_PASSWORD --trust "$(field sftp fingerprint)" \
  "sftp://127.0.0.1:$port" put "$work/episode.bin" velmora.bin)
cmp -s "$work/episode.bin" "$home/velmora.bin" || { echo "velmora SFTP upload differs" >&2; exit 1; }
printf 'put %s curl.bin\n' "$work/episode.bin" > "$work/batch"
t_sftp=$(seconds sftp -q -b "$work/batch" -P "$port" -i "$(field sftp userkey)" -o UserKnownHostsFile="$known" \
  -o StrictHostKeyChecking=yes podcaster@127.0.0.1)
cmp -s "$work/episode.bin" "$home/curl.bin" || { echo "OpenSSH sftp upload differs" >&2; exit 1; }
report "SFTP put (local sshd)" "$t_velmora" "OpenSSH sftp" "$t_sftp"
