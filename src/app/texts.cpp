#include "app/texts.h"

#include <QLibraryInfo>
#include <QSettings>

namespace vellumar::app {
namespace {

struct Translators {
  QTranslator system;  // the system's own texts
  QTranslator qt;      // Qt's dialogs and buttons
  i18n::Language language = i18n::Language::kChinese;
};

Translators& Installed() {
  static Translators translators;
  return translators;
}

QSettings Settings() { return QSettings(QStringLiteral("Vellumar"), QStringLiteral("vellumar-gui")); }

}  // namespace

QString T(const MessageText& text) {
  return QString::fromStdString(text.Resolve([](const std::string& id) { return T(id.c_str()).toStdString(); }));
}

bool InstallTranslation(QTranslator& translator, const QLocale& locale) {
  // The translations are built into the program as resources; Chinese needs none.
  const i18n::Language language = i18n::LanguageOfLocale(locale.name().toStdString());
  if (!i18n::LoadCatalogue(translator, language)) return false;
  return QCoreApplication::installTranslator(&translator);
}

void SetLanguage(i18n::Language language) {
  Translators& t = Installed();
  QCoreApplication::removeTranslator(&t.system);
  QCoreApplication::removeTranslator(&t.qt);
  t.language = language;
  if (i18n::LoadCatalogue(t.system, language)) QCoreApplication::installTranslator(&t.system);
  // Qt's texts are English; Chinese takes Qt's own translation where it is installed.
  const QString qtDir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  if (language == i18n::Language::kChinese && t.qt.load(QStringLiteral("qtbase_zh_CN"), qtDir))
    QCoreApplication::installTranslator(&t.qt);
  // Every window shows the new texts before this returns.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
}

i18n::Language CurrentLanguage() { return Installed().language; }

i18n::Language StartLanguage() {
  const QString stored = Settings().value(QStringLiteral("language")).toString();
  if (!stored.isEmpty()) return i18n::LanguageFromCode(stored);
  return i18n::LanguageOfLocale(QLocale::system().name().toStdString());
}

void RememberLanguage(i18n::Language language) {
  Settings().setValue(QStringLiteral("language"), i18n::LanguageCode(language));
}

}  // namespace vellumar::app
