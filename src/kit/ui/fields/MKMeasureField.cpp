/*
 * Reads a line edit's text as a measure and shows a measure as its number.
 */
#include "fields/MKMeasureField.h"

#include <QLineEdit>

Measure measureValue(const QLineEdit& field) {
    return measureValue(QVariant(field.text()));
}

void setMeasureValue(QLineEdit& field, Measure value) {
    field.setText(QString::number(value));
}
