# Sourced by run.sh and test.sh.
#   zuv_build DIR [CMAKE OPTIONS...]   configures (once) and builds the tree in DIR
#   (only the targets in ZUV_BUILD_TARGETS, when that is set)

zuv_jobs() { nproc 2>/dev/null || echo 2; }

zuv_build() {
  local dir=$1
  shift
  mkdir -p "$dir"
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >"$dir/configure.log" 2>&1 || {
    cat "$dir/configure.log" >&2
    return 1
  }
  local targets=()
  for target in ${ZUV_BUILD_TARGETS:-}; do targets+=(--target "$target"); done
  cmake --build "$dir" -j "$(zuv_jobs)" "${targets[@]}"
}

# For the trees that only check (sanitizers, fuzzers): -O1 and line tables only, about half
# the compile time of -O2 -g; what the sanitizers report still names file and line.
zuv_checking_flags=("-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG")
