/*
 * Keeps one alert handler in a function-local static built on first use; ShowEngineAlert calls it
 * when one is set, and otherwise logs the message and extra text joined by one space.
 */
#include "document/EngineAlert.h"

#include "MKMemory.h"

namespace {

EngineAlertHandler& handler() {
    static EngineAlertHandler s_handler;
    return s_handler;
}

} // namespace

void SetEngineAlertHandler(EngineAlertHandler newHandler) {
    handler() = std::move(newHandler);
}

void ShowEngineAlert(const QString& message, const QString& moreInfo) {
    if (handler())
        handler()(message, moreInfo);
    else
        LogString(QStringLiteral("%1 %2").arg(message, moreInfo));
}

void ResetEngineAlert() {
    handler() = nullptr;
}
