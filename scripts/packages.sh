# Debian packages the build, the tests, the local deployment and the demo need. Sourced by the scripts.
VNMINI_PACKAGES=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libcurl4-openssl-dev libssl-dev libjsoncpp-dev
  zlib1g-dev libminizip-dev libcairo2-dev libpango1.0-dev libx11-dev libxext-dev fonts-wqy-microhei
  xvfb libxtst-dev xdotool x11-utils xclip
  zenity xdg-utils
  libcpp-httplib-dev libasio-dev
  curl openssl
  python3
)

# Installs the packages that are missing, and nothing when all are present.
vnmini_install_packages() {
  local missing=()
  local package
  for package in "${VNMINI_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$package")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing Debian packages (run as root to install them): ${missing[*]}" >&2
    return 1
  fi
  echo "installing: ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
