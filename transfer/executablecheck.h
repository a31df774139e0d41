#pragma once

#include <QString>
#include <QtGlobal>

namespace ruduzav::update {

/// The ELF machine and word size a program must have to run here.
struct ElfTarget
{
    quint16 machine = 0; ///< e_machine, for example 62 (x86-64)
    bool wide = true;    ///< 64-bit (ELFCLASS64)
};

/// The target of the running program, known when it was compiled.
ElfTarget hostElfTarget();

/// Why data (a whole file) is not a complete ELF program for target: its headers, program headers, section
/// table and the sections and segments they describe must lie inside the file. Empty when it is one.
QString elfProblem(const uchar* data, qint64 size, const ElfTarget& target);

/// Why data (a whole file) is not a complete 64-bit Windows program for x86-64 (PE32+, an image that is no
/// DLL, a GUI or console subsystem): the headers, the section table and every section's raw data must lie
/// inside the file. Empty when it is one.
QString peProblem(const uchar* data, qint64 size);

/// Why the file at path is not a complete program for this platform and architecture (the reason in Turkish,
/// without a closing mark); empty when it is one.
QString executableProblem(const QString& path);

} // namespace ruduzav::update
