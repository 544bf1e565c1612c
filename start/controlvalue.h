#pragma once
// The value a parameter control shows, whatever kind of control it is: a spin
// box, a double spin box or a check box (1 checked, 0 not). Both consoles
// read and set their table-driven controls through these.
//
// A value a spin box cannot show (not a number, infinite, or outside the
// box's range) is shown as a dash, not as the nearest value the box has:
// the box would otherwise write that value into the device the moment the
// user passes through it. Such a box has no value until the user enters one.
//
// A real finer than a double spin box's decimals (0.005 in a box of two) is
// shown rounded, and for the same reason the box has no value of its own
// until the user enters one: passing through it leaves the device's value.
// So has a box the window fills with a value it says is not exact (a whole
// number cut from a real).

class QWidget;

namespace kivo {

// NaN while the control shows no value, or the device's rounded (see above).
double controlValue(const QWidget *control);
// Sets the control without it signalling an edit (spin boxes and check boxes
// do not signal programmatic changes as edits). exact false: the value is
// only an approximation of what the device holds (see above).
void setControlValue(QWidget *control, double value, bool exact = true);
// True while the control shows a dash for a value it cannot show.
bool showsNoValue(const QWidget *control);
// True while a spin box shows the device's value only approximately (rounded
// to its decimals, or not exact), and the user has entered none.
bool showsRoundedValue(const QWidget *control);

} // namespace kivo
