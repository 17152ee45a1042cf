# Sourced by the sound server scripts: what they ask of a server process.

# Whether PID runs: a server the stage started stays a zombie until reaped.
sound_server_alive() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  stat=${stat##*) }
  [ "${stat%% *}" != Z ]
}
