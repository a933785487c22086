#!/usr/bin/env bash
# Runs the README's command that installs the library, as written, into a temporary folder,
# with its release tree put in the folder given (RUNBUILD), and checks what it installed:
# - the tree is a release tree without the test seams and without a sanitizer;
# - libtolva.so carries none of the names of the test seams (every string the seam blocks of
#   platform/ and bridge/ read, every *ForTests function), no sanitizer symbol and no
#   sanitizer library;
# - a C host compiles against it with `pkg-config --cflags --libs tolva` and runs.
set -u -o pipefail
source_dir=${1:?usage: check_install_tolva.sh SOURCE-DIR RELEASE-TREE HOST.C}
tree=${2:?}
host_source=${3:?}

failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix with space"

# The README's command: the one indented line that calls make install-tolva.
mapfile -t commands < <(grep -E '^[[:space:]]+make install-tolva PREFIX=<folder>' "$source_dir/README.md")
if [ "${#commands[@]}" -ne 1 ]; then
    echo "FAILED: the README has ${#commands[@]} lines 'make install-tolva PREFIX=<folder>', not one" >&2
    exit 1
fi
command=${commands[0]%%#*}
command=${command//<folder>/\"$prefix\"}
echo "README: ${commands[0]}"
echo "runs:   $command (RUNBUILD=$tree)"

# As a person types it in the checkout; the jobs of an outer make are not this make's, and
# two compile jobs leave the cores to the tests that run beside this one.
(
    cd "$source_dir" || exit 1
    unset MAKEFLAGS MFLAGS MAKELEVEL
    export RUNBUILD="$tree" JOBS=2
    eval "$command"
) || { echo "FAILED: the README's install command failed" >&2; exit 1; }

# The tree it built from.
cache="$tree/CMakeCache.txt"
grep -qx 'CMAKE_BUILD_TYPE:STRING=Release' "$cache" || fail "the tree is not a release tree"
for option in HANAREI_TEST_SEAMS HANAREI_SANITIZE HANAREI_TESTS; do
    grep -qx "$option:BOOL=OFF" "$cache" || fail "the tree has $option on"
done
if grep -q -e '-DHANAREI_TEST_SEAMS' -e '-fsanitize' "$tree/compile_commands.json"; then
    fail "a file of the tree is compiled with the test seams or a sanitizer"
fi

library=$(find "$prefix" -name 'libtolva.so.*.*.*' -type f | head -n 1)
[ -n "$library" ] || { echo "FAILED: no libtolva.so installed under the prefix" >&2; find "$prefix" >&2; exit 1; }
[ -e "$(dirname "$library")/libtolva.so" ] || fail "no link libtolva.so beside $library"
header=$(find "$prefix" -name tolva.h)
[ -n "$header" ] || fail "no tolva.h installed"
pc=$(find "$prefix" -name tolva.pc)
[ -n "$pc" ] || { echo "FAILED: no tolva.pc installed" >&2; exit 1; }
echo "installed: ${library#"$prefix"/}, ${header#"$prefix"/}, ${pc#"$prefix"/}"

# The names of the test seams, read from the seam blocks of the sources (the part before an
# #else): the strings they read and the functions and variables they define for tests.
seam_names=$(
    grep -rl --include='*.cpp' --include='*.h' 'HANAREI_TEST_SEAMS' "$source_dir/platform" "$source_dir/bridge" |
    xargs awk '
        /^[[:space:]]*#[[:space:]]*if(def|ndef)?[[:space:]]/ {
            if (depth) depth++
            else if ($0 ~ /#[[:space:]]*ifdef[[:space:]]+HANAREI_TEST_SEAMS/) { depth = 1; inside = 1; next }
        }
        depth && /^[[:space:]]*#[[:space:]]*(else|elif)/ && depth == 1 { inside = 0 }
        depth && /^[[:space:]]*#[[:space:]]*endif/ { if (--depth == 0) inside = 0; next }
        inside { print }' |
    grep -oE '"HANAREI_[A-Z0-9_]+"|[A-Za-z_]+ForTests' | tr -d '"' | sort -u)
for known in HANAREI_KILL_AT_STEP HANAREI_KILL_AFTER_STEP HANAREI_COUNT_STEPS HANAREI_LOCK_WAIT_MS; do
    grep -qx "$known" <<<"$seam_names" || fail "the seam name $known was not found in the sources' seam blocks"
done
echo "seam names: $(echo $seam_names)"
strings -a "$library" > "$work/strings"
for name in $seam_names; do
    if grep -qF "$name" "$work/strings"; then fail "libtolva.so carries the seam name $name"; fi
done

# No sanitizer: neither its symbols nor its library.
if grep -qE '__(a|ub|l|t)san_' "$work/strings"; then fail "libtolva.so carries sanitizer symbols"; fi
needed=$(readelf -d "$library" | grep NEEDED)
if grep -qE 'lib(a|ub|l|t)san' <<<"$needed"; then fail "libtolva.so needs a sanitizer library: $needed"; fi

# A C host built as the README says, against the installed files only.
export PKG_CONFIG_PATH="$(dirname "$pc")"
flags=$(pkg-config --cflags --libs tolva) || { echo "FAILED: pkg-config does not find tolva" >&2; exit 1; }
echo "pkg-config --cflags --libs tolva: $flags"
# The flags name the prefix's folders; word splitting would cut the path with a space, so
# they are read back as pkg-config quotes them.
eval "cc -std=c11 -Wall -Werror -o \"\$work/host\" \"\$host_source\" $flags" || { echo "FAILED: the C host does not build" >&2; exit 1; }
# Run as the README says, with the prefix's lib folder for the loader.
export LD_LIBRARY_PATH="$prefix/lib"
output=$(env -u ASAN_OPTIONS -u LSAN_OPTIONS -u UBSAN_OPTIONS QT_QPA_PLATFORM=offscreen "$work/host" 2>&1) ||
    fail "the C host failed: $output"
echo "host: $output"
ldd "$work/host" | grep -qF "$(dirname "$library")/libtolva.so" || fail "the host did not load the installed library: $(ldd "$work/host")"

if ((failures)); then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "the README's install gives the release library"
