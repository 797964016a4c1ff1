/*
 * Reads a large picture on the global thread pool and hands what it brought back to the window's
 * thread through a queued call on the application object. The constructor sets the busy cursor and
 * the destructor restores it, so each reading object pushes and pops one override cursor. The
 * destructor also sets a flag shared with the queued call, which then drops the result instead of
 * calling `done`.
 */
#include "day/PimPictureReading.h"

#include <QCoreApplication>
#include <QCursor>
#include <QFileInfo>
#include <QGuiApplication>
#include <QThreadPool>

namespace {

// Pasted bytes have no path, so their name is empty.
QString fileNameOf(const PimPictureReading::Source& source) {
    const QString* path = std::get_if<QString>(&source);
    return path ? QFileInfo(*path).fileName() : QString();
}

} // namespace

PimPictureReading::PimPictureReading(Source source, Done done)
    : m_fileName(fileNameOf(source)), m_abandoned(std::make_shared<bool>(false)) {
    QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    // The task captures copies of everything it needs and never touches `this`, because the
    // reading object may be destroyed before the task ends.
    QThreadPool::globalInstance()->start([source = std::move(source), name = m_fileName,
                                          done = std::move(done), abandoned = m_abandoned] {
        const PastedPicture* pasted = std::get_if<PastedPicture>(&source);
        ImageCodec::ReadResult read =
            pasted ? ReadPastedPicture(*pasted) : ReadPictureFile(std::get<QString>(source));
        // A file has no screen scale of its own. This 0 is never passed on, since only pasted
        // bytes use the value.
        const double pixelsPerPoint = pasted ? pasted->pixelsPerPoint : 0;
        // None once the program is ending: it waits for the reading
        // but takes no picture any more.
        QCoreApplication* const application = QCoreApplication::instance();
        if (!application)
            return;
        // A queued call on the application object runs `done` on the thread that object belongs
        // to, the window's thread.
        QMetaObject::invokeMethod(
            application,
            [read = std::move(read), name, pixelsPerPoint, bytes = pasted != nullptr, done,
             abandoned]() mutable {
                // This check and the destructor's write both happen on the window's thread.
                if (*abandoned)
                    return;
                done(bytes ? BroughtFromPasted(std::move(read), pixelsPerPoint)
                           : BroughtFromFile(std::move(read), name));
            },
            Qt::QueuedConnection);
    });
}

PimPictureReading::~PimPictureReading() {
    *m_abandoned = true;
    QGuiApplication::restoreOverrideCursor();
}
