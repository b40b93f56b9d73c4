#!/usr/bin/env bash
# The installation as a user gets it. `cmake --install` puts everything into a fresh prefix; then,
# in a mount namespace of the test's own where an empty tmpfs covers the build tree and the source
# tree, the installed programs run from another folder (the data folder): quillon-dbinit creates
# a SQLite database through a data source the test defines, and the program and a news viewer
# start, open their pictures and pages from the prefix, and quit cleanly on SIGTERM. strace shows
# which files they opened. The Debian package, made by scripts/package with no locale set, holds
# the same files and the documents a package carries, depends on what they need, passes lintian
# without an error, and installs into and is removed from a scratch root (dpkg --root) without
# leaving anything; installed there, it reaches the test run's PostgreSQL server through a data
# source defined as the README does, with no ODBC driver registered for it.
#   installed_program_test.sh BUILD_DIR SOURCE_DIR ODBC_DIR
set -euo pipefail

build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
odbc=$3
failures=0
fail() {
  printf 'FAILED: %s\n' "$*" >&2
  failures=$((failures + 1))
}

work=$(mktemp -d /tmp/quillon-installed.XXXXXX)
# QUILLON_KEEP_INSTALLED=1 keeps the folder (prefix, traces, output) to look into.
if [ -n "${QUILLON_KEEP_INSTALLED:-}" ]; then
  echo "keeping $work" >&2
else
  trap 'rm -rf "$work"' EXIT
fi
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log" >&2; exit 1; }

# --- What goes where. ---
for program in quillon quillon-dbinit quillon-render zixun zixunright; do
  [ -x "$prefix/bin/$program" ] || fail "bin/$program is not installed"
done
[ ! -e "$prefix/bin/quillon-icons" ] || fail "the build's icon tool was installed"
libdir=$(dirname "$(find "$prefix" -name libplatform.so -print -quit)")
[ "$(basename "$libdir")" = quillon ] || fail "the private libraries are not in a folder of their own: $libdir"
for lib in platform_base dataview platform interface zentor; do
  [ -f "$libdir/lib$lib.so" ] || fail "lib$lib.so is not installed"
done
share=$prefix/share/quillon
for program in quillon quillon-dbinit quillon-render zixun zixunright; do
  page=$prefix/share/man/man1/$program.1.gz
  if [ -f "$page" ]; then
    zcat "$page" | grep -q "^\.TH ${program^^} \"1\"" || fail "the manual page of $program is no section 1 page"
  else
    fail "$program has no manual page"
  fi
done
for file in copyright changelog.gz; do
  [ -f "$prefix/share/doc/quillon/$file" ] || fail "share/doc/quillon/$file is not installed"
done
# dpkg wants the changelog compressed at the highest level, without a name or a time in the
# header (gzip -9n): the flags byte (3) names no file, the time (4-7) is zero, and XFL (8) is 2.
# shellcheck disable=SC2207
header=($(od -An -tu1 -N9 "$prefix/share/doc/quillon/changelog.gz"))
[ "${header[3]}" = 0 ] && [ "${header[4]}${header[5]}${header[6]}${header[7]}" = 0000 ] && [ "${header[8]}" = 2 ] ||
  fail "the changelog is not compressed as gzip -9n does: ${header[*]}"
zcat "$prefix/share/doc/quillon/changelog.gz" | head -n 1 | grep -q '^quillon (' ||
  fail "the changelog does not begin with the package's entry"
for file in db/schema.sql db/seed.sql db/views.sql db/demo.sql html/title.html html/bottom.html html/help.html \
  images/xtdl.bmp images/bback2.bmp images/Quillon.ico images/login.jpg resource/zixun.bmp resource/min.bmp; do
  [ -f "$share/$file" ] || fail "share/quillon/$file is not installed"
done
[ ! -e "$share/images/resource" ] || fail "the pop-ups' pictures are installed twice"
desktop=$prefix/share/applications/quillon.desktop
[ -f "$desktop" ] || fail "the desktop entry is not installed"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$desktop" || fail "the desktop entry does not validate"
fi
grep -qx 'Icon=quillon' "$desktop" || fail "the desktop entry names another icon"
for size in 16 22 24 32 48 64 128 256; do
  icon=$prefix/share/icons/hicolor/${size}x${size}/apps/quillon.png
  if [ ! -f "$icon" ]; then
    fail "no ${size}x${size} icon"
    continue
  fi
  # A PNG's width and height are the big-endian words at bytes 16 and 20.
  # shellcheck disable=SC2207
  header=($(od -An -tu1 -N24 "$icon"))
  width=$(( (header[16] << 24) | (header[17] << 16) | (header[18] << 8) | header[19] ))
  height=$(( (header[20] << 24) | (header[21] << 16) | (header[22] << 8) | header[23] ))
  [ "${header[1]}${header[2]}${header[3]}" = 807871 ] || fail "the ${size}x${size} icon is no PNG"
  [ "$width" = "$size" ] && [ "$height" = "$size" ] || fail "the ${size}x${size} icon is ${width}x${height}"
