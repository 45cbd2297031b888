#!/bin/sh
# Runs "$@" with KESTRUNE_SMALL_TMPFS naming a fresh 64 KiB tmpfs that only it can see: a
# private mount namespace, so nothing is left mounted when it ends. Exit 77 (skipped) when
# this process may not mount.
unshare --mount true 2>/dev/null || { echo "skipped: cannot make a private mount namespace (needs root)"; exit 77; }
exec unshare --mount sh -c '
  mount --make-rprivate / &&
  dir=$(mktemp -d) &&
  mount -t tmpfs -o size=64k,mode=0700 kestrune-test "$dir" || exit 77
  KESTRUNE_SMALL_TMPFS=$dir "$@"
' on_small_tmpfs "$@"
