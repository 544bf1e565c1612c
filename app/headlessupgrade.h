#pragma once
// The upgrade without windows, for service benches and scripts:
//   kivo-assistant --upgrade --port NAME --channel stable|development [--update-server URL] [--log FILE]
//   kivo-assistant --upgrade --port NAME --firmware FILE [--yes] [--log FILE]
// identifies the device on the port as the scan does, then drives the same
// upgrade worker as the window and prints what the window would show. With
// --firmware the image comes from a local file (no update server): it is
// checked before the port is touched, and sent only with --yes.
// Exit codes: 0 upgraded, 1 the upgrade failed (error key and message on
// standard error), 2 wrong usage, 3 no boot loader on the port, 4 a local file
// not confirmed with --yes (nothing was sent).

namespace boot {

// True when the arguments ask for the headless upgrade (then no window
// system is needed at all).
bool wantsHeadlessUpgrade(int argc, char **argv);
int runHeadlessUpgrade(int argc, char **argv);

} // namespace boot
