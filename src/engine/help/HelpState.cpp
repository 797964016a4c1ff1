/*
 * Holds the help state shared across the run in one function-local static, reached only through
 * state(). state() asserts that it is used from the application's thread. The free functions read
 * and write its fields, and ResetHelpState deletes any kept window before restoring the defaults.
 */
#include "HelpState.h"

#include "AppInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QThread>
#include <QWidget>

#include <cassert>

namespace {

struct HelpState {
    std::optional<QVariantMap> openStatus;
    QString guidePath;
    // QPointer clears itself when the window is deleted elsewhere, so KeptHelpWindow answers null
    // rather than a dangling pointer.
    QPointer<QWidget> keptWindow;
};

HelpState& state() {
    assert(QThread::currentThread() == qApp->thread());
    static HelpState shared;
    return shared;
}

} // namespace

std::optional<QVariantMap>& HelpOpenStatus() {
    return state().openStatus;
}

void SetBuiltInGuidePath(const QString& path) {
    state().guidePath = path;
}

QString BuiltInGuidePath() {
    if (!state().guidePath.isEmpty())
        return state().guidePath;
    return AppInfo::resourcePath(QStringLiteral("Help"), QStringLiteral("TWwrite"));
}

QString BuiltInGuidePictureFolder() {
    const QString guide = BuiltInGuidePath();
    if (guide.isEmpty())
        return {};
    const QDir images(QDir(guide).filePath(QStringLiteral("Images")));
    // There is no picture folder when the guide has no "Images" folder.
    return images.exists() ? images.absolutePath() : QString();
}

QWidget* KeptHelpWindow() {
    return state().keptWindow;
}

void SetKeptHelpWindow(QWidget* window) {
    state().keptWindow = window;
}

void ResetHelpState() {
    // The window is deleted before the state is replaced; a null pointer makes this a no-op.
    delete state().keptWindow.data();
    state() = HelpState{};
}
