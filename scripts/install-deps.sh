# Sourced by run.sh and test.sh: installs the Debian packages the build needs.
#   zuv_install_packages NAME...   installs those of NAME... that are missing

zuv_missing_packages() {
  local name
  for name in "$@"; do
    dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q 'install ok installed' || echo "$name"
  done
}

zuv_install_packages() {
  local missing
  missing=$(zuv_missing_packages "$@")
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages. Install them with:" >&2
    echo "  sudo apt-get install -y --no-install-recommends $(echo $missing)" >&2
    return 1
  fi
  echo "Installing: $(echo $missing)"
  apt-get update -qq
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
}

# What the native build and its tests need (clang-14 and its runtimes for the fuzzers).
ZUV_NATIVE_PACKAGES=(cmake make g++ clang clang-format zlib1g-dev googletest libgtest-dev libbenchmark-dev libdeflate-dev libcli11-dev gzip pigz python3 python3-dev python3-setuptools python3-wheel
  python3-venv python3-pip python3-mypy pkg-config dpkg-dev
  libfltk1.3-dev libx11-dev fonts-dejavu-extra xvfb x11-utils xdotool imagemagick clang-14 libclang-rt-14-dev)

# What the benchmarks' anchors need beyond the native packages (bench/gunzip_bench.sh:
# igzip, libdeflate-gunzip).
ZUV_BENCH_PACKAGES=(isal libdeflate-tools)

# What the 32-bit and 64-bit Windows builds and their tests under Wine need (nsis: the
# installer). wine32 is a package of Debian's i386 architecture: zuv_enable_i386 first.
ZUV_WINDOWS_PACKAGES=(g++-mingw-w64-i686 g++-mingw-w64-x86-64-posix libz-mingw-w64-dev mingw-w64-tools wine wine32:i386
  wine64 libwine-dev xvfb xauth x11-apps imagemagick nsis)

# Adds Debian's i386 architecture when wine32:i386 is missing and the architecture is not
# known yet; zuv_install_packages then updates the package lists and installs.
zuv_enable_i386() {
  [ -z "$(zuv_missing_packages wine32:i386)" ] && return 0
  dpkg --print-foreign-architectures | grep -qx i386 && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "The Windows tests need Wine's 32-bit packages. Add their architecture with:" >&2
    echo "  sudo dpkg --add-architecture i386 && sudo apt-get update" >&2
    return 1
  fi
  echo "Adding the i386 architecture"
  dpkg --add-architecture i386
}
