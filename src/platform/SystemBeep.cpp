#include "SystemBeep.h"

#include <QApplication>

namespace {
uint64_t s_beeps = 0;
}

void SystemBeep() {
    ++s_beeps;
    QApplication::beep();
}

uint64_t SystemBeepCount() {
    return s_beeps;
}
