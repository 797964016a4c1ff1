// The way the engine tells the user that an operation stopped. The engine
// knows no windows, so the program installs the handler that shows the
// alert; without one the alert only reaches the log.
#pragma once

#include <QString>

#include <functional>

using EngineAlertHandler = std::function<void(const QString& message, const QString& moreInfo)>;

// Installs the handler that shows engine alerts; an empty one removes it.
void SetEngineAlertHandler(EngineAlertHandler handler);
// Shows an alert with one OK button through the handler.
void ShowEngineAlert(const QString& message, const QString& moreInfo);
// Removes the handler.
void ResetEngineAlert();
