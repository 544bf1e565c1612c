#pragma once
// The parameter commands without windows, for service benches and scripts:
//   kivo-assistant --port NAME --backup FILE
//   kivo-assistant --port NAME --restore FILE [--yes]
//   kivo-assistant --port NAME --compare FILE
//   kivo-assistant --port NAME --record FILE --seconds N
// They identify the gimbal on the port as the scan does, talk to it through
// the same device session as the console, print one line per step and need
// no display. Without --yes a restore prints the differences and writes
// nothing.
//
// Exit codes (also in --help, the man page and the README):
//   0  done; for --compare and --restore: no differences, or all written
//   1  failed: the device went away or stopped answering, or FILE could not
//      be written (what arrived of a recording is kept)
//   2  wrong usage
//   3  no gimbal on the port, or the file is of another model
//   4  differences found (--compare, --restore without --yes): nothing written
//   5  the file was refused: not a backup, damaged, incomplete or newer
//   6  --restore --yes: the device did not take some fields (listed)

namespace kivo {

enum HeadlessExit {
    ExitDone = 0,
    ExitFailed = 1,
    ExitUsage = 2,
    ExitNoDevice = 3,
    ExitDifferences = 4,
    ExitRefusedFile = 5,
    ExitNotTaken = 6,
};

// True when the arguments ask for one of these commands.
bool wantsHeadlessSettings(int argc, char **argv);
int runHeadlessSettings(int argc, char **argv);

} // namespace kivo
