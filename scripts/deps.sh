# Sourced by the scripts: makes sure the Debian packages the build needs are
# installed, installing the missing ones with apt-get (as root, or via sudo).

kivo_need_packages() {
    local missing=()
    local p
    for p in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$p")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing missing Debian packages: ${missing[*]}"
    local SUDO=""
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null 2>&1; then
            SUDO="sudo"
        else
            echo "Please install as root: apt-get install ${missing[*]}" >&2
            return 1
        fi
    fi
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# What building and testing the program needs. Qwt's pkg-config module asks
# for the SVG and OpenGL modules' own, hence their -dev packages.
KIVO_BUILD_PACKAGES=(cmake g++ ninja-build make pkg-config
    qtbase5-dev libqt5serialport5-dev qttools5-dev qttools5-dev-tools libqwt-qt5-dev libqt5svg5-dev libqt5opengl5-dev
    fonts-dejavu-core fonts-wqy-zenhei
    dpkg-dev file desktop-file-utils appstream)

# What only the tests need besides: Debian's package checker, which the
# package test runs on the .deb (scripts/package runs it too when installed).
KIVO_TEST_PACKAGES=(lintian)
