#include "i18n/catalogue.h"

#include <cstdlib>

namespace vellumar::i18n {

Language LanguageOfLocale(std::string_view locale) {
  const bool english = locale.substr(0, 2) == "en" && (locale.size() == 2 || locale[2] == '_' || locale[2] == '.' ||
                                                       locale[2] == '@' || locale[2] == '-');
  return english ? Language::kEnglish : Language::kChinese;
}

Language LanguageFromEnvironment() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return LanguageOfLocale(value);
  }
  return Language::kChinese;
}

QString LanguageCode(Language language) {
  return language == Language::kEnglish ? QStringLiteral("en") : QStringLiteral("zh_CN");
}

Language LanguageFromCode(const QString& code) {
  return LanguageOfLocale(code.toStdString());
}

bool LoadCatalogue(QTranslator& translator, Language language) {
  if (language == Language::kChinese) return false;
  return translator.load(QStringLiteral(":/i18n/vellumar_en.qm"));
}

Catalogue::Catalogue(Language language) {
  auto translator = std::make_unique<QTranslator>();
  if (LoadCatalogue(*translator, language)) translator_ = std::move(translator);
}

std::string Catalogue::Translate(const std::string& id) const {
  if (!translator_ || id.empty()) return id;
  const QString translated = translator_->translate(kContext, id.c_str());
  return translated.isEmpty() ? id : translated.toStdString();
}

std::string Catalogue::Resolve(const MessageText& text) const {
  return text.Resolve([this](const std::string& id) { return Translate(id); });
}

}  // namespace vellumar::i18n
