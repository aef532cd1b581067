// Files being written when a signal ends the process.
#pragma once

#pragma GCC visibility push(default)

namespace Vevoror::Chart::ZARazi::Platform {

// A save writes into a file without a name until it is complete, so that no signal leaves a
// partial file behind. Where the file system has no such files the save writes a named one
// beside the target, which SIGTERM and SIGINT remove before the process ends as the signal ends
// it, wherever their action is the default one. A host that has set its own action for them
// and wants the same calls this: from then on both remove the named partial files first and
// then end the process as they do by default. A signal ignored (as a shell starts a command in
// the background) stays ignored.
void RemovePartialFilesOnSignals();

}  // namespace Vevoror::Chart::ZARazi::Platform

#pragma GCC visibility pop
