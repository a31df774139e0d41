#pragma once

#include "transfer/updatefailure.h"
#include "transfer/updatesignature.h"

#include <QByteArray>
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
    /// The maker's Ed25519 public key; when set, only a program whose signature (the base name + ".sig" beside
    /// it on the server) verifies with it is installed.
    QByteArray publicKey = makerPublicKey();
};

/// The files of one update, all in the executable's folder (absolute paths).
struct UpdatePaths
{
    QString folder;        ///< the executable's folder
    QString executable;    ///< the running executable
    QString exeName;       ///< its file name without folder: also the name on the update server
    QString download;      ///< the executable's path with its extension replaced by ".BAK"
    QString aside;         ///< "RUduzav.TMP": where the running executable is moved during the swap
    QString signatureName; ///< the signature's name on the server: the base name + ".sig"
    QString signature;     ///< where the signature is downloaded to, in the folder
};

/// The update files that belong to the executable at executablePath.
UpdatePaths updatePaths(const QString& executablePath);

/// One file operation of the swap.
struct SwapStep
{
    enum class Action {
        Remove,          ///< delete source; must succeed
        Rename,          ///< rename source to target (target must not exist); must succeed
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
    QString refusal; ///< why the download is not fit to install (Turkish, no closing mark); then no steps
    UpdateStep refusalStep = UpdateStep::Check; ///< the step the refusal belongs to
    QList<SwapStep> steps;
};

/// Decides the swap: only a complete, non-empty download is installed. Pure: reads nothing on disk. The swap
/// renames the running program aside (Windows cannot overwrite a running program but can rename it) and
/// the download to the program's name; the aside file stays until the new program has proved it starts.
SwapPlan planSwap(const UpdatePaths& paths, const DownloadFacts& facts);

/// The facts of the folder as they are now.
DownloadFacts inspectDownload(const UpdatePaths& paths, qint64 reportedSize);

/// Runs the plan's steps in order. When a required step fails, the executable is put back as it was and an
/// UpdateFailure (step Swap) says what failed. Throws it for a plan with a refusal without touching anything.
void runSwap(const SwapPlan& plan, const UpdatePaths& paths);

/// Seconds the new program has to answer the self-check.
constexpr int DefaultConfirmSeconds = 8;

/// Starts executable with the self-check argument and waits up to timeoutMs for its answer (the event loop
/// runs meanwhile, user input excluded). Empty when it answered; otherwise the reason in Turkish (without a
/// closing mark). A program that does not end in time is killed.
QString confirmStarts(const QString& executable, int timeoutMs);

/// Puts the old program (at paths.aside) back under the executable's name, removing what stands there.
bool rollBack(const UpdatePaths& paths);

/// The whole installation of a checked download: runSwap, then confirmStarts on the new program; when it
/// does not confirm, rollBack and UpdateFailure (step Start). Afterwards the aside file is removed where
/// the system allows it (not while the old program runs from it on Windows: the next start removes it).
void install(const SwapPlan& plan, const UpdatePaths& paths, int confirmTimeoutMs = DefaultConfirmSeconds * 1000);

/// Why the download at paths.download must not be installed (not a complete program for this computer, or
/// a signature that does not verify against key); empty when it may be. Reads the downloaded files.
QString downloadProblem(const UpdatePaths& paths, const QByteArray& key);

/// Clears what an earlier broken update left ("RUduzav.TMP", the download, the signature) and makes sure
/// the folder takes new files. Throws UpdateFailure when that is not possible; nothing else is touched.
void prepareFolder(const UpdatePaths& paths);

/// Removes the download and the signature, if they are there.
void removeDownload(const UpdatePaths& paths);

/// Removes the program the last update set aside in folder; on Windows it may still run for a moment after
/// the new program has started, so a failed removal is tried again for a few seconds (needs an event loop).
void removeAsideSoon(const QString& folder);

} // namespace ruduzav::update
