#!/usr/bin/env bash
# Installs what Quodex needs, builds it and runs the tests.
#   ./setup.sh test              build and run every test
#   ./setup.sh test --sanitize   the same with AddressSanitizer and UndefinedBehaviorSanitizer
#   ./setup.sh run              build and open the sample edition in the editor
#   ./setup.sh fuzz [seconds]    build the fuzz targets with clang, run each (default 60 s)
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(cmake g++ make qtbase5-dev libqt5svg5-dev fonts-dejavu-core
    python3 xvfb xdotool imagemagick)
FUZZ_PACKAGES=(clang libclang-rt-14-dev)

usage() {
    echo "usage: $0 test [--sanitize] | run | fuzz [seconds [target...]]" >&2
    exit 2
}

install_missing_packages() {
    local missing=() pkg
    for pkg in "${PACKAGES[@]}" "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "Quodex needs these Debian packages: ${missing[*]}" >&2
        echo "Install them as root with: apt-get install -y ${missing[*]}" >&2
        exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    apt-get update
    apt-get install -y --no-install-recommends "${missing[@]}"
}

# Configures <dir> with the CMake options after <target> and builds <target>:
# "all" for the editor with every test and benchmark, "quodex" for the editor
# alone.
build() {
    local dir=$1 target=$2; shift 2
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
    cmake --build "$dir" --parallel "$(nproc)" --target "$target"
}

run_tests() {
    local dir=$1
    QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 \
        ctest --test-dir "$dir" --output-on-failure --parallel "$(nproc)"
}

# Starts the editor on a copy of the sample edition, made under the build
# directory at the first run and kept afterwards, so that edits never touch
# the repository's sample (which the tests start from). Its settings live in
# a folder of their own under the build directory, so the user's own stay as
# they are; the folder is seeded with the copy as the preset directory only
# when it is missing, so whatever is set in Tools > Settings is kept from one
# run to the next.
run_editor() {
    local dir=$1 config sample
    config="$PWD/$dir/run-settings"
    sample="$PWD/$dir/sample-edition"
    [ -d "$sample" ] || cp -R examples/sample-edition "$sample"
    if [ ! -d "$config" ]; then
        mkdir -p "$config/quodex"
        sample=${sample//\\/\\\\}
        printf '[General]\npresetDirectory="%s"\n' "${sample//\"/\\\"}" >"$config/quodex/mainwindow.ini"
    fi
    XDG_CONFIG_HOME="$config" exec "$dir/application/quodex"
}

[ $# -ge 1 ] || usage
command=$1; shift
case "$command" in
test)
    sanitize=no
    for arg in "$@"; do
        case "$arg" in
        --sanitize) sanitize=yes ;;
        *) usage ;;
        esac
    done
    install_missing_packages
    if [ "$sanitize" = yes ]; then
        build build-sanitize all -DQUODEX_SANITIZE=ON
        run_tests build-sanitize
    else
        build build all
        run_tests build
    fi
    ;;
run)
    [ $# -eq 0 ] || usage
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
        echo "No display to show the editor on: set DISPLAY (or WAYLAND_DISPLAY) and run again." >&2
        exit 1
    fi
    install_missing_packages
    build build quodex
    run_editor build
    ;;
fuzz)
    install_missing_packages "${FUZZ_PACKAGES[@]}"
    exec fuzz/run.sh "$@"
    ;;
*)
    usage
    ;;
esac
