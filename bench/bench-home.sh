# Shared by bench/memory-run and bench/cold-start (sourced, not run).
#
# bench_build <build dir>: brings a Release build of Ambrix and the sample generator up to date.
# bench_home <home> <apps> <seed> <tool>: a fresh home folder of its own (settings that open on
#   the launcher, a colourful desktop picture, <apps> sample applications in ~/Applications) and
#   the XDG variables pointing into it, exported.
# proc_field <pid> <field>: a field of /proc/<pid>/status in kB ("VmRSS", "VmHWM", …).
# memory_line <pid> <step>: one line of resident figures of the process, split by kind of memory.

bench_build() {
  local build=$1
  local generator=()
  command -v ninja >/dev/null && generator=(-G Ninja)
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DAMBRIX_TESTS=OFF \
      -DAMBRIX_TOOLS=ON >/dev/null
  fi
  cmake --build "$build" --parallel "${AMBRIX_BUILD_JOBS:-3}" --target Ambrix make_sample_apps >/dev/null
}

bench_home() {
  local home=$1 apps=$2 seed=$3 tool=$4
  rm -rf -- "$home"
  mkdir -p "$home/.config" "$home/.local/share" "$home/.cache" "$home/Applications" "$home/runtime" "$home/Pictures"
  chmod 700 "$home/runtime"
  export HOME=$home
  export XDG_CONFIG_HOME=$home/.config
  export XDG_DATA_HOME=$home/.local/share
  export XDG_CACHE_HOME=$home/.cache
  export XDG_RUNTIME_DIR=$home/runtime
  "$tool" "$home/Applications" "$apps" --seed "$seed" >/dev/null
  local wallpaper=$home/Pictures/wallpaper.png
  convert -size 1920x1080 -seed "$seed" plasma:'#2b5876-#c04d8f' -blur 0x6 "$wallpaper" 2>/dev/null || true
  mkdir -p "$XDG_CONFIG_HOME/Ambrix/Preferences"
  cat >"$XDG_CONFIG_HOME/Ambrix/Preferences/app.veltrano.Ambrix.plist" <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
	<key>IsFirstLaunch</key>
	<false/>
	<key>WallpaperPath</key>
	<string>$wallpaper</string>
</dict>
</plist>
PLIST
}

proc_field() {
  awk -v field="$2:" '$1 == field { print $2 }' "/proc/$1/status" 2>/dev/null
}

memory_line() {
  local pid=$1 step=$2
  # Heap: the brk heap and glibc's thread arenas (anonymous mappings at 64 MiB boundaries).
  # Buffers: every other anonymous mapping (large allocations mmapped on their own: pictures).
  # Shared: shared-memory segments (the window's backing store). Files: code, fonts, data files.
  awk -v step="$step" -v rss="$(proc_field "$pid" VmRSS)" -v hwm="$(proc_field "$pid" VmHWM)" \
      -v threads="$(proc_field "$pid" Threads)" '
    /^[0-9a-f]+-[0-9a-f]+ / {
      split($1, range, "-")
      # Aligned to 64 MiB: the low 26 bits are zero (six hex zeros, and 0, 4, 8 or c before them).
      low = substr(range[1], length(range[1]) - 6)
      aligned = substr(low, 2) == "000000" && index("048c", substr(low, 1, 1)) > 0
      path = $6
      kind = "files"
      if (path == "[heap]") kind = "heap"
      else if (path ~ /^\[stack/) kind = "stack"
      else if (path == "" ) kind = aligned ? "heap" : "buffers"
      else if (path ~ /^\/(SYSV|dev\/shm|memfd)/ || $0 ~ /SYSV|memfd:/) kind = "shared"
      else if (path ~ /^\[/) kind = "other"
      next
    }
    $1 == "Rss:" { total[kind] += $2 }
    END {
      printf "%-22s VmRSS %4d MB  VmHWM %4d MB | heap %4d  buffers %4d  shared %3d  files %3d  stacks %2d MB, %s threads\n",
        step, rss / 1024, hwm / 1024, total["heap"] / 1024, total["buffers"] / 1024, total["shared"] / 1024,
        total["files"] / 1024, total["stack"] / 1024, threads
    }' "/proc/$pid/smaps"
}

# Waits up to 30 s for a visible window of the process; fails when it ends or none comes.
wait_for_window() {
  local pid=$1
  for _ in $(seq 1 300); do
    kill -0 "$pid" 2>/dev/null || return 1
    xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

# Ends the process: asked first, forced after 10 s.
stop_process() {
  local pid=$1
  kill -TERM "$pid" 2>/dev/null || true
  for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}
