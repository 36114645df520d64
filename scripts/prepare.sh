# Sourced by the build scripts: go to the project root, install what is
# missing, and choose the CMake generator (Ninja when it is there).
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
bash scripts/setup.sh
generator=(-G Ninja)
command -v ninja >/dev/null || generator=()
