#pragma once

#include <QList>
#include <QString>

namespace ruduzav::update {

/// Where the newest executable is published. The defaults are the maker's server; tests point it elsewhere.
struct UpdateServer
{
    QString host = QStringLiteral("guncelleme.tuvra.com.tr");
    int port = 21;
    QString user = QStringLiteral("ruduzavguncel");
    QString password = QStringLiteral("Qh3072");
    QString folder = QStringLiteral("/www/indir/arsiv/");
};

/// The files of one update, all in the executable's folder (absolute paths).
struct UpdatePaths
{
    QString folder;     ///< the executable's folder
    QString executable; ///< the running executable
    QString exeName;    ///< its file name without folder: also the name on the update server
    QString download;   ///< the executable's path with its extension replaced by ".BAK"
    QString aside;      ///< "RUduzav.TMP": where the running executable is moved during the swap
};

/// The update files that belong to the executable at executablePath.
UpdatePaths updatePaths(const QString& executablePath);

/// One file operation of the swap.
struct SwapStep
{
    enum class Action {
        Remove,          ///< delete source; must succeed
        Rename,          ///< rename source to target (target must not exist); must succeed
        Copy,            ///< copy source to target (target must not exist); must succeed
        CopyPermissions, ///< give target the permissions of source; must succeed
        TryRemove,       ///< delete source if possible; the result does not matter
    };

    Action action = Action::TryRemove;
    QString source;
    QString target;

    bool operator==(const SwapStep& other) const
    {
        return action == other.action && source == other.source && target == other.target;
    }
};

/// What the folder held once the download had ended.
struct DownloadFacts
{
    bool downloadExists = false;
    qint64 downloadSize = 0;
    qint64 reportedSize = -1; ///< size the server gave for the file, -1 when it gave none
    bool asideExists = false; ///< a "RUduzav.TMP" is (still) there
};

/// Either the steps that put the download in place of the executable, or why it must not be done.
struct SwapPlan
{
    QString refusal; ///< the program's message when the download is not fit to install; then no steps
    QList<SwapStep> steps;
};

/// Decides the swap: only a complete, non-empty download is installed. Pure: reads nothing on disk.
SwapPlan planSwap(const UpdatePaths& paths, const DownloadFacts& facts);

/// The facts of the folder as they are now.
DownloadFacts inspectDownload(const UpdatePaths& paths, qint64 reportedSize);

/// Runs the plan's steps in order. When a required step fails, the executable is put back as it was and an
/// Error says what failed. Throws Error for a plan with a refusal without touching anything.
void runSwap(const SwapPlan& plan, const UpdatePaths& paths);

/// Clears what an earlier broken update left ("RUduzav.TMP", the download) and makes sure the folder takes
/// new files. Throws Error when that is not possible; nothing else is touched.
void prepareFolder(const UpdatePaths& paths);

} // namespace ruduzav::update
