#pragma once

class QCoreApplication;

namespace ruduzav {

/// Installs Qt's own Turkish texts (qtbase_tr: file, print and page setup dialogs, message box buttons
/// "Tamam"/"İptal") for the whole program. Looks in Qt's translations folder, then in "translations" beside
/// the executable (where a Windows installation keeps them). Returns false when no translation was found;
/// the dialogs then stay in English.
bool installQtTranslations(QCoreApplication& app);

} // namespace ruduzav
