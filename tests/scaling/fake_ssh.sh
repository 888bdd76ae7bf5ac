#!/bin/sh
# Stands in for ssh, so that GNU parallel's recipes for several machines
# run here: `fake_ssh.sh HOST [--] COMMAND...` runs COMMAND with sh in
# $FAKE_SSH_HOSTS/HOST, that host's home. A host sees only the files sent
# to it; like ssh, the words of COMMAND are joined with spaces and handed
# to the shell, and standard input and output are passed through.
# As sshd does, the command starts with HOME at the host's home and SHELL
# the user's login shell, whatever the caller's environment has: GNU
# parallel's remote side runs each job with $SHELL.
set -eu
case $1 in
-*) echo "fake_ssh.sh: no options are taken, got $1" >&2; exit 255 ;;
esac
home=$FAKE_SSH_HOSTS/$1
shift
[ "${1-}" != "--" ] || shift
mkdir -p "$home"
cd "$home"
HOME=$home
SHELL=$(getent passwd "$(id -u)" | cut -d: -f7)
export HOME SHELL="${SHELL:-/bin/sh}"
exec sh -c "$*"
