# Sourced. page_loaded SERVER_LOG PID: waits up to 30 s until the application (process PID) has
# asked the sample server for the catalogue and the update manifest, as its page does once it has
# loaded. Fails when that time passes or the application ends first.
page_loaded() {
  local server_log=$1 pid=$2
  for _ in $(seq 1 300); do
    if grep -q 'OFX-versions.json' "$server_log" &&
      grep -q 'Plugin%20Manager/version.json' "$server_log"; then
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
