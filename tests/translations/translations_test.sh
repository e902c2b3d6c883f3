#!/usr/bin/env bash
# The programs in Russian. Usage: translations_test.sh CASE SOURCE_DIR BUILD_DIR
#   complete  every message of the sources and every paragraph of the man
#             pages has its Russian translation (none missing, none fuzzy)
#   programs  the built programs, run through a link from another folder,
#             give Russian help (CLI11's own words included, the columns in
#             line) and Russian usage errors, with LC_ALL=ru_RU.UTF-8 where
#             that locale is installed and with LANGUAGE=ru in C.UTF-8
#   pages     the translated man pages are Russian and render without a
#             warning
set -euo pipefail
export LC_ALL=C.UTF-8  # bash counts characters; each program gets its own locale

case_name="${1:?usage: translations_test.sh CASE SOURCE_DIR BUILD_DIR}"
source_dir="$(realpath "${2:?}")"
build="$(realpath "${3:?}")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL ($case_name): $*" >&2
  exit 1
}

# "N translated messages." and nothing fuzzy or untranslated, for PO.
check_complete() {
  local po="$1" statistics
  statistics="$(msgfmt --check --statistics --output-file=/dev/null "$po" 2>&1)" || fail "$po: $statistics"
  case "$statistics" in
    *fuzzy* | *untranslated*) fail "$po is not translated throughout: $statistics" ;;
  esac
}

check_catalogues() {
  bash "$source_dir/scripts/translations.d/extract.sh" "$work/messages.pot"
  cp "$source_dir/po/ru.po" "$work/ru.po"
  msgmerge --quiet --update --backup=none "$work/ru.po" "$work/messages.pot"
  check_complete "$work/ru.po"
  # The committed template is the sources' (its entries, not its dates).
  msgcmp --use-untranslated "$source_dir/po/newyear-show.pot" "$work/messages.pot" 2>"$work/msgcmp" ||
    fail "po/newyear-show.pot is behind the sources (scripts/update-translations): $(cat "$work/msgcmp")"

  cp "$source_dir/po/man/ru.po" "$work/man-ru.po"
  (cd "$source_dir" && po4a-updatepo --format man --option groff_code=verbatim --master-charset UTF-8 \
    --master data/man/newyear-show.6 --master data/man/newyear-render.1 --po "$work/man-ru.po") >"$work/po4a" 2>&1 ||
    fail "po4a-updatepo: $(cat "$work/po4a")"
  check_complete "$work/man-ru.po"
}

# The environments that ask for Russian.
russian_environments() {
  if locale -a 2>/dev/null | grep -qix 'ru_RU.utf-\?8'; then echo "LANGUAGE= LC_ALL=ru_RU.UTF-8"; fi
  echo "LANGUAGE=ru LC_ALL=C.UTF-8"
}

# Every option line of a help text's options puts its description at column
# 31 (characters, not bytes), on the same line or indented on the next.
check_columns() {
  local help="$1" line gap='^(  -[^ ]+( [^ ]+)*)( {2,})([^ ].*)$' options=false
  while IFS= read -r line; do
    if [ "$line" = "Параметры:" ]; then
      options=true
    elif [ -z "$line" ]; then
      options=false
    elif ! $options; then
      continue
    elif [[ "$line" =~ $gap ]]; then
      [ "$((${#BASH_REMATCH[1]} + ${#BASH_REMATCH[3]}))" -eq 30 ] || fail "a help line out of column: '$line'"
    elif [[ "$line" == "                              "* ]]; then
      [ "${line:30:1}" != " " ] || fail "a help line out of column: '$line'"
    fi
  done <<<"$help"
}

