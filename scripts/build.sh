# Sourced by run.sh and test.sh.
#   zuv_build DIR [CMAKE OPTIONS...]   configures (once) and builds the tree in DIR

zuv_jobs() { nproc 2>/dev/null || echo 2; }

zuv_build() {
  local dir=$1
  shift
  mkdir -p "$dir"
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >"$dir/configure.log" 2>&1 || {
    cat "$dir/configure.log" >&2
    return 1
  }
  cmake --build "$dir" -j "$(zuv_jobs)"
}