done
for program in quillon quillon-dbinit zixun; do
  runpath=$(readelf -d "$prefix/bin/$program" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
  case $runpath in
    '$ORIGIN/'*) ;;
    *) fail "bin/$program finds its libraries through '$runpath'" ;;
  esac
done

# --- The Debian package: the same files under /usr, and every package they need at run time. ---
# As the README has it made, by a caller without a locale (a bare machine, cron, env -i): some
# pictures have Chinese names.
env -u LANG -u LC_ALL -u LC_CTYPE -u LANGUAGE bash "$source/scripts/package" "$build" "$work/package" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; exit 1; }
deb=$(find "$work/package" -maxdepth 1 -name 'quillon_*.deb' -print -quit)
[ -n "$deb" ] || { cat "$work/cpack.log" >&2; exit 1; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)
[ "$(basename "$deb")" = "quillon_${version}_${arch}.deb" ] || fail "the package is named $(basename "$deb")"
[ "$(dpkg-deb -f "$deb" Package)" = quillon ] || fail "the package is called $(dpkg-deb -f "$deb" Package)"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package has version $(dpkg-deb -f "$deb" Version)"
# Every file belongs to root, under /usr.
strays=$(dpkg-deb -c "$deb" | awk '$2 != "root/root" || ($6 != "./" && $6 !~ /^\.\/usr\//)' | head -n 5)
[ -z "$strays" ] || fail "the package holds files of another owner or outside /usr: $strays"
# The same files as `cmake --install` puts into a prefix.
dpkg-deb -x "$deb" "$work/unpacked"
listing() { (cd "$1" && find . \( -type f -o -type l \) -print | LC_ALL=C sort); }
difference=$(diff <(listing "$prefix") <(listing "$work/unpacked/usr") | head -n 10) ||
  fail "the package's files differ from the installation's: $difference"
# Its dependencies, alternatives split: each a package name.
depends=$(dpkg-deb -f "$deb" Depends | tr ',|' '\n\n' | sed 's/([^)]*)//; s/^ *//; s/ *$//' | sort -u)
needs() { grep -qx "$1" <<<"$depends"; }
# What the programs open without linking it: the ODBC drivers and the driver manager's
# configuration, the web engine's helper process, the toolkit's Chinese texts, the CJK faces that
# stand in for 宋体 and 黑体, and the printing tools the README has the user run.
for package in odbcinst libsqliteodbc odbc-postgresql libqt6webenginecore6-bin qt6-translations-l10n \
  fonts-arphic-uming fonts-noto-cjk cups-client; do
  needs "$package" || fail "the package does not depend on $package"
done
# Every library a packaged program or library links, found where this machine has it: its package
# is a dependency (dpkg-shlibdeps computed them).
while read -r elf; do
  resolved=$(LD_LIBRARY_PATH= ldd "$elf" 2>/dev/null || true)
  for soname in $(readelf -d "$elf" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    [ -e "$work/unpacked/usr/lib/quillon/$soname" ] && continue
    # "libx.so.1 => /path (address)", or the loader's own "/path/ld-linux….so.2 (address)".
    path=$(awk -v so="$soname" '($1 == so && $2 == "=>") {print $3} (substr($1, length($1) - length(so)) == "/" so) {print $1}' <<<"$resolved" | head -n 1)
    [ -n "$path" ] || { fail "${elf#"$work"/unpacked} links $soname, which is not found"; continue; }
    owner=$(dpkg -S "$path" 2>/dev/null || dpkg -S "$(readlink -f "$path")" 2>/dev/null || true)
    owner=${owner%%:*}
    [ -n "$owner" ] || continue
    needs "$owner" || fail "${elf#"$work"/unpacked} links $soname of $owner, which the package does not depend on"
  done
done < <(find "$work/unpacked/usr/bin" "$work/unpacked/usr/lib/quillon" -type f)
if grep -q -- '-dev$' <<<"$depends"; then
  fail "the package depends on a development package: $(grep -- '-dev$' <<<"$depends" | tr '\n' ' ')"
fi
# A name and an address on a host with a domain: mail to the maintainer goes somewhere.
maintainer_form='^[^<]+ <[^@ ]+@[^@ ]+\.[a-z]+>$'
[[ "$(dpkg-deb -f "$deb" Maintainer)" =~ $maintainer_form ]] ||
  fail "the package's maintainer is $(dpkg-deb -f "$deb" Maintainer)"
# What Debian's own checker says of it: no error (warnings and notes are its advice).
if command -v lintian >/dev/null; then
  # 1: it found errors; anything else but 0: it could not look.
  status=0
  lintian --allow-root --fail-on error "$deb" >"$work/lintian.out" 2>&1 || status=$?
  case $status in
    0) ;;
    1) fail "lintian reports errors: $(grep '^E: ' "$work/lintian.out" | head -n 10)" ;;
    *) fail "lintian did not run: $(head -n 5 "$work/lintian.out")" ;;
  esac
