#include "day/PimPictureReading.h"

#include <QCoreApplication>
#include <QCursor>
#include <QFileInfo>
#include <QGuiApplication>
#include <QThreadPool>

PimPictureReading::PimPictureReading(const QString& path, Done done)
    : m_fileName(QFileInfo(path).fileName()), m_abandoned(std::make_shared<bool>(false)) {
    QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    QThreadPool::globalInstance()->start(
        [path, name = m_fileName, done = std::move(done), abandoned = m_abandoned] {
            ImageCodec::ReadResult read = ReadPictureFile(path);
            // None once the program is ending: it waits for the reading
            // but takes no picture any more.
            QCoreApplication* const application = QCoreApplication::instance();
            if (!application)
                return;
            QMetaObject::invokeMethod(
                application,
                [read = std::move(read), name, done, abandoned]() mutable {
                    if (!*abandoned)
                        done(BroughtFromFile(std::move(read), name));
                },
                Qt::QueuedConnection);
        });
}

PimPictureReading::~PimPictureReading() {
    *m_abandoned = true;
    QGuiApplication::restoreOverrideCursor();
}
