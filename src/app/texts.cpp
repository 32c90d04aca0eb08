#include "app/texts.h"

namespace vellumar::app {

bool InstallTranslation(QTranslator& translator, const QLocale& locale) {
  // The translations are built into the program as resources; Chinese needs none.
  if (locale.language() == QLocale::Chinese) return false;
  if (!translator.load(locale, QStringLiteral("vellumar"), QStringLiteral("_"), QStringLiteral(":/i18n"))) return false;
  return QCoreApplication::installTranslator(&translator);
}

}  // namespace vellumar::app
