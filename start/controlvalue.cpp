#include "controlvalue.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVariant>

#include <cmath>
#include <limits>

namespace kivo {

namespace {

const char kNoValue[] = "kivoNoValue";
const char kWatched[] = "kivoNoValueWatched";
const char kRounded[] = "kivoRounded";
const char kRoundedWatched[] = "kivoRoundedWatched";

// A box may show the device's value only approximately: a double spin box
// rounds a value finer than its decimals, and a window may hand a whole-number
// box a value it shows cut to a whole number (a speed derived from a
// smoothing). Until the user enters a value of their own (typing, or stepping
// the box off it), what the box holds is not the device's value, and leaving
// the box must not write it over the device's. The mark is set after the box
// took the value, so its own valueChanged does not clear it; Return re-emits
// the value it holds, which is no entry of the user's.
template <typename Box, typename Value>
void markApproximate(Box *box, bool approximate, void (Box::*changed)(Value))
{
    if (approximate && !box->property(kRoundedWatched).toBool()) {
        box->setProperty(kRoundedWatched, true);
        QObject::connect(box, changed, box, [box](Value v) {
            if (QVariant(v) != box->property(kRounded))
                box->setProperty(kRounded, QVariant());
        });
        if (auto *edit = box->template findChild<QLineEdit *>())
            QObject::connect(edit, &QLineEdit::textEdited, box, [box] { box->setProperty(kRounded, QVariant()); });
    }
    // The property holds the value shown, while it is the device's approximated.
    box->setProperty(kRounded, approximate ? QVariant(box->value()) : QVariant());
}

template <typename Box>
void clearDash(Box *box)
{
    if (!box->property(kNoValue).toBool())
        return;
    box->setProperty(kNoValue, false);
    box->setSpecialValueText(QString());
}

// The dash is the box's special value text, shown while the box sits on its
// minimum. A value the user enters ends it: typing in the box, or stepping
// it off its minimum. (Return and leaving the box re-emit the value they
// already hold, which is no entry of the user's.)
template <typename Box, typename Value>
void showDash(Box *box, void (Box::*changed)(Value))
{
    if (!box->property(kWatched).toBool()) {
        box->setProperty(kWatched, true);
        QObject::connect(box, changed, box, [box](Value v) {
            if (v != box->minimum())
                clearDash(box);
        });
        if (auto *edit = box->template findChild<QLineEdit *>())
            QObject::connect(edit, &QLineEdit::textEdited, box, [box] { clearDash(box); });
    }
    const QSignalBlocker block(box);
    box->setProperty(kNoValue, true);
    box->setSpecialValueText(QStringLiteral("\u2014"));
    box->setValue(box->minimum());
}

} // namespace

bool showsNoValue(const QWidget *control)
{
    return qobject_cast<const QAbstractSpinBox *>(control) && control->property(kNoValue).toBool();
}

bool showsRoundedValue(const QWidget *control)
{
    return qobject_cast<const QAbstractSpinBox *>(control) && control->property(kRounded).isValid();
}

double controlValue(const QWidget *control)
{
    if (showsNoValue(control) || showsRoundedValue(control))
        return std::numeric_limits<double>::quiet_NaN();
    if (auto *box = qobject_cast<const QSpinBox *>(control))
        return box->value();
    if (auto *dbox = qobject_cast<const QDoubleSpinBox *>(control))
        return dbox->value();
    if (auto *check = qobject_cast<const QCheckBox *>(control))
        return check->isChecked() ? 1.0 : 0.0;
    return 0.0;
}

void setControlValue(QWidget *control, double value, bool exact)
{
    if (auto *box = qobject_cast<QSpinBox *>(control)) {
        if (!std::isfinite(value) || value < box->minimum() || value > box->maximum()) {
            markApproximate(box, false, qOverload<int>(&QSpinBox::valueChanged));
            showDash(box, qOverload<int>(&QSpinBox::valueChanged));
            return;
        }
        clearDash(box);
        box->setValue(int(value));
        markApproximate(box, !exact || double(box->value()) != value, qOverload<int>(&QSpinBox::valueChanged));
    } else if (auto *dbox = qobject_cast<QDoubleSpinBox *>(control)) {
        // Compared as the box shows it: a value that rounds into the range fits.
        const double shown = std::isfinite(value) ? std::round(value * std::pow(10.0, dbox->decimals()))
                                                        / std::pow(10.0, dbox->decimals())
                                                  : value;
        if (!std::isfinite(shown) || shown < dbox->minimum() || shown > dbox->maximum()) {
            markApproximate(dbox, false, qOverload<double>(&QDoubleSpinBox::valueChanged));
            showDash(dbox, qOverload<double>(&QDoubleSpinBox::valueChanged));
            return;
        }
        clearDash(dbox);
        dbox->setValue(value);
        // The device's values are single-precision: one the box gives back
        // as the same float is the device's own (0.1 for 0.1f).
        markApproximate(dbox, !exact || float(dbox->value()) != float(value),
                        qOverload<double>(&QDoubleSpinBox::valueChanged));
    } else if (auto *check = qobject_cast<QCheckBox *>(control)) {
        check->setChecked(value != 0.0);
    }
}

} // namespace kivo
