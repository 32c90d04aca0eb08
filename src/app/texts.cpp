#include "app/texts.h"

namespace vellumar::app {

QString T(const MessageText& text) {
  return QString::fromStdString(text.Resolve([](const std::string& id) { return T(id.c_str()).toStdString(); }));
}

bool InstallTranslation(QTranslator& translator, const QLocale& locale) {
  // The translations are built into the program as resources; Chinese needs none.
  if (locale.language() == QLocale::Chinese) return false;
  if (!translator.load(locale, QStringLiteral("vellumar"), QStringLiteral("_"), QStringLiteral(":/i18n"))) return false;
  return QCoreApplication::installTranslator(&translator);
}

}  // namespace vellumar::app
