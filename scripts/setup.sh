# Shared by the scripts in this folder: source it, do not run it.

BUILD_PACKAGES=(cmake make g++ dpkg-dev desktop-file-utils qt6-base-dev qt6-base-dev-tools libgl-dev fonts-dejavu-core)
QT5_BUILD_PACKAGES=(cmake make g++ dpkg-dev desktop-file-utils qtbase5-dev qtbase5-dev-tools libgl-dev fonts-dejavu-core)

# Runs a command as root, through sudo when not root already.
as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    else
        sudo "$@"
    fi
}

# Installs the Debian packages of the list that are missing; a name may carry
# an architecture, as in qt6-base-dev:arm64.
install_packages() {
    local missing=()
    local package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' \
            || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing ${missing[*]}"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# Lets dpkg install the packages of another architecture besides the
# machine's own, for cross-building.
add_architecture() {
    dpkg --print-foreign-architectures | grep -qx "$1" || as_root dpkg --add-architecture "$1"
}

# Configures and builds into the folder given, with any further CMake options.
build_into() {
    local folder=$1
    shift
    cmake -S . -B "$folder" "$@" >/dev/null
    cmake --build "$folder" -j"$(nproc)"
}
