// A large picture file read off the window's thread. What it brought comes
// back on the window's thread, unless the reading was abandoned first: an
// abandoned reading runs to its end unseen, and its picture is dropped.
// While a reading is waited for, the cursor shows the program is busy.
#pragma once

#include "day/PimImageImport.h"

#include <QString>

#include <functional>
#include <memory>

class PimPictureReading {
public:
    using Done = std::function<void(BroughtPicture)>;

    // Starts reading the picture in `path`; `done` is called on the
    // window's thread with the picture or the sentence saying why not.
    PimPictureReading(const QString& path, Done done);
    // Abandons the reading, or ends it once its picture has come.
    ~PimPictureReading();
    PimPictureReading(const PimPictureReading&) = delete;
    PimPictureReading& operator=(const PimPictureReading&) = delete;

    // The name of the file being read, for the line that shows the work.
    const QString& fileName() const { return m_fileName; }

private:
    QString m_fileName;
    // Set and read only on the window's thread; shared with the result on
    // its way back, so an abandoned reading is known when it arrives.
    std::shared_ptr<bool> m_abandoned;
};
