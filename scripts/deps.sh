# Debian packages the build and the tests need; sourced by scripts/test and
# scripts/run. Installs only what is missing, with one 'apt-get update'.

# The build dependencies are those of the Debian source package: listed once,
# in debian/control's Build-Depends (versions and alternatives dropped; the
# debhelper-compat level is provided by debhelper). dpkg-buildpackage also
# requires build-essential, which Build-Depends never names; the compiler,
# ccache and the mold linker are what every build here uses besides.
orlune_control_build_depends() {  # <debian/control>
  sed -n '/^Build-Depends:/,/^[^ ]/{/^Build-Depends:/{s/^Build-Depends://;p;d};/^ /p}' "$1" \
    | tr ',' '\n' | sed -e 's/|.*//' -e 's/[[(<].*//' -e 's/[[:space:]]//g' -e '/^$/d' \
      -e 's/^debhelper-compat$/debhelper/'
}
mapfile -t ORLUNE_BUILD_PACKAGES < <(orlune_control_build_depends "$(dirname "${BASH_SOURCE[0]}")/../debian/control")
ORLUNE_BUILD_PACKAGES+=(build-essential g++ ccache mold)
ORLUNE_TEST_PACKAGES=(
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev clang-format-14
  iproute2 util-linux
  xvfb openbox trayer
  # the teacher's toolbar icons (a dependency of its package)
  adwaita-icon-theme
  dbus-daemon python3-dbusmock systemd avahi-daemon fonts-dejavu-core
  # The package phase: lint the packages, make a clean Debian root, run it;
  # avahi-browse on the computer that looks for the booted root's record.
  dpkg-dev lintian mmdebstrap systemd-container avahi-utils
)

orlune_install_packages() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  echo "Installing missing packages: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

orlune_ccache_env() {
  # CI clones into a new folder every time; relative paths keep the cache warm.
  export CCACHE_BASEDIR="$1"
  export CCACHE_NOHASHDIR=1
  export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/orlune-ccache}"
  export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
  # The builds use precompiled headers (cmake/OrlunePch.cmake): ccache caches
  # their users only when it may ignore the header's macros and its fresh
  # time stamps.
  export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
}
