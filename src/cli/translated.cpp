/*
 * Resolves texts through one catalogue, built on the first call and kept from then on.
 */
#include "cli/translated.h"

#include "i18n/catalogue.h"

namespace vellumar::cli {

std::string Translated(const MessageText& text) {
  static const i18n::Catalogue catalogue(i18n::LanguageFromEnvironment());
  return catalogue.Resolve(text);
}

}  // namespace vellumar::cli
