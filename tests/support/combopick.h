#pragma once
// Picks the item a combo box shows, as a user does: opens its list and
// presses Return on the current item. The box's index does not change, so
// only its activated signal tells of the pick.
#include <QAbstractItemView>
#include <QComboBox>
#include <QTest>

inline void pickShownItem(QComboBox *box)
{
    box->showPopup();
    QTest::keyClick(box->view(), Qt::Key_Return);
}
