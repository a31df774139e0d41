#pragma once

#include "common/error.h"

#include <QString>

namespace ruduzav {

class FtpError;

namespace update {

struct UpdateServer;

/// The steps of an update, as the user is told which one failed.
enum class UpdateStep {
    Connect,  ///< reaching and logging on to the update server
    Find,     ///< finding the update's folder and file on the server
    Download, ///< the transfer of the file
    Write,    ///< writing the file into the program's folder
    Check,    ///< checking that the file is a complete, (signed) program for this computer
    Swap,     ///< putting the new program in place of the old one
    Start,    ///< the new program proving that it starts, and starting it
};

/// What became of the old program when an update failed.
enum class OldProgram {
    InPlace,  ///< it was never touched
    PutBack,  ///< the new one was installed, failed, and the old one was put back
    SetAside, ///< it could not be put back: it waits under the aside name
};

/// A failed update: says in Turkish which step failed, why, and where the old program is.
class UpdateFailure : public Error
{
public:
    UpdateFailure(UpdateStep step, const QString& reason, OldProgram old = OldProgram::InPlace,
                  const QString& asideName = {});

    UpdateStep step() const { return m_step; }
    OldProgram oldProgram() const { return m_old; }

    /// The step's name in the message, for example "indirme".
    static QString stepName(UpdateStep step);

private:
    UpdateStep m_step;
    OldProgram m_old;
};

/// The step of a failed fetch from the update server and its reason in Turkish (the server's own reply kept
/// in parentheses where it says more). remoteFile is the file asked for.
UpdateFailure fetchFailure(const FtpError& error, const UpdateServer& server, const QString& remoteFile);
/// The reason a local write failed (the system's error number where there is one, else its text, which may
/// be in any language), in Turkish, with the folder.
UpdateFailure writeFailure(const QString& systemText, const QString& folder, int systemError = 0);

} // namespace update
} // namespace ruduzav
