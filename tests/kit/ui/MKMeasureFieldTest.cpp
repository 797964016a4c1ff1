/*
 * Checks that a line edit stores a measure as integer text, that reading skips a leading blank and
 * a trailing unit, and that an oversized number clamps to kMeasureLargest.
 */
#include "fields/MKMeasureField.h"

#include <QLineEdit>
#include <gtest/gtest.h>

TEST(MeasureField, HoldsTheMeasureAsItsIntegerText) {
    QLineEdit field;
    setMeasureValue(field, -360000);
    EXPECT_EQ(field.text(), QStringLiteral("-360000"));
    EXPECT_EQ(measureValue(field), -360000);
    field.setText(QStringLiteral(" 12700 EMU"));
    EXPECT_EQ(measureValue(field), 12700);
    field.setText(QStringLiteral("99999999999"));
    EXPECT_EQ(measureValue(field), kMeasureLargest);
}
