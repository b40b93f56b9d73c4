# Set-up shared by scripts/run, scripts/test and scripts/bench: Debian packages, the build.
# Sourced, not run.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${QUILLON_BUILD_DIR:-$ROOT/build}
JOBS=${QUILLON_JOBS:-$(nproc 2>/dev/null || echo 2)}

# What building and testing need, all from Debian's packages.
BUILD_PACKAGES=(
  cmake ninja-build g++ pkg-config
  dpkg-dev file  # the Debian package: cpack -G DEB and dpkg-shlibdeps
  help2man       # the programs' manual pages, from their --help
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n qt6-webengine-dev
  unixodbc unixodbc-dev libsqliteodbc odbc-postgresql sqlite3 libsqlite3-dev libpq-dev
  libqt6sql6-sqlite  # Qt's own SQLite driver: the receipt browser's benchmark reads through it beside the program
  libqt6sql6-psql    # and its PostgreSQL driver, for the same beside the program on PostgreSQL
  libcups2-dev libcrypt-dev
  fonts-noto-cjk fonts-arphic-uming
  libgtest-dev libgmock-dev
  qt6-base-private-dev  # the toolkit's platform classes: the accessibility tests switch a screen reader's presence on
)

# What the test run needs beyond the build: a PostgreSQL server and a print scheduler of its own;
# strace, desktop-file-validate and lintian look at the installed programs and the package, and
# git clones the tree to make the packages of two commits (tests/install); a virtual display with a window manager, and the X tools that read what it
# knows, for the program's own start (tests/program); xdotool and xwd type, click and look at the
# screen as a person would; a session bus with the accessibility bus behind it, for what a screen
# reader hears of the program (tests/program); the screen reader itself, speaking to
# speech-dispatcher (whose dummy output module it carries), for scripts/screen-reader-walk.
TEST_PACKAGES=(postgresql cups-daemon cups-client strace desktop-file-utils lintian git xvfb openbox wmctrl x11-utils
  xdotool x11-apps dbus-daemon at-spi2-core orca speech-dispatcher)

# The fuzz targets under libFuzzer (scripts/fuzz): clang with its sanitizer and fuzzer runtimes.
FUZZ_PACKAGES=(clang libclang-rt-dev)

# How the sanitized builds (scripts/test --sanitize, scripts/fuzz) report: stop at the first
# finding, with a stack; leaks inside the system's own libraries are suppressed by name.
sanitizer_environment() {
  # The web engine's own library frees some of its objects through a base of another size; that
  # check would stop every suite that shows a page, so it is left to the library's makers.
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:new_delete_type_mismatch=0${ASAN_EXTRA:+:$ASAN_EXTRA}"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
  export LSAN_OPTIONS="suppressions=$ROOT/scripts/sanitizer/lsan.supp:print_suppressions=0"
}

say() { printf '%s\n' "$*" >&2; }

# Some delivered pictures have Chinese file names, which cpack (and every other tool that passes
# names through the C library) cannot read under a locale without UTF-8: what a bare machine,
# cron or `env -i` gives. What the scripts run gets a UTF-8 locale when the caller's has none;
# C.UTF-8 is built into Debian's C library.
use_utf8_locale() {
  [ "$(locale charmap 2>/dev/null)" = UTF-8 ] && return 0
  local name
  name=$(locale -a 2>/dev/null | grep -ixE 'c\.utf-?8' | head -n 1 || true)
  [ -n "$name" ] || name=$(locale -a 2>/dev/null | grep -iE '\.utf-?8$' | head -n 1 || true)
  if [ -z "$name" ]; then
    say "No UTF-8 locale on this machine: files with Chinese names cannot be packaged."
    return 0
  fi
  export LC_ALL=$name
}
use_utf8_locale

