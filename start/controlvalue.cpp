#include "controlvalue.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QSpinBox>

namespace kivo {

double controlValue(const QWidget *control)
{
    if (auto *box = qobject_cast<const QSpinBox *>(control))
        return box->value();
    if (auto *dbox = qobject_cast<const QDoubleSpinBox *>(control))
        return dbox->value();
    if (auto *check = qobject_cast<const QCheckBox *>(control))
        return check->isChecked() ? 1.0 : 0.0;
    return 0.0;
}

void setControlValue(QWidget *control, double value)
{
    if (auto *box = qobject_cast<QSpinBox *>(control))
        box->setValue(int(value));
    else if (auto *dbox = qobject_cast<QDoubleSpinBox *>(control))
        dbox->setValue(value);
    else if (auto *check = qobject_cast<QCheckBox *>(control))
        check->setChecked(value != 0.0);
}

} // namespace kivo
