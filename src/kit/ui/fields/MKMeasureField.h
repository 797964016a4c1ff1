// A line edit that holds a measure as its integer text, for the length
// fields of dialogs that have no formatter of their own.
#pragma once

#include "MKMeasure.h"

class QLineEdit;

// The field's integer value as a measure (the integer its text begins with).
Measure measureValue(const QLineEdit& field);
// Shows `value` in the field as an integer.
void setMeasureValue(QLineEdit& field, Measure value);
