// The system's own texts are Chinese and stay the source texts; T gives the translation of the
// loaded translator (English when the locale asks for it), or the text itself.
#pragma once

#include <QCoreApplication>
#include <QLocale>
#include <QString>
#include <QTranslator>

#include "core/message_text.h"

namespace vellumar::app {

inline QString T(const char* source) { return QCoreApplication::translate("vellumar", source); }
// An engine's text: its id and the ids among its arguments translated, the arguments put in.
QString T(const MessageText& text);

// Loads into translator the translation that locale asks for and installs it; false when
// there is none (the texts stay Chinese).
bool InstallTranslation(QTranslator& translator, const QLocale& locale);

}  // namespace vellumar::app
