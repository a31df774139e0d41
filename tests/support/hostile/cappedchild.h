#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace ruduzav::test {

/// How a child process ended.
struct ChildOutcome
{
    bool started = false;
    bool finished = false; // false: killed at the time limit
    int exitCode = -1;
    bool crashed = false;
    QByteArray output;
    QByteArray errors;
    qint64 elapsedMs = 0;
};

/// Runs program with arguments in a child process whose address space is capped at addressSpaceBytes
/// (Linux: RLIMIT_AS, set between fork and exec; elsewhere, and in sanitizer builds that reserve huge
/// shadow memory, without a cap) and kills it after timeoutMs.
ChildOutcome runCapped(const QString& program, const QStringList& arguments, qint64 addressSpaceBytes, int timeoutMs);

/// True when runCapped() really applies the cap here.
bool addressSpaceCapApplies();

} // namespace ruduzav::test
