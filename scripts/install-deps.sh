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

# What the native build and its tests need.
ZUV_NATIVE_PACKAGES=(cmake make g++ zlib1g-dev googletest libgtest-dev libbenchmark-dev libcli11-dev gzip pigz python3)