# Installs the packages that are missing; apt-get runs only when something is.
ensure_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  ((${#missing[@]} == 0)) && return 0
  say "Installing: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { say "Packages missing (${missing[*]}) and no root rights to install them."; exit 1; }
    sudo=(sudo)
  fi
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# Configures $BUILD (extra CMake arguments pass through).
configure() {
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE="${QUILLON_BUILD_TYPE:-RelWithDebInfo}" "$@" >/dev/null
}

# Builds the named targets, or everything.
compile() {
  local targets=()
  (($#)) && targets=(--target "$@")
  cmake --build "$BUILD" -j "$JOBS" "${targets[@]}"
}

# A TCP port on loopback that nothing listens on.
free_port() {
  local p
  for p in $(seq "${1:-55432}" "${2:-55999}"); do
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then
      echo "$p"
      return 0
    fi
  done
  return 1
}

# A throw-away PostgreSQL cluster: initdb into a temporary folder, a free port, fsync off (or as
# the first argument says: "on" for a server that waits for the disk as installed servers do).
# Exports QUILLON_TEST_PG (an ODBC connection string without a database); stop_pg ends every
# cluster started and removes their folders.
pgdirs=()
start_pg() {
  local fsync=${1:-off}
  pgbin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
  [ -x "$pgbin/initdb" ] || { say "PostgreSQL server binaries not found"; return 1; }
  pgdir=$(mktemp -d /tmp/quillon-pg.XXXXXX)
  pgdirs+=("$pgdir")
  as_pg=()
  if [ "$(id -u)" -eq 0 ]; then
    chown postgres "$pgdir"
    as_pg=(runuser -u postgres --)
  fi
  "${as_pg[@]}" "$pgbin/initdb" -D "$pgdir/data" -E UTF8 --locale=C.UTF-8 -A trust -U quillon >/dev/null ||
    { say "initdb failed"; return 1; }
  # A random start, so that two runs on one machine rarely reach for the same port at once; a
  # port another run took between the check and the start is given up for the next free one.
  local port attempt
  for attempt in 1 2 3 4 5; do
    port=$(free_port $((55432 + RANDOM % 400)) 55999) || break
    if "${as_pg[@]}" "$pgbin/pg_ctl" -D "$pgdir/data" -l "$pgdir/server.log" -w \
      -o "-c listen_addresses=127.0.0.1 -p $port -k $pgdir -c fsync=$fsync" start >/dev/null; then
      export QUILLON_TEST_PG="DRIVER={PostgreSQL Unicode};Server=127.0.0.1;Port=$port;UID=quillon"
      return 0
    fi
  done
  say "the test PostgreSQL server did not start: $(tail -n 3 "$pgdir/server.log" 2>/dev/null)"
  return 1
}

stop_pg() {
  local d
  for d in "${pgdirs[@]}"; do
    if [ -d "$d" ]; then
      "${as_pg[@]}" "$pgbin/pg_ctl" -D "$d/data" -m immediate stop >/dev/null 2>&1 || true
      rm -rf "$d"
    fi
  done
  pgdirs=()
  pgdir=
}

# A throw-away print scheduler for the test run: cupsd with its own configuration, spool and log
# folders under a temporary folder, listening only on a socket there (no TCP port, no system file
# or service involved). Its queues are raw (no driver), and their device is a small backend that
# writes each job's bytes to $QUILLON_TEST_CUPS_OUT/<queue>-<job>.prn, so that tests compare what
# a printer would have received:
#   quillon-receipts  the default destination, accepting jobs;
#   quillon-print     accepting jobs;
#   quillon-closed    not accepting jobs (the scheduler refuses them).
# Exports CUPS_SERVER (every CUPS client of the run talks to it), QUILLON_TEST_CUPS (the same)
# and QUILLON_TEST_CUPS_OUT. stop_cups ends it and removes the folder.
start_cups() {
  local cupsd lpadmin
  cupsd=$(command -v cupsd || echo /usr/sbin/cupsd)
  lpadmin=$(command -v lpadmin || echo /usr/sbin/lpadmin)
  if [ ! -x "$cupsd" ] || [ ! -x "$lpadmin" ]; then
    say "cupsd or lpadmin not found"
    return 1
  fi
  cupsdir=$(mktemp -d /tmp/quillon-cups.XXXXXX)
  [ -n "$cupsdir" ] && [ -d "$cupsdir" ] || return 1
  chmod 755 "$cupsdir"
  mkdir -p "$cupsdir"/{etc,spool,cache,state,tmp,log,out,bin/backend}
  # Filters and backends run as an unprivileged user; for a run as root that is lp.
  local user group
  user=$(id -un)
  group=$(id -gn)
  if [ "$(id -u)" -eq 0 ]; then
    user=lp
    group=lp
    chown lp:lp "$cupsdir/spool" "$cupsdir/cache" "$cupsdir/tmp" "$cupsdir/out"
  fi
  # The scheduler finds its helpers under ServerBin: the system's, and the capture backend.
  local d
  for d in /usr/lib/cups/*; do
    [ "$(basename "$d")" = backend ] || ln -s "$d" "$cupsdir/bin/"
  done
  cat >"$cupsdir/bin/backend/capture" <<'BACKEND'
#!/bin/sh
# Device of the test queues: the job's bytes, untouched, into <folder>/<queue>-<job>.prn.
[ $# -eq 0 ] && { echo 'direct capture "Unknown" "Quillon test capture"'; exit 0; }
umask 022
out="${DEVICE_URI#capture:}/${PRINTER}-$1.prn"
if [ -n "$6" ]; then cat -- "$6"; else cat; fi >"$out.part" || exit 1
mv -f -- "$out.part" "$out"
BACKEND
  chmod 755 "$cupsdir/bin/backend/capture"
  cat >"$cupsdir/etc/cups-files.conf" <<CONF
ServerRoot $cupsdir/etc
ServerBin $cupsdir/bin
RequestRoot $cupsdir/spool
CacheDir $cupsdir/cache
StateDir $cupsdir/state
TempDir $cupsdir/tmp
ErrorLog $cupsdir/log/error_log
AccessLog $cupsdir/log/access_log
PageLog $cupsdir/log/page_log
Printcap $cupsdir/etc/printcap
ServerKeychain $cupsdir/ssl
CreateSelfSignedCerts no
User $user
Group $group
SystemGroup $(id -gn)
CONF
  cat >"$cupsdir/etc/cupsd.conf" <<CONF
LogLevel info
Listen $cupsdir/cups.sock
Browsing No
WebInterface No
DefaultAuthType None
PreserveJobHistory Yes
MaxJobs 0
<Policy default>
  JobPrivateAccess all
  JobPrivateValues none
  SubscriptionPrivateAccess all
  SubscriptionPrivateValues none
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
  "$cupsd" -f -c "$cupsdir/etc/cupsd.conf" -s "$cupsdir/etc/cups-files.conf" >"$cupsdir/log/cupsd.out" 2>&1 &
  cupspid=$!
  export CUPS_SERVER=$cupsdir/cups.sock
  local i
  for i in $(seq 50); do
    [ -S "$CUPS_SERVER" ] && break
    kill -0 "$cupspid" 2>/dev/null || break
    sleep 0.1
  done
  if [ ! -S "$CUPS_SERVER" ]; then
    say "The print scheduler did not start:"
    cat "$cupsdir/log/cupsd.out" "$cupsdir/log/error_log" >&2 2>/dev/null || true
    return 1
  fi
  if ! { "$lpadmin" -p quillon-receipts -E -v "capture:$cupsdir/out" &&
    "$lpadmin" -p quillon-print -E -v "capture:$cupsdir/out" &&
    "$lpadmin" -p quillon-closed -v "capture:$cupsdir/out" &&
    "$lpadmin" -d quillon-receipts; }; then
    say "The print scheduler refused the test queues:"
    cat "$cupsdir/log/error_log" >&2 2>/dev/null || true
    return 1
  fi
  export QUILLON_TEST_CUPS=$CUPS_SERVER
  export QUILLON_TEST_CUPS_OUT=$cupsdir/out
}

stop_cups() {
  if [ -n "${cupspid:-}" ]; then
    kill "$cupspid" 2>/dev/null || true
    wait "$cupspid" 2>/dev/null || true
  fi
  if [ -n "${cupsdir:-}" ] && [ -d "$cupsdir" ]; then
    rm -rf "$cupsdir"
  fi
  cupspid=
  cupsdir=
}
