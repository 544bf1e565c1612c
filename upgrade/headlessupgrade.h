#pragma once
// The upgrade without windows, for service benches and scripts:
//   kivo-assistant --upgrade --port NAME --channel stable|development [--update-server URL] [--log FILE]
// identifies the device on the port as the scan does, then drives the same
// upgrade worker as the window and prints what the window would show.
// Exit codes: 0 upgraded, 1 the upgrade failed (error key and message on
// standard error), 2 wrong usage, 3 no boot loader on the port.

namespace boot {

// True when the arguments ask for the headless upgrade (then no window
// system is needed at all).
bool wantsHeadlessUpgrade(int argc, char **argv);
int runHeadlessUpgrade(int argc, char **argv);

} // namespace boot
