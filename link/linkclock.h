#pragma once
// The time source of the link workers' due times: a monotonic millisecond count.
// Design choice: a monotonic clock rather than the time of day, so a request
// whose resend period spans midnight (or a clock change) is still resent one
// period later instead of at once. Tests replace it to step time exactly.

#include <QtGlobal>
#include <functional>

namespace kivo {

using LinkClock = std::function<qint64()>;

// Milliseconds since an arbitrary fixed point, never going backwards.
qint64 monotonicMs();

} // namespace kivo