else
  fail "lintian is not installed (Debian package lintian)"
fi

# The test run's PostgreSQL server, for the package installed into the scratch root: a database
# of its own there, and the port the README's data source names.
pg_port= pg_database=
if [ -n "${QUILLON_TEST_PG:-}" ]; then
  pg_port=$(sed -n 's/.*[Pp]ort=\([0-9]*\).*/\1/p' <<<"$QUILLON_TEST_PG")
  pg_database=installed_$$
  if createdb -h 127.0.0.1 -p "$pg_port" -U quillon "$pg_database" 2>"$work/createdb.out"; then
    trap 'dropdb -h 127.0.0.1 -p "$pg_port" -U quillon --if-exists "$pg_database" 2>/dev/null || true; [ -n "${QUILLON_KEEP_INSTALLED:-}" ] || rm -rf "$work"' EXIT
  else
    fail "the test server refused a database for the package: $(cat "$work/createdb.out")"
    pg_database=
  fi
elif [ "${QUILLON_REQUIRE_PG:-}" = 1 ]; then
  fail "QUILLON_TEST_PG is not set, but the PostgreSQL checks are required"
else
  echo "no PostgreSQL server (QUILLON_TEST_PG): the installed package is not connected to one" >&2
fi

# --- The installed programs, with the build and source trees out of reach. ---
mkdir -p "$work/data" "$work/odbc" "$work/home" "$work/runtime" "$work/elsewhere"
chmod 700 "$work/runtime"
cp "$odbc/odbcinst.ini" "$work/odbc/odbcinst.ini"
cat >"$work/odbc/odbc.ini" <<INI
[Quillon]
Driver=SQLite3
Database=$work/data/quillon.db
INI
# A [Printer] block pasted into the data folder, where it is not read: the program says so.
printf '[Option]\r\nbs=MZ\r\n[Printer]\r\nQueue=receipts\r\n' >"$work/data/Quillon.ini"
# A page of the data folder's own is shown instead of the delivered one.
mkdir -p "$work/data/html"
printf '<html><body>own bottom page</body></html>\n' >"$work/data/html/bottom.html"
: >"$work/settings.ini"
# A sanitized build reads its leak suppressions from the source tree, which is about to vanish.
if [[ ${LSAN_OPTIONS:-} =~ suppressions=([^:]*) ]]; then
  cp "${BASH_REMATCH[1]}" "$work/lsan.supp"
  LSAN_OPTIONS=${LSAN_OPTIONS/${BASH_REMATCH[1]}/$work/lsan.supp}
fi
touch "$work/installed"

cat >"$work/inside.sh" <<'INSIDE'
set -euo pipefail
failures=0
fail() {
  printf 'FAILED: %s\n' "$*" >&2
  failures=$((failures + 1))
}
# The build tree may lie inside the source tree: cover it first.
mount -t tmpfs -o size=1m,mode=755 quillon-out-of-reach "$build"
[ "$build" = "$source" ] || mount -t tmpfs -o size=1m,mode=755 quillon-out-of-reach "$source"
if [ -e "$build/CMakeCache.txt" ] || [ -e "$source/CMakeLists.txt" ]; then
  echo "the build or source tree is still in reach" >&2
  exit 1
fi

# What every program sees: no display, nothing of the test run's environment. The data sources
# and drivers are those of $odbc_folder, the workstation's settings under $config_dirs (the
# machine's own when unset).
odbc_folder=$work/odbc config_dirs=
run() {
  env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" \
    ODBCSYSINI="$odbc_folder" QUILLON_SETTINGS="$work/settings.ini" ${config_dirs:+XDG_CONFIG_DIRS="$config_dirs"} \
    ${ASAN_OPTIONS:+ASAN_OPTIONS="$ASAN_OPTIONS"} ${UBSAN_OPTIONS:+UBSAN_OPTIONS="$UBSAN_OPTIONS"} \
    ${LSAN_OPTIONS:+LSAN_OPTIONS="$LSAN_OPTIONS"} "$@"
}

