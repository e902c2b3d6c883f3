// The programs speak the user's language: their messages are English in the
// source and looked up in gettext's catalogues of the "newyear-show" domain.
#pragma once

#include <libintl.h>

#include <boost/format.hpp>
#include <string>

namespace newyear {

inline constexpr const char* kTextDomain = "newyear-show";

// Takes the language from the environment (LANGUAGE, LC_ALL, LC_MESSAGES,
// LANG) and finds the catalogues from the program's own place, so that a
// build tree and an installed tree each read their own. Numbers keep the C
// locale's spelling. Called first thing in main.
void StartTranslations();

// Where the catalogues of a program at `program` (its real path) lie: the
// installed layout's locale folder relative to its bin folder.
std::string CatalogueFolder(const std::string& program);

// The message in the user's language, or `msgid` itself. Inline, as the
// rest of this header: a module the program loads translates through the
// program's catalogues without linking this library.
inline std::string Translate(const char* msgid) {
  if (*msgid == '\0') return "";  // "" would look up the catalogue's header
  return dgettext(kTextDomain, msgid);
}

// The translated message with %1%, %2%... filled in (Boost.Format), each
// value as it is streamed. A translation that names fewer or more values
// than given still prints (msgfmt --check-format rejects such catalogues).
template <typename... Values>
std::string Translate(const char* msgid, const Values&... values) {
  boost::format format(Translate(msgid));
  format.exceptions(boost::io::no_error_bits);
  (format % ... % values);
  return format.str();
}

// The translation of `singular` or `plural`, as the catalogue's plural rule
// chooses for `count`, with %1%, %2%... filled in as Translate does.
inline std::string TranslatePluralText(const char* singular, const char* plural, unsigned long count) {
  return dngettext(kTextDomain, singular, plural, count);
}
template <typename... Values>
std::string TranslatePlural(const char* singular, const char* plural, unsigned long count, const Values&... values) {
  boost::format format(TranslatePluralText(singular, plural, count));
  format.exceptions(boost::io::no_error_bits);
  (format % ... % values);
  return format.str();
}

// The reason every program gives when an allocation failed, with the
// library's own words in brackets when it gave some.
inline std::string NotEnoughMemory() { return Translate("not enough memory"); }
inline std::string NotEnoughMemory(const std::string& cause) { return Translate("not enough memory (%1%)", cause); }

// Marks a message for the catalogue where it is written (a table, a
// constant) when it is translated where it is used.
constexpr const char* ForTranslation(const char* msgid) { return msgid; }

}  // namespace newyear
