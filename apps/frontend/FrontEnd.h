// The commands' front ends. zarazi-render, zarazi-viewer and zarazi-serve are each a small
// program that answers --help, --version and --list itself, with no renderer, GL, font or
// imaging library loaded, and runs the full command for every other command line. The full
// commands lie in ZARAZI_PROGRAM_DIR, relative to the front end's own folder, under the same
// names; their worker processes run them again directly (/proc/self/exe).
//
// The front ends use the C library only, so that they start in about a millisecond.
#pragma once

#include <initializer_list>

namespace ZARaziFrontEnd {

// True when there is at least one argument and every argument is one of the options.
bool OnlyOptions(int argc, char** argv, std::initializer_list<const char*> options);

// The first argument that is one of the options, or null.
const char* FirstOf(int argc, char** argv, std::initializer_list<const char*> options);

// Replaces this process by the full command NAME with the same arguments; returns (with a
// message on standard error) only when that cannot be started, and then gives exit code 1.
int RunProgram(const char* name, char** argv);

}  // namespace ZARaziFrontEnd
