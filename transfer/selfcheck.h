#pragma once

// Plain C++ without Qt: the update tests' small stand-in programs answer with the same code.

namespace ruduzav::update {

/// The argument that asks a freshly installed program to prove that it starts: followed by "=" and a token.
inline constexpr const char SelfCheckArgument[] = "--guncelleme-denetimi";
/// What the program writes to its standard output in answer, followed by a blank and the token.
inline constexpr const char SelfCheckAnswer[] = "RUduzav calisiyor";

/// When the arguments ask for the self-check, writes the answer line and returns the exit code (0 once the
/// answer is written); otherwise returns -1 and does nothing. Needs no display, database or event loop, so
/// a program calls it first thing in main().
int answerSelfCheck(int argc, char** argv);

} // namespace ruduzav::update
