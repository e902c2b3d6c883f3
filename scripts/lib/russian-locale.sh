#!/usr/bin/env bash
# The Russian tests run the programs in ru_RU.UTF-8 where that locale exists
# (and in C.UTF-8 with LANGUAGE=ru in any case): generates it from the
# locales package where it is missing (scripts/setup runs it for the tests).
set -euo pipefail
if locale -a 2>/dev/null | grep -qix 'ru_RU.utf-\?8'; then exit 0; fi
if [ ! -f /etc/locale.gen ] || ! command -v locale-gen >/dev/null; then
  echo "setup: no locale-gen (package locales): the Russian tests run with LANGUAGE=ru only" >&2
  exit 0
fi
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "setup: generating the locale ru_RU.UTF-8"
$sudo sed -i 's/^# *\(ru_RU\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
grep -qx 'ru_RU.UTF-8 UTF-8' /etc/locale.gen || echo 'ru_RU.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
$sudo locale-gen
