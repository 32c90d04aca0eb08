// The system's own texts are Chinese and stay the source texts; T gives the translation of the
// loaded translator (English when the language asks for it), or the text itself.
#pragma once

#include <QCoreApplication>
#include <QLocale>
#include <QString>
#include <QTranslator>

#include "core/message_text.h"
#include "i18n/catalogue.h"

namespace vellumar::app {

inline QString T(const char* source) { return QCoreApplication::translate("vellumar", source); }
// An engine's text: its id and the ids among its arguments translated, the arguments put in.
QString T(const MessageText& text);

// Loads into translator the translation that locale asks for and installs it; false when
// there is none (the texts stay Chinese).
bool InstallTranslation(QTranslator& translator, const QLocale& locale);

// The workstation's language: the system's texts and Qt's own (its dialogs' buttons), both
// installed at once, so that every window gets a LanguageChange and shows the new texts.
void SetLanguage(i18n::Language language);
i18n::Language CurrentLanguage();
// The language chosen last (the settings' "language"), else the one the system locale asks for.
i18n::Language StartLanguage();
// Keeps the choice for the next start.
void RememberLanguage(i18n::Language language);

}  // namespace vellumar::app
