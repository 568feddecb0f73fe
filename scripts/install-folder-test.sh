#!/usr/bin/env bash
# install-folder-test.sh BUILD INSTALL
#
# The install folder target alone (what the README's recipes build) makes an
# install whose game patcher can run: the target's own step, pointed at a
# scratch folder instead of INSTALL, leaves the sample data and the patcher's
# enciphered configuration (config/Updater.bcc) there. Only that last step
# runs: the build has made what it copies. Needs a Ninja build folder.
set -euo pipefail
build=$1
install=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/install-folder-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

step=$(ninja -C "$build" -t commands install_folder | tail -n 1)
case $step in
*"$install"*) ;;
*)
  echo "the install folder's last step does not write $install: $step"
  exit 1
  ;;
esac
bash -e -c "${step//$install/$scratch}"

bad=0
for file in config/keys.cfg lobby/config/client.cfg config/Updater.bcc; do
  if [ -s "$scratch/$file" ]; then
    echo "ok    $file"
  else
    echo "FAIL  the install folder target leaves no $file"
    bad=1
  fi
done
if [ -s "$scratch/config/Updater.bcc" ] && ! cmp -s "$scratch/config/Updater.bcc" "$install/config/Updater.bcc"; then
  echo "FAIL  config/Updater.bcc differs from the build's install"
  bad=1
fi
exit $bad