cd "$work/elsewhere"
for program in quillon quillon-dbinit quillon-render zixun zixunright; do
  run "$prefix/bin/$program" --version >version.out 2>&1 || fail "$program --version failed: $(cat version.out)"
  grep -q "^$program [0-9]" version.out || fail "$program --version said: $(cat version.out)"
  run "$prefix/bin/$program" --help >help.out 2>&1 || fail "$program --help failed: $(cat help.out)"
  grep -q "^Usage: .*$program" help.out || fail "$program --help said: $(cat help.out)"
done

# The package installed into a scratch root with dpkg and removed again: its programs run from
# there, and the removal leaves no file and no folder of its own behind. Its maintainer scripts
# (CPack's ldconfig calls) run outside the scratch root, which holds no shell, with an ldconfig
# that does nothing: the machine's own cache is not the test's to touch.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers" "$work/stubs"
: >"$root/var/lib/dpkg/status"
printf '#!/bin/sh\nexit 0\n' >"$work/stubs/ldconfig"
chmod +x "$work/stubs/ldconfig"
dpkg_root() {
  PATH="$work/stubs:$PATH" dpkg --root="$root" --force-not-root --force-depends --force-script-chrootless \
    --log=/dev/null "$@" >"$work/dpkg.out" 2>&1
}
if dpkg_root --install "$deb"; then
  for program in quillon quillon-dbinit quillon-render zixun zixunright; do
    run "$root/usr/bin/$program" --version >version.out 2>&1 || fail "the packaged $program --version failed: $(cat version.out)"
    grep -q "^$program [0-9]" version.out || fail "the packaged $program --version said: $(cat version.out)"
  done
  rm -f version.out
  if [ -n "$pg_database" ]; then
    # The README's workstation: the data source in /etc/odbc.ini, the password in the machine's
    # settings file (root, the cashiers' group, 640), and only the driver apt brings for the
    # package's "libsqliteodbc | odbc-postgresql" registered: SQLite's, as its package does.
    mkdir -p "$root/etc/xdg/quillon"
    cat >"$root/etc/odbc.ini" <<DSN
[Quillon]
Driver=PostgreSQL Unicode
Servername=127.0.0.1
Port=$pg_port
Database=$pg_database
Username=quillon
DSN
    sqlite_driver=$(sed -n 's/^Driver *= *//p' "$work/odbc/odbcinst.ini" | grep -m 1 sqlite3odbc || true)
    printf '[SQLite3]\nDescription=SQLite3 ODBC Driver\nDriver=%s\nSetup=%s\n' "$sqlite_driver" "$sqlite_driver" >"$root/etc/odbcinst.ini"
    printf '[Database]\nPassword=the user'"'"'s password\n' >"$root/etc/xdg/quillon/quillon.ini"
    chmod 640 "$root/etc/xdg/quillon/quillon.ini"
    odbc_folder=$root/etc config_dirs=$root/etc/xdg
    if run "$root/usr/bin/quillon-dbinit" --connect DSN=Quillon --if-missing >dbinit.out 2>&1; then
      grep -qx 'quillon-dbinit: database created' dbinit.out || fail "the packaged quillon-dbinit said: $(cat dbinit.out)"
      run "$root/usr/bin/quillon-dbinit" --connect DSN=Quillon --if-missing >dbinit.out 2>&1 &&
        grep -q 'already exists' dbinit.out || fail "the packaged quillon-dbinit did not find its tables again: $(cat dbinit.out)"
    else
      fail "the packaged quillon-dbinit did not reach the PostgreSQL server by the README's data source: $(cat dbinit.out)"
    fi
    odbc_folder=$work/odbc config_dirs=
    rm -f dbinit.out "$root/etc/odbc.ini" "$root/etc/odbcinst.ini" "$root/etc/xdg/quillon/quillon.ini"
    rmdir "$root/etc/xdg/quillon" "$root/etc/xdg" "$root/etc"
  fi
  dpkg_root --remove quillon || fail "dpkg --remove failed: $(cat "$work/dpkg.out")"
  left=$(find "$root" -mindepth 1 \( -path "$root/var" -o -path "$root/var/lib" -o -path "$root/var/lib/dpkg" -o -path "$root/var/lib/dpkg/*" \) -prune -o -print | head -n 5)
  [ -z "$left" ] || fail "removing the package left behind: $left"
else
  fail "dpkg --install failed: $(cat "$work/dpkg.out")"
fi

