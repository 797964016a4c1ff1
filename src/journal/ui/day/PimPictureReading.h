// A large picture, in a file or pasted as bytes, read off the window's
// thread. What it brought comes back on the window's thread, unless the
// reading was abandoned first: an abandoned reading runs to its end unseen,
// and its picture is dropped. While a reading is waited for, the cursor shows
// the program is busy.
#pragma once

#include "day/PimImageImport.h"

#include <QString>

#include <functional>
#include <memory>
#include <variant>

class PimPictureReading {
public:
    using Done = std::function<void(BroughtPicture)>;
    // The path of a picture file, or the bytes pasted or dropped.
    using Source = std::variant<QString, PastedPicture>;

    // Starts reading the picture in `source`; `done` is called on the
    // window's thread with the picture or the sentence saying why not.
    PimPictureReading(Source source, Done done);
    // Abandons the reading, or ends it once its picture has come.
    ~PimPictureReading();
    PimPictureReading(const PimPictureReading&) = delete;
    PimPictureReading& operator=(const PimPictureReading&) = delete;

    // The name of the file being read, for the line that shows the work;
    // empty for pasted bytes.
    const QString& fileName() const { return m_fileName; }

private:
    QString m_fileName;
    // Set and read only on the window's thread; shared with the result on
    // its way back, so an abandoned reading is known when it arrives.
    std::shared_ptr<bool> m_abandoned;
};
