#pragma once
// The value a parameter control shows, whatever kind of control it is: a spin
// box, a double spin box or a check box (1 checked, 0 not). Both consoles
// read and set their table-driven controls through these.

class QWidget;

namespace kivo {

double controlValue(const QWidget *control);
// Sets the control without it signalling an edit (spin boxes and check boxes
// do not signal programmatic changes as edits).
void setControlValue(QWidget *control, double value);

} // namespace kivo