cd "$work/data"
if run "$prefix/bin/quillon-dbinit" --connect DSN=Quillon --demo >dbinit.out 2>&1; then
  grep -q 'database created with the demo rows' dbinit.out || fail "quillon-dbinit said: $(cat dbinit.out)"
else
  fail "quillon-dbinit failed: $(cat dbinit.out)"
fi
[ "$(sqlite3 quillon.db 'select count(*) from dw')" = 1 ] || fail "the database has no unit row"
run "$prefix/bin/quillon-dbinit" --connect DSN=Quillon --if-missing >dbinit.out 2>&1 || fail "quillon-dbinit --if-missing failed: $(cat dbinit.out)"
grep -q 'already exists' dbinit.out || fail "quillon-dbinit --if-missing said: $(cat dbinit.out)"
rm -f dbinit.out

# Starts a program under strace, waits until it has opened every file named, then asks it to
# terminate; true when it did all that and ended with exit code 0.
#   start_and_quit NAME TIMEOUT FILE... -- PROGRAM ARGUMENTS...
start_and_quit() {
  local name=$1 timeout=$2 trace=$work/$1.trace
  shift 2
  local wanted=()
  while [ "$1" != -- ]; do wanted+=("$1"); shift; done
  shift
  # The program's own process id: the shell's, which exec hands on.
  # One trace file per process (-ff): each call on one line, never interleaved with another's.
  run strace -ff --seccomp-bpf -qq -e trace=%file -e signal=none -o "$trace" \
    sh -c 'echo $$ >"$0"; exec "$@"' "$work/$name.pid" "$@" >"$work/$name.out" 2>&1 &
  local tracer=$! pid= missing file i
  for ((i = 0; i < timeout * 5; i++)); do
    [ -z "$pid" ] && [ -s "$work/$name.pid" ] && pid=$(cat "$work/$name.pid")
    missing=
    for file in "${wanted[@]}"; do
      grep -qhE "^open(at)?\(.*\"$file\", .*\) = [0-9]+$" "$trace".* 2>/dev/null || { missing=$file; break; }
    done
    [ -z "$missing" ] && break
    kill -0 "$tracer" 2>/dev/null || break
    sleep 0.2
  done
  [ -z "$missing" ] || fail "$name did not open $missing"
  [ -z "$pid" ] || kill -TERM "$pid" 2>/dev/null || true
  local status=0
  for ((i = 0; i < 300; i++)); do
    kill -0 "$tracer" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$tracer" 2>/dev/null; then
    fail "$name did not end after SIGTERM"
    kill -KILL "$pid" 2>/dev/null || true
  fi
  wait "$tracer" || status=$?
  [ "$status" = 0 ] || fail "$name ended with status $status: $(tail -n 20 "$work/$name.out")"
  # Nothing it looked for lies where the build or the sources were.
  local strays
  strays=$(grep -hF -e "\"$build" -e "\"$source" "$trace".* | head -n 5 || true)
  [ -z "$strays" ] || fail "$name looked into the build or source tree: $strays"
}

start_and_quit quillon 180 "$prefix/share/quillon/images/xtdl.bmp" "$prefix/share/quillon/images/bback2.bmp" \
  "$prefix/share/quillon/html/title.html" "$work/data/html/bottom.html" "Quillon.ini" -- \
  env QT_QPA_PLATFORM=offscreen "$prefix/bin/quillon"
grep -q "^quillon: $work/data/Quillon.ini has a \\[Printer\\] section, which is not read" "$work/quillon.out" ||
  fail "quillon did not say that the data folder's [Printer] section is not read: $(head -n 5 "$work/quillon.out")"
if grep -qhF "\"$prefix/share/quillon/html/bottom.html\"" "$work/quillon.trace".*; then
  fail "quillon looked for the delivered bottom page although the data folder has its own"
fi
start_and_quit zixun 120 "$prefix/share/quillon/resource/zixun.bmp" "$prefix/share/quillon/resource/min.bmp" -- \
  env QT_QPA_PLATFORM=offscreen "$prefix/bin/zixun" ""
exit "$failures"
INSIDE

# The test runs as root; anyone else maps themselves to root in a user namespace for the mounts.
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(--map-root-user)
export build source prefix work deb pg_port pg_database
export ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS
inside=0
unshare "${as_root[@]}" --mount --propagation private bash "$work/inside.sh" || inside=$?
failures=$((failures + inside))

# The working data stayed in the data folder: nothing was written into the installation.
written=$(find "$prefix" -newer "$work/installed" -print | head -n 5)
[ -z "$written" ] || fail "the programs wrote into the installation: $written"
[ -f "$work/data/quillon.db" ] || fail "the database is not in the data folder"

if ((failures)); then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "installed programs: all checks passed"
