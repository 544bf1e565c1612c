#pragma once
// Process-wide link state.

namespace kivo {
// True from program start until the first device has been identified. While it
// is set, the serial workers look for the old boot loader's 4-byte signature.
extern bool portScanning;
}
