/*
 * Installs Qt's Turkish base translation from the first of two folders that holds it, and reports
 * whether one was found.
 */
#include "common/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace ruduzav {

bool installQtTranslations(QCoreApplication& app)
{
    const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    const QString folders[] = {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                               QCoreApplication::applicationDirPath() + QStringLiteral("/translations")};
    for (const QString& folder : folders) {
        auto* translator = new QTranslator(&app);
        if (translator->load(turkish, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
            QCoreApplication::installTranslator(translator);
            return true;
        }
        // A translator that failed to load is dropped, so at most one stays installed; it is
        // parented to the app for its lifetime.
        delete translator;
    }
    return false;
}

} // namespace ruduzav