check_programs() {
  mkdir "$work/elsewhere" "$work/links"
  ln -s "$build/bin/newyear-show" "$work/links/newyear-show"
  ln -s "$build/bin/newyear-render" "$work/links/newyear-render"
  # program | arguments | the error line: our own refusals, and CLI11's of each
  # kind (unknown, excluded, missing value, given twice, unreadable) in our words
  local errors=(
    "newyear-render|--frames 0x1|newyear-render: --frames: «0x1» — не целое число (допустимы только десятичные цифры) (см. --help)"
    "newyear-render|--gif g.gif --aspect --no-aspect|newyear-render: --aspect нельзя указывать вместе с --no-aspect (см. --help)"
    "newyear-render|--year|newyear-render: --year: не указано значение (ГГГГ|next) (см. --help)"
    "newyear-render|--frames 1 --frames 2|newyear-render: --frames: указан несколько раз (2), а принимает одно значение (см. --help)"
    "newyear-render|--gif g.gif --year 20|newyear-render: --year: год — это четыре цифры от 1000 до 9999 или «next», а не «20» (см. --help)"
    "newyear-show|--fullscreen=maybe|newyear-show: --fullscreen: не удаётся разобрать «maybe» (см. --help)"
    "newyear-show|--window-id 0|newyear-show: --window-id: «0» — не идентификатор окна (нужно десятичное или шестнадцатеричное число с 0x) (см. --help)"
    "newyear-show|--fullscreen --root|newyear-show: --fullscreen — для собственного окна шоу, не вместе с --root или --window-id (см. --help)"
    "newyear-show|--fullscreen --unknown|newyear-show: неизвестный параметр или лишний аргумент: --unknown (см. --help)"
  )
  local environment entry program args expected status help
  while IFS= read -r environment; do
    for program in newyear-show newyear-render; do
      status=0
      help="$(cd "$work/elsewhere" && env $environment "$work/links/$program" --help)" || status=$?
      [ "$status" -eq 0 ] || fail "$environment $program --help: status $status"
      for words in "Использование: $program [ПАРАМЕТРЫ]" "Параметры:" "Показать эту справку и выйти" \
        "Показать версию и выйти"; do
        grep -qF -- "$words" <<<"$help" || fail "$environment $program --help lacks '$words': $help"
      done
      for words in "Usage:" "Options:" "Print this help" "Print the version"; do
        if grep -qF -- "$words" <<<"$help"; then fail "$environment $program --help still says '$words'"; fi
      done
      check_columns "$help"
    done
    for entry in "${errors[@]}"; do
      IFS='|' read -r program args expected <<<"$entry"
      status=0
      # shellcheck disable=SC2086
      (cd "$work/elsewhere" && env $environment "$work/links/$program" $args >"$work/out" 2>"$work/err") || status=$?
      [ "$status" -eq 2 ] || fail "$environment $program $args: status $status, not 2"
      [ "$(cat "$work/err")" = "$expected" ] || fail "$environment $program $args said '$(cat "$work/err")', not '$expected'"
      [ ! -s "$work/out" ] || fail "$environment $program $args wrote to standard output"
    done
  done < <(russian_environments)
}

check_pages() {
  local page
  for page in newyear-show.6 newyear-render.1; do
    local file="$build/data/man/ru/$page"
    [ -f "$file" ] || fail "no Russian $page in the build tree"
    groff -k -man -ww -z -Tutf8 "$file" 2>"$work/warnings" || fail "$page: groff failed: $(cat "$work/warnings")"
    [ ! -s "$work/warnings" ] || fail "$page: groff warns: $(cat "$work/warnings")"
    groff -k -man -Tutf8 -P-cbou "$file" 2>/dev/null >"$work/page.text"
    for section in "ИМЯ" "ОБЗОР" "ОПИСАНИЕ" "ПАРАМЕТРЫ" "КОД ЗАВЕРШЕНИЯ" "СМОТРИТЕ ТАКЖЕ"; do
      grep -qx "$section" "$work/page.text" || fail "the Russian $page has no $section section"
    done
  done
}

case "$case_name" in
  complete) check_catalogues ;;
  programs) check_programs ;;
  pages) check_pages ;;
  *) fail "unknown case" ;;
esac
echo "PASS ($case_name)"
