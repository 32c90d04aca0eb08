// The translation catalogue: the compiled translations of the system's texts, embedded in the
// program, looked up by message id (the Chinese source text). Chinese, the source language,
// needs none; English is the one translation.
#pragma once

#include <QString>
#include <QTranslator>
#include <memory>
#include <string>
#include <string_view>

#include "core/message_text.h"

namespace vellumar::i18n {

enum class Language { kChinese, kEnglish };

// The translation context of every text.
inline constexpr const char* kContext = "vellumar";

// The language a locale name asks for ("en_US.UTF-8", "zh_CN", "C" …): English for an English
// locale, otherwise Chinese, the language of the system's own texts (C and POSIX included).
Language LanguageOfLocale(std::string_view locale);
// The language of the environment's messages locale: the first of LC_ALL, LC_MESSAGES and
// LANG that is set and not empty.
Language LanguageFromEnvironment();
// "zh_CN" or "en", as the settings store a language.
QString LanguageCode(Language language);
Language LanguageFromCode(const QString& code);

// Loads into translator the catalogue of language; false for Chinese (no catalogue) or when
// it cannot be loaded.
bool LoadCatalogue(QTranslator& translator, Language language);

class Catalogue {
 public:
  explicit Catalogue(Language language);
  // The translation of id, or id itself when the catalogue holds none.
  std::string Translate(const std::string& id) const;
  // text in the catalogue's language, its arguments put in.
  std::string Resolve(const MessageText& text) const;

 private:
  std::unique_ptr<QTranslator> translator_;  // none for Chinese
};

}  // namespace vellumar::i18n
